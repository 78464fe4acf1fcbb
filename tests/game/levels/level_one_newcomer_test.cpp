// nivel-1 as a newcomer plays it by hand, without the markers the replays walk: the ladder into the
// kitchen (carried clear of the view, found again once it stands), the parked car, the track's posts,
// the spares, the camera at the ladder.
#include "nivel2_fixture.h"

#include "ads/hints.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/pointer.h"
#include "engine/core/asset_roots.h"
#include "engine/render/texture.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kGround = 27.6f;

class LevelOneByHand : public levels_test::Nivel2 {
protected:
    game::controlador& ctl() { return comp<game::controlador>("player"); }
    // Turns the view onto a point, from the camera.
    void look_toward(engine::Vec3 p) {
        for (int i = 0; i < 10; ++i) {
            engine::Vec3 eye = get("camara").transform().position();
            view().xAngle = std::atan2(p.x - eye.x, p.z - eye.z) * 57.29578f;
            view().yAngle = std::atan2(eye.y - p.y, std::hypot(p.x - eye.x, p.z - eye.z)) * 57.29578f;
            step(1);
        }
    }
    // Holds W toward a point until within `radius` of it (flat).
    bool walk_toward(engine::Vec3 p, float radius, float seconds) {
        input().key_event("w", true);
        float t = until([&] {
            view().xAngle = std::atan2(p.x - at().x, p.z - at().z) * 57.29578f;
            return std::hypot(p.x - at().x, p.z - at().z) < radius;
        }, seconds);
        input().key_event("w", false);
        step(2);
        return t >= 0.0f;
    }
    std::string hint() {
        comp<game::MisionManage>("misiones").VerPublicidad();
        step(1);
        std::string s = shown("pista-vista") ? text("pista-texto") : "";
        click("pista-cerrar");
        step(1);
        return s;
    }
    // The top of the standing ladder: its foot plus its length along its own up.
    engine::Vec3 ladder_top() {
        engine::Transform& t = get("escalera-parada").transform();
        return t.position() + t.up() * (2.6f * t.local_scale().y);
    }
    // From beside the car to the loose ladder, and picked up with E as a player does.
    void take_the_ladder() {
        beside_the_car();
        get("player").transform().set_position({50.6f, kGround + 0.1f, 171.0f});
        step(2);
        ASSERT_TRUE(walk_to("escalera-suelta-pos", 0.5f, 10.0f));
        look_at("mira-escalera");
        key("e");
        run_for(6.0f);
        ASSERT_TRUE(ctl().cargando) << "the ladder was not taken";
    }
    void round_the_corner() { ASSERT_TRUE(walk_toward({51.0f, 0.0f, 174.0f}, 0.6f, 10.0f)); }
    // Taken, carried round the house's corner to its place, and set down with E aimed at it.
    void set_the_ladder_down() {
        ASSERT_NO_FATAL_FAILURE(take_the_ladder());
        ASSERT_NO_FATAL_FAILURE(round_the_corner());
        ASSERT_TRUE(walk_to("punto-escalera-pos", 0.5f, 10.0f));
        look_at("punto-escalera");
        key("e");
        run_for(5.0f);
        ASSERT_TRUE(shown("escalera-parada")) << "the ladder was not set down";
    }
    engine::Rect rect_of(const std::string& id) { return get(id).get_component<engine::RectTransform>()->screen_rect(); }
    // The screen rectangle round the carried ladder's rails, the parts in front of the camera only, cut
    // to the screen (empty when none of it is in view).
    engine::Rect carried_on_screen(engine::Vec2 size) {
        engine::Camera* c = get("camara").get_component<engine::Camera>();
        const engine::Transform& mesh = get("escalera-suelta-malla").transform();
        float x0 = size.x, y0 = size.y, x1 = 0.0f, y1 = 0.0f;
        for (float y = 0.0f; y <= 3.0f; y += 0.05f)
            for (float x : {-0.25f, 0.25f})
                for (float z : {-0.04f, 0.04f}) {
                    engine::Vec3 p = c->world_to_screen_point(mesh.transform_point({x, y, z}));
                    if (p.z < c->near_clip) continue;
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                }
        x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f), x1 = std::min(x1, size.x), y1 = std::min(y1, size.y);
        return x1 > x0 && y1 > y0 ? engine::Rect{x0, y0, x1 - x0, y1 - y0} : engine::Rect{0, 0, 0, 0};
    }
};

