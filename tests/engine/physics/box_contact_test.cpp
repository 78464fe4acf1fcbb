// The box-against-box decisions of the trigger test: a pair the quick test calls apart must be apart
// for Bullet's own contact test too, and boxes_touch() must answer as that test does, near the
// boundary, at every size (small boxes meet Bullet's degenerate cases) and far from the origin.
// BOX_CONTACT_PAIRS sets the pairs of each mix for a longer run.
#include "engine/physics/box_contact.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using engine::Quat;
using engine::Vec3;
using engine::physics_detail::BoxCase;
using engine::physics_detail::BoxContact;
using engine::physics_detail::check_box_contacts;

namespace {

Quat about(const Vec3& axis, float degrees) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

TEST(BoxContact, CasesNearTheBoundary) {
    struct Case {
        const char* name;
        BoxCase pair;
        bool apart;   // what the quick test must say
        bool bounds;  // what the test of Bullet's bounds must say
    };
    const Vec3 unit(0.5f);
    const Quat none(1, 0, 0, 0);
    const Vec3 far(812.0f, 3.0f, -655.0f);
    const Case cases[] = {
        {"faces 1 cm apart", {Vec3(0), unit, none, Vec3(1.01f, 0, 0), unit, none}, true, true},
        {"faces 1 mm apart", {Vec3(0), unit, none, Vec3(1.001f, 0, 0), unit, none}, false, false},
        {"faces touching", {Vec3(0), unit, none, Vec3(1.0f, 0, 0), unit, none}, false, false},
        {"overlapping", {Vec3(0), unit, none, Vec3(0.6f, 0.2f, 0), unit, none}, false, false},
        {"one inside the other", {Vec3(0), Vec3(2.0f), none, Vec3(0.3f, 0, 0), Vec3(0.05f), none}, false, false},
        // Edge on edge: only a cross axis separates them.
        {"crossed edges 2 cm apart",
         {Vec3(0), unit, about(Vec3(0, 0, 1), 45), Vec3(0, 0.7071f + 0.7071f + 0.02f, 0), unit,
          about(Vec3(1, 0, 0), 45)},
         true, true},
        {"corner into face", {Vec3(0), unit, about(Vec3(-1, 0, 1), 54.7356f), Vec3(0, 1.3f, 0), unit, none}, false, false},
        {"far out, 1 cm apart", {far, unit, none, far + Vec3(0, 0, 1.01f), unit, none}, false, false},
        {"far out, 5 cm apart", {far, unit, none, far + Vec3(0, 0, 1.05f), unit, none}, true, false},
        {"far out, 20 cm apart", {far, unit, none, far + Vec3(0, 0, 1.2f), unit, none}, true, true},
        {"thin plates 1 cm apart", {Vec3(0), Vec3(1, 0.002f, 1), none, Vec3(0, 0.014f, 0), Vec3(1, 0.002f, 1), none}, true, true},
        // Turned a quarter, a box's bounds are its own: apart along the world's axis.
        {"turned, 1 cm apart", {Vec3(0), Vec3(0.2f, 0.5f, 0.3f), about(Vec3(0, 0, 1), 90), Vec3(0.51f + 0.2f, 0, 0), Vec3(0.2f), none},
         true, true},
        // Both turned an eighth, face to face along the diagonal: the bounds reach past the faces
        // and meet, the boxes do not.
        {"turned an eighth, 4 cm apart",
         {Vec3(0), unit, about(Vec3(0, 1, 0), 45), Vec3(0.7354f, 0, 0.7354f), unit, about(Vec3(0, 1, 0), 45)}, true,
         false},
    };
    std::vector<BoxCase> pairs;
    for (const Case& c : cases) pairs.push_back(c.pair);
    auto got = check_box_contacts(pairs);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].quick == BoxContact::apart, cases[i].apart) << cases[i].name;
        EXPECT_EQ(got[i].bounds_apart, cases[i].bounds) << cases[i].name;
        if (got[i].quick == BoxContact::apart || got[i].bounds_apart) {
            EXPECT_FALSE(got[i].bullet_touching) << cases[i].name;
        }
        EXPECT_TRUE(got[i].straight_decided) << cases[i].name;
        EXPECT_EQ(got[i].straight_touching, got[i].bullet_touching) << cases[i].name;
    }
    EXPECT_TRUE(got[2].bullet_touching);
    EXPECT_TRUE(got[4].bullet_touching);
    EXPECT_TRUE(got[6].bullet_touching);
}

