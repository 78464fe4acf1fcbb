/*
 * Feeds hand-built SDL events to SdlInput and checks the outcome through the static Input queries,
 * with no window opened. The fixture binds one translator to the world's InputSystem and gives it
 * a size of 800 by 600, on which the expected pixel positions depend. Keys, buttons, motion and
 * touches follow one path: build an event, pass it to handle(), call step() to run a frame, then
 * read Input. Quitting, saving the store and resizing are checked straight after handle(), with no
 * step between. Where it is checked, the result of handle() tells a used event from an ignored
 * one.
 */
#include "engine/input/sdl_input.h"

#include "engine/input/input.h"
#include "engine/store/store.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace engine {
namespace {

// Real SDL event structs, translated without a window: the size is given instead.
class SdlInputTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        sdl = std::make_unique<SdlInput>(world->system<InputSystem>());
        sdl->set_window_size(800, 600);
    }

    static SDL_Event key(SDL_Keycode sym, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // A `which` of 0 stands for an ordinary mouse; passing SDL_TOUCH_MOUSEID instead imitates the
    // copy SDL makes from a finger.
    static SDL_Event motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Event button(Uint8 b, bool down, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.which = which;
        e.button.button = b;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Here x and y are fractions of the window from 0 to 1, as SDL reports fingers, not pixels.
    // The touchId of 1 marks a real touch device, as opposed to SDL_MOUSE_TOUCHID.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }

    std::unique_ptr<SdlInput> sdl;
};

TEST_F(SdlInputTest, KeysAreNamedAsSdlNamesThemInLowerCase) {
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_w, "w"}, {SDLK_SPACE, "space"}, {SDLK_LSHIFT, "left shift"},
        {SDLK_ESCAPE, "escape"}, {SDLK_LEFT, "left"}, {SDLK_RETURN, "return"},
    };
    // The press and the release each get their own step, because each edge is read in the frame
    // that follows its event. The release also leaves no key held for the next case.
    for (auto [sym, name] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sdl->handle(key(sym, true)));
        step();
        EXPECT_TRUE(Input::get_key_down(name));
        EXPECT_TRUE(sdl->handle(key(sym, false)));
        step();
        EXPECT_TRUE(Input::get_key_up(name));
    }
}

TEST_F(SdlInputTest, KeyRepeatIsNoNewPress) {
    sdl->handle(key(SDLK_e, true));
    step();
    // The first step has used up the press edge, so the repeat must keep the key held without
    // raising a second edge.
    sdl->handle(key(SDLK_e, true, true));
    step();
    EXPECT_TRUE(Input::get_key("e"));
    EXPECT_FALSE(Input::get_key_down("e"));
}

TEST_F(SdlInputTest, MouseYIsFlippedToABottomLeftOrigin) {
    // Row 0 is the top in SDL, so y becomes height - 1 - y: 600 - 1 - 0 = 599, and row 599 becomes
    // 0.
    sdl->handle(motion(10, 0));
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(10, 599));
    // No motion event comes before this click, so the new position has to come from the button
    // event itself. The numbering differs as well: SDL has middle 2 and right 3, while Input has
    // right 1 and middle 2.
    sdl->handle(button(SDL_BUTTON_RIGHT, true, 20, 599));
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(20, 0));
    EXPECT_TRUE(Input::get_mouse_button_down(1));
    sdl->handle(button(SDL_BUTTON_MIDDLE, true, 20, 599));
    step();
    EXPECT_TRUE(Input::get_mouse_button_down(2));
}