std::string describe(const engine::Rect& r) {
    return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
           " x " + std::to_string(int(r.height)) + ")";
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The ladder carried to its spot stands under the kitchen window with its top at the sill, the hint
// says how to get in, and walking up to it and pressing E at the ladder takes the player into the kitchen.
TEST_F(LevelOneByHand, TheLadderSetDownUnderTheWindowTakesThePlayerIntoTheKitchen) {
    ASSERT_NO_FATAL_FAILURE(set_the_ladder_down());
    ASSERT_FALSE(ctl().cargando);

    const engine::Vec3 window = get("ventana").transform().position();
    const engine::Vec3 foot = get("escalera-parada").transform().position(), top = ladder_top();
    EXPECT_NEAR(foot.x, window.x, 0.2f) << "the ladder stands beside the window, not under it";
    EXPECT_NEAR(top.x, window.x, 0.2f);
    EXPECT_GT(top.y, kGround + 1.4f) << "its top does not reach the sill";
    EXPECT_LT(top.y, kGround + 2.4f) << "its top stands above the window";
    EXPECT_NEAR(top.z, 172.0f, 0.3f) << "its top does not rest on the wall";
    EXPECT_THAT(hint(), testing::HasSubstr("PRESS E TO CLIMB IN")) << "nothing says how to get in";

    // Up to the ladder's foot, a look at its rungs, E.
    ASSERT_TRUE(walk_toward(foot + engine::Vec3(0.0f, 0.0f, 0.6f), 0.3f, 10.0f));
    look_toward(foot + (top - foot) * 0.5f);
    EXPECT_TRUE(ctl().interactuar) << "no hand at the ladder";
    key("e");
    run_for(5.0f);
    const engine::Vec3 p = at();
    EXPECT_GT(p.x, 52.2f);
    EXPECT_LT(p.x, 56.8f);
    EXPECT_GT(p.z, 166.2f);
    EXPECT_LT(p.z, 171.8f) << "still outside the kitchen";
    EXPECT_LT(p.y, kGround + 0.5f) << "not down on the kitchen's floor";
}

// The ladder in the hands is in sight, so it reads as carried, but off the aim, DROP and the HUD's
// buttons: walking with it (a level look and a glance at the ground) and aimed at its spot where DROP
// shows, on a desktop and on phones.
TEST_F(LevelOneByHand, TheCarriedLadderKeepsTheAimAndTheButtonsClear) {
    take_the_ladder();
    ASSERT_NO_FATAL_FAILURE(round_the_corner());
    struct View {
        const char* what;
        float pitch;     // of the look along the way; below -90 aimed at the spot instead
        bool drop_shown;
    };
    const View views[] = {{"walking, a level look", 0.0f, false}, {"walking, a glance down", 20.0f, false},
                          {"aimed at its spot", -100.0f, true}};
    const char* hud[] = {"boton-inventario", "boton-pista", "boton-tienda", "boton-vela", "boton-pausa",
                         "boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"};
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        if (v.pitch < -90.0f) {
            ASSERT_TRUE(walk_to("punto-escalera-pos", 0.5f, 10.0f));
            look_at("punto-escalera");
        } else {
            face("punto-escalera");
            view().yAngle = v.pitch;
            step(10);
        }
        ASSERT_EQ(shown("boton-soltar"), v.drop_shown);
        for (engine::Vec2 size : {engine::Vec2{1280, 720}, engine::Vec2{1600, 720}, engine::Vec2{2400, 1080},
                                  engine::Vec2{1024, 768}}) {
            SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
            input().set_screen_size(int(size.x), int(size.y));
            step(2);
            const engine::Rect ladder = carried_on_screen(size);
            EXPECT_GT(ladder.width * ladder.height, 0.01f * size.x * size.y) << "the ladder is out of sight";
            EXPECT_FALSE(ladder.x < size.x / 2 && size.x / 2 < ladder.x + ladder.width && ladder.y < size.y / 2 &&
                         size.y / 2 < ladder.y + ladder.height)
                << "the ladder " << describe(ladder) << " is where the player aims";
            for (const char* b : hud) {
                // DROP is where it shows; the others while they show.
                if (!shown(b) && std::string(b) != "boton-soltar") continue;
                EXPECT_FALSE(overlap(ladder, rect_of(b))) << b << " " << describe(rect_of(b)) << " over the ladder " << describe(ladder);
            }
        }
        input().set_screen_size(1280, 720);
        step(2);
    }
}