struct Mix {
    const char* name;
    float min_size, max_size;  // half extents
    float spread;              // of the offset, times the sum of both half diagonals
    float world;               // how far from the origin the pair sits
    int aligned_every;         // every n-th pair shares one rotation (parallel edges)
};

TEST(BoxContact, RandomPairsAgreeWithBullet) {
    const int N = std::getenv("BOX_CONTACT_PAIRS") ? std::atoi(std::getenv("BOX_CONTACT_PAIRS")) : 20000;
    const Mix mixes[] = {
        {"room", 0.005f, 1.5f, 1.0f, 200.0f, 3},
        {"small", 0.004f, 0.05f, 0.7f, 50.0f, 2},
        {"flat", 0.003f, 2.0f, 0.8f, 500.0f, 4},
        {"far", 0.05f, 1.0f, 1.0f, 3000.0f, 3},
    };
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const Mix& m : mixes) {
        std::uniform_real_distribution<float> size(m.min_size, m.max_size);
        std::vector<BoxCase> cases;
        for (int n = 0; n < N; ++n) {
            BoxCase c;
            c.rot_a = glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
            c.rot_b = n % m.aligned_every == 0 ? c.rot_a : glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
            c.half_a = Vec3(size(rng), size(rng), size(rng));
            c.half_b = Vec3(size(rng), size(rng), size(rng));
            c.centre_a = Vec3(u(rng), u(rng) * 0.1f, u(rng)) * m.world;
            float reach = (glm::length(c.half_a) + glm::length(c.half_b)) * m.spread;
            c.centre_b = c.centre_a + Vec3(u(rng), u(rng), u(rng)) * reach;
            cases.push_back(c);
        }
        auto got = check_box_contacts(cases);
        int apart = 0, touching = 0, wrong = 0, decided = 0, differ = 0, bounds = 0, wrong_bounds = 0, straight_differ = 0;
        for (const auto& r : got) {
            bounds += r.bounds_apart;
            wrong_bounds += r.bounds_apart && r.bullet_touching;
            apart += r.quick == BoxContact::apart;
            touching += r.bullet_touching;
            wrong += r.quick == BoxContact::apart && r.bullet_touching;
            decided += r.decided;
            differ += r.decided && r.touching != r.bullet_touching;
            // Straight to Bullet's GJK, every pair gets Bullet's answer too.
            straight_differ += !r.straight_decided || r.straight_touching != r.bullet_touching;
        }
        EXPECT_EQ(wrong, 0) << m.name;
        EXPECT_EQ(wrong_bounds, 0) << m.name;
        // The bounds settle a share of the pairs the quick test calls apart.
        EXPECT_GT(bounds, apart / 20) << m.name;
        EXPECT_EQ(differ, 0) << m.name;
        EXPECT_EQ(straight_differ, 0) << m.name;
        EXPECT_EQ(decided, N) << m.name;
        // Both answers are common in every mix, and the quick test settles most of the apart ones.
        EXPECT_GT(touching, N / 20) << m.name;
        EXPECT_GT(apart, (N - touching) / 2) << m.name;
    }
}

}  // namespace

namespace {

// A player's thin wall sensor (5 cm and more) against the walls and furniture it meets, and two
// small boxes of a few centimetres: in the first mix a pair whose cores overlap deep is touching
// without Bullet's GJK, as Bullet finds too; in the second the answer is Bullet's own.
TEST(BoxContact, SturdyPairsThatOverlapDeepAreToldWithoutGjk) {
    const int N = std::getenv("BOX_CONTACT_PAIRS") ? std::atoi(std::getenv("BOX_CONTACT_PAIRS")) : 20000;
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (bool sturdy : {true, false}) {
        std::vector<BoxCase> cases;
        for (int n = 0; n < N; ++n) {
            BoxCase c;
            if (sturdy) {
                c.half_a = Vec3(0.05f + 0.08f * std::fabs(u(rng)), 0.5f, 0.075f);
                c.half_b = Vec3(0.05f + 3.0f * std::fabs(u(rng)), 0.05f + 1.5f * std::fabs(u(rng)), 0.05f + 2.0f * std::fabs(u(rng)));
                c.rot_a = about(Vec3(0, 1, 0), u(rng) * 180.0f);
                c.rot_b = n % 2 ? Quat(1, 0, 0, 0) : glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
            } else {
                c.half_a = Vec3(0.005f + 0.025f * std::fabs(u(rng)), 0.005f + 0.025f * std::fabs(u(rng)), 0.02f);
                c.half_b = Vec3(0.005f + 0.025f * std::fabs(u(rng)), 0.02f, 0.005f + 0.025f * std::fabs(u(rng)));
                c.rot_a = glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
                c.rot_b = n % 2 ? c.rot_a : glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
            }
            c.centre_a = Vec3(u(rng), u(rng) * 0.1f, u(rng)) * 300.0f;
            c.centre_b = c.centre_a + Vec3(u(rng), u(rng), u(rng)) * (glm::length(c.half_a) + glm::length(c.half_b)) * 0.6f;
            cases.push_back(c);
        }
        int deep = 0, without_gjk = 0, differ = 0;
        for (const auto& r : check_box_contacts(cases)) {
            differ += r.decided && r.touching != r.bullet_touching;
            if (r.quick != BoxContact::deep) continue;
            ++deep;
            without_gjk += !r.took_gjk;
        }
        SCOPED_TRACE(sturdy ? "sturdy" : "small");
        EXPECT_EQ(differ, 0);
        EXPECT_GT(deep, N / 10);
        EXPECT_EQ(without_gjk, sturdy ? deep : 0);
    }
}

}  // namespace

