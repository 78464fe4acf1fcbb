// The shipped scenes play the generated clips where they belong: the player's steps by the ground
// under them, the doors' own sounds, the menu's music.
#include "game/items/doors_fixture.h"
#include "game/player/player_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Vec3;

// The recorded clip names that started, in order, whose name begins with `prefix`.
std::vector<std::string> starts(engine::World& w, const std::string& prefix = "") {
    std::vector<std::string> out;
    // Both events count, so a looping source's start and a single shot are listed alike, while
    // other events are dropped. An empty prefix lets every clip name through.
    for (const auto& r : w.system<engine::AudioSystem>().recorded())
        if ((r.event == engine::AudioEvent::start || r.event == engine::AudioEvent::one_shot) && r.clip.starts_with(prefix))
            out.push_back(r.clip);
    return out;
}

class RoomSounds : public test::PlayerTest {
protected:
    // One frame with the stick held forward, as a drag leaves it.
    void forward() {
        // The stick is set again before every frame, so the walk doesn't depend on it keeping its
        // value from one frame to the next.
        joy->position = joy->position1 = {0.0f, 1.0f};
        step();
    }
};

TEST_F(RoomSounds, AWalkAcrossTheRoomStepsOnGrassThenBoardsThenConcrete) {
    open();
    place({0, 0, 0.5f}, 0.0f);
    // Cleared after the placing, so the list holds only what the walk itself plays.
    world->system<engine::AudioSystem>().clear_recorded();
    // The boards lie from z 2.5 to 5.5 and the concrete from 5.5 to 8.5.
    std::vector<std::pair<float, std::string>> steps;
    // How many entries of the list have been read. `starts` rebuilds the whole list each frame, so
    // if it grows from 3 to 5, entries 3 and 4 are new and are stored with the player's z at that
    // moment.
    std::size_t seen = 0;
    ASSERT_TRUE(step_until([&] {
        forward();
        auto s = starts(*world, "");
        for (; seen < s.size(); ++seen) steps.emplace_back(pos().z, s[seen]);
        return pos().z > 8.3f;
    }, 900));
    std::vector<std::string> kinds;  // the ground of each step, in order, without repeats
    for (auto& [z, clip] : steps) {
        // The part before the first dash: "wood-run-2" gives "wood". A name without a dash is kept
        // whole, and names that are not one of the three grounds are skipped.
        std::string kind = clip.substr(0, clip.find('-'));
        if (kind != "grass" && kind != "wood" && kind != "concrete") continue;
        // Only a change of ground adds an entry, so stepping back onto an earlier ground would add
        // a fourth and fail the comparison below.
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
        if (kind == "grass") {
            // The limits leave some slack around the borders: grass may sound up to 0.7 past 2.5,
            // concrete from 0.1 before 5.5.
            EXPECT_LT(z, 3.2f) << "grass only before the boards";
        }
        if (kind == "concrete") {
            EXPECT_GT(z, 5.4f) << "concrete only on the concrete";
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"grass", "wood", "concrete"}));
    EXPECT_GE(starts(*world, "wood-").size(), 3u) << "several steps on three metres of boards";
}

TEST_F(RoomSounds, RunningStepsAreTheRunningClips) {
    open();
    // Already on the boards, so the run needs no walk over the grass first.
    place({0, 0, 2.8f}, 0.0f);
    world->system<engine::AudioSystem>().clear_recorded();
    key("r", true);
    for (int i = 0; i < 50; ++i) forward();
    key("r", false);
    EXPECT_FALSE(starts(*world, "wood-run-").empty()) << "the boards' running clips";
}

class DoorSounds : public test::DoorsTest {
protected:
    // The leaf's position is its hinge; the middle lies 0.45 along world x, whatever the leaf's
    // own rotation.
    Vec3 centre(game::Door1& d) { return d.object().transform().position() + Vec3(0.45f, 0.0f, 0.0f); }
};

TEST_F(DoorSounds, EachDoorActionPlaysItsOwnClips) {
    struct Case {
        const char* name;
        const char* leaf;
        const char* clip_prefix;  // what must play
        int frames;
    };
    const Case cases[] = {
        {"open", "A", "creak-open-", 240},
        {"locked rattle", "C", "locked-", 240},
        {"knock", "D", "knock-", 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the fixture up afresh, so the door must be looked up after this call and
        // not kept from the case before.
        SetUp();
        game::Door1* d = door(c.leaf);
        ASSERT_NE(d, nullptr);
        step(5);
        place(centre(*d) + Vec3(0.0f, 0.0f, -1.4f), 0.0f, 15);
        // Arriving at the door may make sounds too; from here on only those of the action are
        // recorded.
        world->system<engine::AudioSystem>().clear_recorded();
        pick_up(&d->object());
        step(c.frames);
        auto door_clips = starts(*world);
        std::vector<std::string> own;
        // Steps and other sounds are left out, but every door family is kept, so a locked door
        // that also creaked open would fail the prefix check.
        for (const auto& s : door_clips)
            if (s.starts_with("creak-") || s.starts_with("locked-") || s.starts_with("knock-") || s.starts_with("close-") ||
                s.starts_with("slam-"))
                own.push_back(s);
        // Without this an empty list would pass the loop below unnoticed.
        ASSERT_FALSE(own.empty()) << "the door made no sound";
        for (const auto& s : own) EXPECT_TRUE(s.starts_with(c.clip_prefix)) << s;
    }
}

class MenuSounds : public test::WorldTest {};

TEST_F(MenuSounds, TheMenuPlaysItsMusicInALoop) {
    ASSERT_TRUE(world->scenes().load_scene_now("menu"));
    step(30);
    bool music = false;
    for (const auto& r : world->system<engine::AudioSystem>().recorded())
        if (r.event == engine::AudioEvent::start && r.clip == "menu") music = true;
    // The record proves that the clip was started; the checks on the source below prove that it is
    // still playing after 30 frames and is set to loop.
    EXPECT_TRUE(music);
    engine::Object* src = world->find("musica-menu");
    ASSERT_NE(src, nullptr);
    auto* a = src->get_component<engine::AudioSource>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->is_playing());
    EXPECT_TRUE(a->loop);
    EXPECT_GT(a->clip()->length(), 10.0f) << "the generated drone, not a beep";
}

}  // namespace