// Carried up to its glowing place and facing the wall as a player does, close or a step back, looking
// level or a little down, DROP shows and takes the ladder there: the place is not only found by a look
// at the ground from two metres back.
TEST_F(LevelOneByHand, AtItsPlaceFacingTheWallTheLadderCanBeSetDown) {
    take_the_ladder();
    ASSERT_NO_FATAL_FAILURE(round_the_corner());
    const engine::Vec3 place = get("punto-escalera").transform().position();
    struct Stand {
        float back, side, pitch;  // metres from the wall, along it, and degrees down
    };
    const Stand stands[] = {{0.6f, 0.0f, 0.0f}, {0.6f, 0.3f, 0.0f}, {1.0f, -0.3f, 0.0f}, {1.0f, 0.0f, 15.0f},
                            {1.4f, 0.0f, 0.0f}, {1.4f, 0.3f, 10.0f}};
    for (const Stand& s : stands) {
        SCOPED_TRACE("back " + std::to_string(s.back) + " side " + std::to_string(s.side) + " pitch " +
                     std::to_string(s.pitch));
        ASSERT_TRUE(walk_toward({place.x + s.side, 0.0f, place.z + 0.15f + s.back}, 0.12f, 10.0f));
        view().xAngle = 180.0f;  // facing the wall
        view().yAngle = s.pitch;
        step(10);
        EXPECT_TRUE(ctl().cajonDisponible) << "the place is not in reach";
        EXPECT_TRUE(shown("boton-soltar")) << "no DROP";
    }
    click("boton-soltar");
    run_for(5.0f);
    EXPECT_TRUE(shown("escalera-parada")) << "DROP did not set the ladder down";
    EXPECT_FALSE(ctl().cargando);
}

// Set down in the dark (the candle was put away for the carry), the ladder stands out from the wall
// behind it by the level's own light and its pale wood, from where the player stands and from a few
// metres back; nothing stands between, and where it was set down the hand shows on it.
TEST_F(LevelOneByHand, TheSetDownLadderIsFoundInTheDark) {
    ASSERT_NO_FATAL_FAILURE(set_the_ladder_down());
    // How bright a surface shows: its colour under every light on but what the player holds, and the
    // ambient, plus what it gives off; the brightest channel.
    engine::Object& player = get("player");
    const auto brightness = [&](engine::Object& o, engine::Vec3 p, engine::Vec3 normal) {
        const engine::Material& m = o.get_component<engine::MeshRenderer>()->material();
        engine::Vec3 light = engine::Vec3(engine::RenderSettings::ambient_light());
        for (engine::Light* l : world->find_objects_of_type<engine::Light>()) {
            if (!l->is_active_and_enabled() || l->transform().is_child_of(player.transform())) continue;
            light += l->illuminance(p, normal);
        }
        const engine::Vec3 c = m.lit ? engine::Vec3(m.color) * light : engine::Vec3(m.color);
        const engine::Vec3 e = engine::Vec3(m.emission) + c;
        return std::max({e.x, e.y, e.z});
    };
    const engine::Transform& ladder = get("escalera-parada").transform();
    const engine::Vec3 middle = ladder.position() + ladder.up() * 1.3f;
    const engine::Vec3 face = engine::vec::normalized(engine::Vec3(0.0f, 0.35f, 1.0f));
    // The wall beside it, a metre west of the window, at the same height.
    engine::RaycastHit wall_hit;
    ASSERT_TRUE(engine::Physics::raycast(middle + engine::Vec3(-1.1f, 0.0f, 2.0f), {0.0f, 0.0f, -1.0f}, wall_hit, 3.0f));
    engine::Object& wall = wall_hit.collider_ref->object();
    ASSERT_NE(wall.get_component<engine::MeshRenderer>(), nullptr) << wall.scene_id();
    const float ladder_shows = brightness(get("escalera-parada"), middle, face);
    const float wall_shows = brightness(wall, wall_hit.point, {0.0f, 0.0f, 1.0f});
    EXPECT_GT(ladder_shows, 0.3f) << "the ladder lies in the dark";
    EXPECT_GT(ladder_shows, 1.5f * wall_shows) << "the ladder (" << ladder_shows << ") is lost against the "
                                               << wall.scene_id() << " (" << wall_shows << ")";

    const engine::Vec3 stand = at();
    for (float back : {0.0f, 3.0f}) {
        SCOPED_TRACE(std::to_string(back) + " m back");
        get("player").transform().set_position(stand + engine::Vec3(0.0f, 0.1f, back));
        step(5);
        look_toward(middle);
        const engine::Vec3 eye = get("camara").transform().position();
        engine::RaycastHit hit;
        const bool blocked = engine::Physics::raycast(eye, engine::vec::normalized(middle - eye), hit,
                                                      engine::vec::magnitude(middle - eye) - 0.3f,
                                                      engine::Physics::default_raycast_layers(), engine::QueryTriggers::ignore);
        EXPECT_FALSE(blocked) << "the view is blocked by " << (hit.collider_ref.get() ? hit.collider_ref->object().scene_id() : "");
        if (back == 0.0f) EXPECT_TRUE(ctl().interactuar) << "no hand at the ladder where it was set down";
    }
    // And E there climbs in.
    get("player").transform().set_position(stand + engine::Vec3(0.0f, 0.1f, 0.0f));
    step(5);
    look_toward(middle);
    key("e");
    run_for(5.0f);
    EXPECT_LT(at().z, 171.8f) << "E at the ladder did not take the player in";
}