namespace {

using engine::physics_detail::check_round_contacts;
using engine::physics_detail::RoundCase;

// Capsules (a player's, of 30 cm, and small ones) and spheres against boxes of every size, turned
// every way, near and far from the origin: where round_touches_box() answers, Bullet's contact test
// says the same, and most pairs are answered. (Both of them small, or a box thin, and deep in,
// Bullet's GJK was seen to call them apart: those are left to it.)
TEST(BoxContact, RoundShapesAgainstBoxesAgreeWithBullet) {
    const int N = std::getenv("BOX_CONTACT_PAIRS") ? std::atoi(std::getenv("BOX_CONTACT_PAIRS")) : 20000;
    struct Mix {
        const char* name;
        float radius_lo, radius_hi, length_hi;  // length 0: spheres
        float box_lo, box_hi;
        float world;
    } mixes[] = {
        {"player", 0.3f, 0.3f, 1.2f, 0.02f, 3.0f, 300.0f},
        {"small capsules", 0.005f, 0.05f, 0.1f, 0.004f, 0.06f, 50.0f},
        {"spheres", 0.01f, 2.0f, 0.0f, 0.01f, 2.0f, 500.0f},
    };
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const Mix& m : mixes) {
        std::uniform_real_distribution<float> radius(m.radius_lo, m.radius_hi), size(m.box_lo, m.box_hi);
        std::vector<RoundCase> cases;
        for (int n = 0; n < N; ++n) {
            RoundCase c;
            c.radius = radius(rng);
            c.length = m.length_hi * std::fabs(u(rng));
            c.half = Vec3(size(rng), size(rng), size(rng));
            c.box_rot = n % 3 ? glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng))) : Quat(1, 0, 0, 0);
            c.round_rot = n % 2 ? glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng))) : Quat(1, 0, 0, 0);
            c.box_centre = Vec3(u(rng), u(rng) * 0.1f, u(rng)) * m.world;
            float reach = glm::length(c.half) + c.radius + 0.5f * c.length;
            c.round_centre = c.box_centre + Vec3(u(rng), u(rng), u(rng)) * reach;
            // As a body's part: held off its origin (an enemy's capsule stands on its feet), turned
            // or not, with a second part far off or close beside it.
            c.part_at = Vec3(u(rng), u(rng), u(rng)) * reach;
            c.part_rot = n % 5 ? Quat(1, 0, 0, 0) : glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
            c.second_at = Vec3(u(rng), u(rng), u(rng)) * reach * (n % 2 ? 1.0f : 20.0f);
            cases.push_back(c);
        }
        int decided = 0, differ = 0, touching = 0;
        int parts_decided = 0, parts_differ = 0, both_touch = 0;
        for (const auto& r : check_round_contacts(cases)) {
            decided += r.decided;
            differ += r.decided && r.touching != r.bullet_touching;
            touching += r.bullet_touching;
            parts_decided += r.parts_decided;
            parts_differ += r.parts_decided && r.parts != r.bullet_parts;
            both_touch += r.bullet_parts.size() == 2;
        }
        SCOPED_TRACE(m.name);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(touching, N / 10);
        // Small shapes deep in a box are Bullet's to tell; the rest is told here.
        EXPECT_GT(decided, m.radius_lo >= 0.05f ? N * 8 / 10 : N / 3);
        // The same as a body's parts: the parts Bullet's compound test finds, each of them.
        EXPECT_EQ(parts_differ, 0);
        EXPECT_GT(both_touch, N / 200);
        EXPECT_GT(parts_decided, m.radius_lo >= 0.05f ? N * 6 / 10 : N / 5);
    }
}

}  // namespace