TEST_F(SdlInputTest, FingersBecomePixelTouchesMirroredOnceDespiteSdlsOwnMouseCopies) {
    // SDL also reports the finger as a mouse (which == SDL_TOUCH_MOUSEID), in window pixels.
    EXPECT_TRUE(sdl->handle(finger(SDL_FINGERDOWN, 987654321, 0.5f, 0.25f)));
    EXPECT_FALSE(sdl->handle(motion(400, 150, SDL_TOUCH_MOUSEID)));
    EXPECT_FALSE(sdl->handle(button(SDL_BUTTON_LEFT, true, 400, 150, SDL_TOUCH_MOUSEID)));
    step();
    // The finger maps to 0.5 * 800 = 400 across and 600 - 0.25 * 600 = 450 up. The mouse flip
    // would turn the copy's y of 150 into 449, so a mouse position of 450 shows that it came from
    // the finger.
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).finger_id, 0);  // SDL's id, made small
    EXPECT_EQ(Input::get_touch(0).position, Vec2(400, 450));
    EXPECT_EQ(Input::mouse_position(), Vec2(400, 450));
    EXPECT_TRUE(Input::get_mouse_button_down(0));

    EXPECT_TRUE(sdl->handle(finger(SDL_FINGERMOTION, 987654321, 0.25f, 0.5f)));
    step();
    EXPECT_EQ(Input::get_touch(0).position, Vec2(200, 300));
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::moved);

    EXPECT_TRUE(sdl->handle(finger(SDL_FINGERUP, 987654321, 0.25f, 0.5f)));
    EXPECT_FALSE(sdl->handle(button(SDL_BUTTON_LEFT, false, 200, 300, SDL_TOUCH_MOUSEID)));
    step();
    // A lifted finger stays listed for one frame with phase ended; by the next step the count is
    // back to 0.
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::ended);
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    EXPECT_EQ(Input::mouse_position(), Vec2(200, 300));

    // SDL's touches made from the mouse are not touches.
    SDL_Event fake = finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
    fake.tfinger.touchId = SDL_MOUSE_TOUCHID;
    EXPECT_FALSE(sdl->handle(fake));
    step();
    EXPECT_EQ(Input::touch_count(), 0);
}

TEST_F(SdlInputTest, FocusLossLiftsEverything) {
    sdl->handle(key(SDLK_w, true));
    sdl->handle(button(SDL_BUTTON_LEFT, true, 1, 1));
    step();
    ASSERT_TRUE(Input::get_key("w"));
    // No key-up or button-up event is sent, so both release edges below must come from the focus
    // loss alone.
    sdl->handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    step();
    EXPECT_TRUE(Input::get_key_up("w"));
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    EXPECT_FALSE(Input::any_key());
}

TEST_F(SdlInputTest, ClosingTheWindowQuitsTheRun) {
    for (bool use_quit : {false, true}) {
        // The old world is destroyed before its successor is built; assignment alone would have
        // both alive for a moment. Each pass needs a new one because the quit request from the
        // previous pass would fail the assertion below.
        world.reset();
        world = std::make_unique<World>();
        // The fixture's own translator was made for the InputSystem of the world just destroyed,
        // so it can't serve here.
        SdlInput s(world->system<InputSystem>());
        SDL_Event e = window_event(SDL_WINDOWEVENT_CLOSE);
        if (use_quit) e.type = SDL_QUIT;
        ASSERT_FALSE(world->quit_requested());
        EXPECT_TRUE(s.handle(e));
        EXPECT_TRUE(world->quit_requested());
        EXPECT_EQ(world->exit_code(), 0);
    }
}

TEST_F(SdlInputTest, GoingToTheBackgroundSavesTheStore) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("sdl_input_store_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        Store store(dir / "store.sqlite3");
        Store::set_current(&store);
        SDL_Event events[4] = {window_event(SDL_WINDOWEVENT_FOCUS_LOST), window_event(SDL_WINDOWEVENT_MINIMIZED), {},
                               {}};
        events[2].type = SDL_APP_WILLENTERBACKGROUND;
        events[3].type = SDL_APP_DIDENTERBACKGROUND;
        int n = 0;
        for (const SDL_Event& e : events) {
            SCOPED_TRACE("event " + std::to_string(n));
            // Each pass writes a new value, from 1 to 4, so there is something pending again and
            // each event has to save by itself.
            store.set_int("progress", ++n);
            ASSERT_TRUE(store.has_pending());
            sdl->handle(e);
            EXPECT_FALSE(store.has_pending());
        }
        // The current pointer is cleared while the store still exists, so it never dangles. The
        // scope then ends the store before the file is opened again, which makes the final 4 come
        // from disk.
        Store::set_current(nullptr);
    }
    Store reopened(dir / "store.sqlite3");
    EXPECT_EQ(reopened.get_int("progress"), 4);
    std::filesystem::remove_all(dir);
}

TEST_F(SdlInputTest, ResizeChangesTheScreenSize) {
    SDL_Event e = window_event(SDL_WINDOWEVENT_SIZE_CHANGED);
    e.window.data1 = 1024;
    e.window.data2 = 576;
    EXPECT_TRUE(sdl->handle(e));
    EXPECT_EQ(Input::screen_width(), 1024);
    EXPECT_EQ(Input::screen_height(), 576);
    // The flip must use the new height at once: 576 - 1 - 0 = 575.
    sdl->handle(motion(0, 0));
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(0, 575));
}

}  // namespace
}  // namespace engine