// Walking a line that brushes a post (a hand's breadth off its middle, on either side the way allows):
// the player slides round it and goes on, on every thin post a walker meets between the car and the house.
TEST_F(LevelOneByHand, AWalkerWhoBrushesAPostSlidesPastIt) {
    beside_the_car();
    struct Case {
        const char* post;
        float dx, dz;  // the way walked past it
        std::vector<float> sides;
    };
    const Case cases[] = {
        {"farol-0-poste", 0.28f, -0.96f, {-0.12f, 0.12f}}, {"farol-1-poste", 0.27f, -0.96f, {-0.12f, 0.12f}},
        {"farol-2-poste", 0.34f, -0.94f, {-0.12f, 0.12f}}, {"farol-3-poste", 0.44f, -0.9f, {-0.12f, 0.12f}},
        {"porton-poste-0", 0.0f, -1.0f, {-0.12f, 0.12f}},  {"porton-poste-1", 0.0f, -1.0f, {-0.12f}},  // the leaf
        {"porche-poste-0", 1.0f, 0.0f, {-0.12f, 0.12f}},   {"porche-poste-1", -1.0f, 0.0f, {-0.12f, 0.12f}},
    };
    for (const Case& c : cases) {
        for (float side : c.sides) {
            SCOPED_TRACE(std::string(c.post) + (side < 0 ? " left" : " right"));
            const engine::Vec3 post = get(c.post).transform().position();
            const engine::Vec3 dir = engine::vec::normalized(engine::Vec3(c.dx, 0.0f, c.dz));
            const engine::Vec3 off = engine::Vec3(-dir.z, 0.0f, dir.x) * side;
            const engine::Vec3 from = post - dir * 2.0f + off, to = post + dir * 1.5f + off;
            get("player").transform().set_position({from.x, kGround + 0.1f, from.z});
            step(5);
            EXPECT_TRUE(walk_toward(to, 0.3f, 5.0f)) << "held at the post";
        }
    }
}

// The spares on the way, from where a walker on the track comes up to them: in plain sight at eye
// height (not behind the lantern's post, not far below the eye), and the hand shows when aimed at.
TEST_F(LevelOneByHand, TheSparesOnTheWayAreSeenFromTheTrack) {
    beside_the_car();
    for (const char* spare : {"vela-camino-1", "vela-camino-3"}) {
        SCOPED_TRACE(spare);
        const engine::Vec3 p = get(spare).transform().position();
        // The track's middle a few steps before the spare.
        engine::Vec3 stand = get(spare).transform().position();
        float best = 1e9f;
        const engine::Vec3 track[] = {{-5.0f, 0, 368.0f}, {6.0f, 0, 330.0f}, {20.0f, 0, 280.0f}, {38.0f, 0, 230.0f}, {55.0f, 0, 195.0f}};
        for (int k = 0; k + 1 < 5; ++k) {
            engine::Vec3 a = track[k], b = track[k + 1], ab = b - a;
            float t = std::clamp(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / (ab.x * ab.x + ab.z * ab.z), 0.0f, 1.0f);
            engine::Vec3 q = a + ab * t;
            float d = std::hypot(q.x - p.x, q.z - p.z);
            if (d < best) best = d, stand = q - engine::vec::normalized(ab) * 2.5f;
        }
        get("player").transform().set_position({stand.x, kGround + 0.1f, stand.z});
        step(5);
        look_toward(p);
        EXPECT_LT(view().yAngle, 40.0f) << "looked at steeply down";
        const engine::Vec3 eye = get("camara").transform().position();
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::raycast(eye, engine::vec::normalized(p - eye), hit, 10.0f));
        EXPECT_EQ(hit.collider_ref.get() ? hit.collider_ref->object().scene_id() : "", spare) << "something stands in the way";
        if (engine::vec::magnitude(p - eye) < 1.4f) EXPECT_TRUE(ctl().interactuar) << "no hand at the spare";
    }
}

// Beside the parked car: walking, running or jumping at it from any side, or taking the candle and
// the lighter from its seat through the open door, the player stays on the ground beside it.
TEST_F(LevelOneByHand, ThePlayerStaysOnTheGroundBesideTheCar) {
    beside_the_car();
    const engine::Vec3 seat = get("final-vela").transform().position();
    float highest = 0.0f;
    for (int mode = 0; mode < 3; ++mode) {
        for (int a = 0; a < 360; a += 30) {
            SCOPED_TRACE(testing::Message() << (mode == 0 ? "walking" : mode == 1 ? "running" : "jumping") << " from " << a);
            const engine::Vec3 from = seat + engine::Vec3(std::sin(a / 57.29578f), 0.0f, std::cos(a / 57.29578f)) * 2.5f;
            get("player").transform().set_position({from.x, kGround + 0.1f, from.z});
            step(10);
            input().key_event("w", true);
            if (mode == 1) input().key_event("r", true);
            for (int i = 0; i < 200; ++i) {
                view().xAngle = std::atan2(seat.x - at().x, seat.z - at().z) * 57.29578f + ((i / 30) % 2 ? 20.0f : -20.0f);
                input().key_event("space", mode == 2 && i % 40 == 20);
                step(1);
                highest = std::max(highest, at().y - kGround);
            }
            input().key_event("w", false);
            input().key_event("r", false);
            input().key_event("space", false);
            step(30);
            EXPECT_LT(highest, 0.7f) << "up on the car";
            EXPECT_LT(at().y - kGround, 0.3f) << "left standing on the car";
        }
    }
    // The candle and the lighter from beside the open door, as close as the car lets one come.
    for (const char* item : {"final-vela", "final-encendedor"}) {
        SCOPED_TRACE(item);
        const engine::Vec3 p = get(item).transform().position(), car = get("auto-final").transform().position();
        const engine::Vec3 out = engine::vec::normalized(engine::Vec3(p.x - car.x, 0.0f, p.z - car.z));
        get("player").transform().set_position({p.x + out.x * 1.2f, kGround + 0.1f, p.z + out.z * 1.2f});
        step(10);
        walk_toward(p, 0.2f, 2.0f);  // up against the car, which stops the walk short of it
        look_at(item);
        EXPECT_TRUE(ctl().interactuar) << "no hand at it";
        key("e");
        float top = 0.0f;
        for (int i = 0; i < 180; ++i) {
            step(1);
            top = std::max(top, at().y - kGround);
        }
        EXPECT_EQ(find(item), nullptr) << "not taken";
        EXPECT_LT(top, 0.3f) << "lifted while taking it";
    }
}

// The loose ladder leans on a bare stretch of the west wall: picking it up looks down at the wall, not
// through a window at the lit kitchen behind it (which reads as the camera in the wall).
TEST_F(LevelOneByHand, TheLooseLadderLeansClearOfTheWindows) {
    beside_the_car();
    const engine::Vec3 ladder = get("escalera-suelta").transform().position();
    int windows = 0;
    for (const auto& o : world->objects()) {
        const std::string& id = o->scene_id();
        if (id.rfind("vidrio-w-", 0) != 0 || id.back() != '0') continue;  // the west wall's, ground floor
        ++windows;
        EXPECT_GT(std::fabs(o->transform().position().z - ladder.z), 0.9f) << "the ladder stands at " << id;
    }
    EXPECT_GT(windows, 0) << "no window found on the west wall";
}

// The objective arrow (and its distance) is drawn under whatever panel opens over the game: the
// inventory, the examine view and the pause menu each cover it (or hide it).
TEST_F(LevelOneByHand, TheArrowIsDrawnUnderThePanels) {
    beside_the_car();
    ASSERT_TRUE(walk_to("final-encendedor", 1.0f, 10.0f));
    look_at("final-encendedor");
    key("e");
    run_for(2.0f);
    ASSERT_TRUE(shown("pista-flecha-img")) << "the arrow shows the way once the lighter is taken";
    // Where in the draw list (back to front) the arrow and a panel's graphics are.
    const auto place = [&](const std::string& id) {
        const auto& items = world->system<engine::UISystem>().current_draw_list();
        int first = -1, last = -1;
        for (int k = 0; k < static_cast<int>(items.size()); ++k) {
            for (engine::Object* o = &items[k].graphic->object(); o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
                if (o->scene_id() == id) {
                    if (first < 0) first = k;
                    last = k;
                    break;
                }
        }
        return std::pair{first, last};
    };
    const auto check = [&](const std::string& panel, bool may_hide = false) {
        SCOPED_TRACE(panel);
        step(1);
        auto [arrow, arrow_last] = place("pista-flecha-img");
        auto [distance, distance_last] = place("pista-distancia");
        auto [first, last] = place(panel);
        ASSERT_GE(first, 0) << "the panel is not drawn";
        if (arrow < 0 && may_hide) return;  // the pause hides the game's HUD
        ASSERT_GE(arrow, 0) << "the arrow is not drawn";
        EXPECT_LT(arrow_last, first) << "the arrow is drawn over the panel";
        if (distance >= 0) EXPECT_LT(distance_last, first) << "its distance is drawn over the panel";
    };
    click("boton-inventario");
    ASSERT_TRUE(shown("panel"));
    check("panel");
    click("boton-inventario");
    step(2);
    get("vista-examen").set_active(true);
    check("vista-examen");
    get("vista-examen").set_active(false);
    click("boton-pausa");
    check("pausa-panel", true);
}

}  // namespace


namespace {
// How near the eye comes to what is drawn: the distance to the nearest drawn box (each mesh's bounds
// carried by its transform) of the objects `under` (their children too) or whose id starts with it.
float nearest_drawn(engine::World& w, engine::Vec3 eye, const std::string& under) {
    float best = 1e9f;
    for (engine::MeshRenderer* r : w.find_objects_of_type<engine::MeshRenderer>()) {
        if (!r->is_active_and_enabled() || !r->mesh) continue;
        bool ours = false;
        for (engine::Transform* t = &r->transform(); t && !ours; t = t->parent())
            ours = t->object().scene_id().rfind(under, 0) == 0;
        if (!ours) continue;
        const engine::Bounds& b = r->mesh->bounds();
        const engine::Vec3 local = r->transform().inverse_transform_point(eye);
        const engine::Vec3 q = glm::clamp(local, b.min, b.max);
        best = std::min(best, engine::vec::magnitude(r->transform().transform_point(q) - eye));
    }
    return best;
}
}  // namespace

namespace {
// Walking into the parked car (its open door too) and into the house's corner and kitchen window, from
// all round, standing and crouched, looking level and down: the eye never comes nearer to what is
// drawn than the corners of the camera's near plane, so the view never cuts into a panel or a wall.
TEST_F(LevelOneByHand, WalkingIntoTheCarOrTheHouseKeepsTheEyeOutOfThem) {
    beside_the_car();
    const engine::Camera& c = *get("camara").get_component<engine::Camera>();
    const float half_h = c.near_clip * std::tan(c.field_of_view * 0.5f / 57.29578f), half_w = half_h * c.aspect();
    const float near_corner = std::sqrt(c.near_clip * c.near_clip + half_h * half_h + half_w * half_w);
    struct Case {
        const char* what;  // the drawn parts: the object and its children, or the ids that start so
        engine::Vec3 at;   // walked at (flat)
    };
    const engine::Vec3 car = get("auto-final").transform().position();
    const Case cases[] = {{"auto-final", car}, {"casa-", {51.9f, 0.0f, 172.1f}}, {"casa-", {54.5f, 0.0f, 172.1f}}};
    for (bool crouched : {false, true}) {
        if (crouched != comp<game::GuiBotones>("player").crouch) key("c"), run_for(0.5f);
        ASSERT_EQ(comp<game::GuiBotones>("player").crouch, crouched);
        for (const Case& k : cases)
            for (int a = 0; a < 360; a += 30) {
                SCOPED_TRACE(testing::Message() << k.what << " at " << k.at.x << ", " << k.at.z << " from " << a
                                                << (crouched ? ", crouched" : ""));
                const engine::Vec3 from = k.at + engine::Vec3(std::sin(a / 57.29578f), 0.0f, std::cos(a / 57.29578f)) * 3.5f;
                get("player").transform().set_position({from.x, kGround + 0.1f, from.z});
                step(10);
                input().key_event("w", true);
                float nearest = 1e9f;
                for (int i = 0; i < 200; ++i) {
                    view().xAngle = std::atan2(k.at.x - at().x, k.at.z - at().z) * 57.29578f + ((i / 30) % 2 ? 30.0f : -30.0f);
                    view().yAngle = (i / 50) % 2 ? 40.0f : 0.0f;
                    step(1);
                    nearest = std::min(nearest, nearest_drawn(*world, get("camara").transform().position(), k.what));
                }
                input().key_event("w", false);
                step(2);
                EXPECT_GT(nearest, near_corner) << "the near plane cuts into it";
            }
    }
}
}  // namespace

namespace {
// The objective arrow as drawn: its picture's weight (the alpha-weighted middle of the sprite, carried
// onto the screen through the arrow's own corners) lies toward its tip, and the tip points at the
// objective: down onto one in view, toward one off the screen's edge or behind.
TEST_F(LevelOneByHand, TheObjectiveArrowPointsAtTheObjective) {
    beside_the_car();
    view().yAngle = 0.0f;
    step(10);
    engine::Object& img = get("pista-flecha-img");
    const std::string sprite = img.get_component<engine::Image>()->sprite;
    ASSERT_FALSE(sprite.empty()) << "the arrow is a plain square";
    auto tex = engine::Texture::load(engine::generated_assets(), sprite + ".png");
    ASSERT_TRUE(tex->loaded()) << sprite;
    // The weight's place in the picture: u across from the left, v up from the bottom.
    double su = 0, sv = 0, sa = 0;
    for (int y = 0; y < tex->height(); ++y)
        for (int x = 0; x < tex->width(); ++x) {
            const double a = tex->pixels()[(std::size_t(y) * tex->width() + x) * 4 + 3] / 255.0;
            su += a * (x + 0.5) / tex->width(), sv += a * (1.0 - (y + 0.5) / tex->height()), sa += a;
        }
    ASSERT_GT(sa, 0.0);
    const double cu = su / sa, cv = sv / sa;

    const engine::Transform& eye = get("camara").transform();
    const engine::Vec3 f = eye.forward(), r = eye.right(), u = eye.up(), e = eye.position();
    struct Case {
        const char* where;
        engine::Vec3 at;
        engine::Vec2 way;  // on the screen, x right and y up
    };
    const Case cases[] = {
        {"ahead, in view", e + f * 10.0f - u * 1.0f, {0.0f, -1.0f}},
        {"off to the left", e + f * 2.0f - r * 30.0f, {-1.0f, 0.0f}},
        {"off to the right", e + f * 2.0f + r * 30.0f, {1.0f, 0.0f}},
        {"high above", e + f * 2.0f + u * 30.0f, {0.0f, 1.0f}},
        {"low on the left", e + f * 1.0f - r * 20.0f - u * 20.0f, {-0.7071f, -0.7071f}},
        {"behind, to the right", e - f * 10.0f + r * 6.0f, {1.0f, 0.0f}},
    };
    engine::Object& target = get("guia-esquina");
    auto& arrow = comp<game::pointer>("pista-flecha");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        target.transform().set_position(c.at);
        arrow.PointerTarget(&target);
        arrow.StartTargetPointer();
        step(3);
        ASSERT_TRUE(img.active_in_hierarchy());
        const auto q = img.get_component<engine::RectTransform>()->world_corners();  // BL, TL, TR, BR
        const engine::Vec3 middle = (q[0] + q[2]) * 0.5f;
        const engine::Vec3 weight = q[0] + (q[3] - q[0]) * float(cu) + (q[1] - q[0]) * float(cv);
        const engine::Vec2 way = engine::vec::normalized(engine::Vec2(weight.x - middle.x, weight.y - middle.y));
        EXPECT_GT(engine::vec::dot(way, c.way), std::cos(20.0f / 57.29578f))
            << "the arrow points (" << way.x << ", " << way.y << ")";
    }
}
}  // namespace

namespace {
// The tutorial by hand beside the car, after the ride of a new game and after loading checkpoint 1:
// walk, crouch, the inventory opened and closed. The crouch button shows the crouch it left the player
// in (brighter than while standing, and than the buttons at rest), through the inventory's block too;
// and at its end the first mission's hint shows by itself, with the arrow on that car's seat, where the
// candle and the lighter are.
TEST_F(LevelOneByHand, TheTutorialsEndShowsTheCrouchAndTheWayToTheSeat) {
    struct Case {
        const char* how;
        int checkpoint;
        const char* candle;
        const char* lighter;
    };
    for (const Case& c : {Case{"after the ride", 0, "auto-vela", "auto-encendedor"},
                          Case{"loaded beside the parked car", 1, "final-vela", "final-encendedor"}}) {
        SCOPED_TRACE(c.how);
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 1);
        kv().set_int("juego", c.checkpoint);
        kv().delete_key("tutorial");
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(open("nivel-1"));
        ASSERT_GE(until([&] { return shown("panel-tutorial-1"); }, 60.0f), 0.0f) << "the walking step";
        run_for(1.0f);
        key("w", 1.0f);
        ASSERT_GE(until([&] { return shown("boton-agachar"); }, 10.0f), 0.0f) << "the crouch step never came";
        run_for(1.5f);
        key("c");
        ASSERT_GE(until([&] { return shown("boton-inventario"); }, 10.0f), 0.0f) << "the inventory step never came";
        run_for(1.5f);
        click("boton-inventario");
        run_for(1.0f);
        click("boton-inventario");
        ASSERT_GE(until([&] { return kv().has_key("tutorial"); }, 10.0f), 0.0f) << "the tutorial did not end";
        // Past "TUTORIAL COMPLETE", which the hint waits for.
        until([&] { return shown("pista-vista"); }, 8.0f);

        const auto alpha = [&](const char* b) { return get(b).get_component<engine::Image>()->alpha(); };
        ASSERT_TRUE(comp<game::GuiBotones>("player").crouch) << "the tutorial's crouch";
        const float crouched = alpha("boton-agachar");
        EXPECT_GT(crouched, alpha("boton-saltar") + 0.1f) << "the crouch button looks as the others at rest";
        // The hint and the arrow, with nothing pressed.
        EXPECT_TRUE(shown("pista-vista")) << "no hint after the tutorial";
        EXPECT_THAT(text("pista-texto"), testing::HasSubstr("CANDLE"));
        ASSERT_TRUE(shown("pista-flecha-img")) << "no arrow after the tutorial";
        engine::Object* target = comp<game::pointer>("pista-flecha").target.get();
        ASSERT_NE(target, nullptr);
        for (const char* item : {c.candle, c.lighter})
            EXPECT_LT(engine::vec::distance(target->transform().position(), get(item).transform().position()), 0.5f)
                << "the arrow is not on the " << item;
        click("pista-cerrar");

        key("c");
        run_for(1.5f);
        ASSERT_FALSE(comp<game::GuiBotones>("player").crouch);
        EXPECT_GT(crouched, alpha("boton-agachar") + 0.3f) << "standing and crouched look the same";
    }
}
}  // namespace
