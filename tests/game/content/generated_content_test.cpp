// What the content generator writes into the build tree: the same bytes on every run, clips that
// never reach full scale, loops whose end runs into their start, surfaces that tile, meshes the
// engine reads.
#include "content_checks.h"
#include "engine/audio/clip.h"
#include "engine/core/asset_roots.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path generated() { return engine::generated_assets(); }

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> files_under(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(fs::relative(e.path(), dir));
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<engine::AudioClip> clip(const std::string& rel) {
    return engine::AudioClip::load((generated() / "audio" / rel).string());
}

// The clips made to loop, as the scenes use them.
const char* const kLoops[] = {"ambience/rain.wav",  "ambience/wind.wav",    "ambience/house-1.wav",   "ambience/house-2.wav",
                              "music/menu.wav",     "music/loading.wav",    "music/chase.wav",        "music/road.wav",
                              "music/house.wav",    "music/escape.wav",     "player/heartbeat.wav",
                              "player/breath-loop.wav", "doctor/breath.wav", "car/engine.wav",        "machines/generator.wav",
                              "machines/fuel-pour.wav"};

TEST(GeneratedContent, EveryKindIsTheSameBytesOnASecondRun) {
    ASSERT_FALSE(generated().empty());
    fs::path fresh = fs::temp_directory_path() / ("candlelight-content-" + std::to_string(::getpid()));
    fs::remove_all(fresh);
    // The three kinds side by side, as the build runs them.
    std::vector<std::future<int>> runs;
    for (const char* kind : {"sounds", "textures", "meshes"})
        runs.push_back(std::async(std::launch::async, [&fresh, kind] {
            std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + CANDLELIGHT_CONTENT_TOOL + "\" " + kind + " \"" + fresh.string() + "\" > /dev/null";
            return std::system(cmd.c_str());
        }));
    for (auto& r : runs) ASSERT_EQ(r.get(), 0);
    for (auto [dir, ext] : {std::pair{"audio", ".wav"}, {"textures", ".png"}, {"meshes", ".obj"}}) {
        SCOPED_TRACE(dir);
        auto built = files_under(generated() / dir, ext), again = files_under(fresh / dir, ext);
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(built, again) << "the same files";
        for (const fs::path& f : again) {
            SCOPED_TRACE(f.string());
            EXPECT_TRUE(bytes_of(generated() / dir / f) == bytes_of(fresh / dir / f)) << "the same bytes";
        }
    }
    fs::remove_all(fresh);
}

TEST(GeneratedContent, EveryClipIsAudibleAndPeaksBelowFullScale) {
    auto all = files_under(generated() / "audio", ".wav");
    ASSERT_GT(all.size(), 100u);
    for (const fs::path& f : all) {
        SCOPED_TRACE(f.string());
        auto c = clip(f.string());
        ASSERT_TRUE(c->loaded());
        ASSERT_GT(c->samples(), 0);
        int peak = 0;
        for (std::int16_t s : c->pcm()) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LT(peak, 0.9 * 32767) << "headroom: no clipping on the way out";
        EXPECT_GT(peak, 0.2 * 32767) << "not a silent clip";
    }
}

TEST(GeneratedContent, LoopsRunFromTheirLastSampleIntoTheirFirst) {
    for (const char* name : kLoops) {
        SCOPED_TRACE(name);
        auto c = clip(name);
        ASSERT_TRUE(c->loaded());
        EXPECT_EQ(test::seam_fault(*c), "");
    }
}

TEST(GeneratedContent, TheSeamMeasureHearsAOneShotAsNoLoop) {
    // A slam starts on its strike and dies away: looped, it would thump every time round.
    for (const char* name : {"doors/slam-1.wav", "ambience/thunder-1.wav", "player/heartbeat.wav"}) {
        SCOPED_TRACE(name);
        auto c = clip(name);
        ASSERT_TRUE(c->loaded());
        if (std::string(name) == "player/heartbeat.wav") {
            // The heartbeat loops; cut it just after a beat and the seam lands on the strike.
            std::vector<std::int16_t> cut(c->pcm().begin(), c->pcm().begin() + c->frequency() * 203 / 100);
            auto cut_clip = engine::AudioClip::from_pcm("cut", 1, c->frequency(), cut);
            EXPECT_NE(test::seam_fault(*cut_clip), "");
        } else {
            EXPECT_NE(test::seam_fault(*c), "");
        }
    }
}

// Mean colour difference between columns a and b (wrapping), over every row.
double column_gap(const engine::Texture& t, int a, int b) {
    const auto& p = t.pixels();
    double s = 0;
    for (int y = 0; y < t.height(); ++y)
        for (int c = 0; c < 3; ++c)
            s += std::abs(int(p[(std::size_t(y) * t.width() + a) * 4 + c]) - int(p[(std::size_t(y) * t.width() + b) * 4 + c]));
    return s / (t.height() * 3);
}
double row_gap(const engine::Texture& t, int a, int b) {
    const auto& p = t.pixels();
    double s = 0;
    for (int x = 0; x < t.width(); ++x)
        for (int c = 0; c < 3; ++c)
            s += std::abs(int(p[(std::size_t(a) * t.width() + x) * 4 + c]) - int(p[(std::size_t(b) * t.width() + x) * 4 + c]));
    return s / (t.width() * 3);
}

TEST(GeneratedContent, SurfacesTileWithoutASeam) {
    auto all = files_under(generated() / "textures" / "surfaces", ".png");
    ASSERT_GE(all.size(), 11u);
    for (const fs::path& f : all) {
        SCOPED_TRACE(f.string());
        auto t = engine::Texture::load(generated(), ("surfaces" / f).string());
        ASSERT_TRUE(t->loaded());
        int w = t->width(), h = t->height();
        // Across the wrap the picture changes no more than between neighbours inside it (the
        // worst of all inner neighbours bounds it, the mean sets the usual step).
        double inner_x = 0, worst_x = 0, inner_y = 0, worst_y = 0;
        for (int x = 0; x + 1 < w; ++x) {
            double g = column_gap(*t, x, x + 1);
            inner_x += g / (w - 1);
            worst_x = std::max(worst_x, g);
        }
        for (int y = 0; y + 1 < h; ++y) {
            double g = row_gap(*t, y, y + 1);
            inner_y += g / (h - 1);
            worst_y = std::max(worst_y, g);
        }
        EXPECT_LE(column_gap(*t, w - 1, 0), std::max(2.0 * inner_x, worst_x)) << "left and right edges";
        EXPECT_LE(row_gap(*t, h - 1, 0), std::max(2.0 * inner_y, worst_y)) << "top and bottom edges";
        EXPECT_LE(column_gap(*t, w - 1, 0), 2.0 * inner_x + 1.0);
        EXPECT_LE(row_gap(*t, h - 1, 0), 2.0 * inner_y + 1.0);
    }
}

TEST(GeneratedContent, TheSeamMeasureSeesACroppedPicture) {
    // Cut short, a surface no longer meets itself at the wrap: the measure must say so, across
    // planks (rows) and across plain noise (columns).
    auto crop = [](const engine::Texture& t, int w, int h) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < h; ++y)
            px.insert(px.end(), t.pixels().begin() + (std::size_t(y) * t.width()) * 4,
                      t.pixels().begin() + (std::size_t(y) * t.width() + w) * 4);
        return engine::Texture::from_pixels("cropped", w, h, px);
    };
    auto planks = engine::Texture::load(generated(), "surfaces/wood-planks");
    ASSERT_TRUE(planks->loaded());
    auto p = crop(*planks, planks->width(), planks->height() * 5 / 8);
    double inner = 0;
    for (int y = 0; y + 1 < p->height(); ++y) inner += row_gap(*p, y, y + 1) / (p->height() - 1);
    EXPECT_GT(row_gap(*p, p->height() - 1, 0), 2.0 * inner + 1.0) << "a plank's gap meets the middle of a plank";
    auto plaster = engine::Texture::load(generated(), "surfaces/plaster");
    ASSERT_TRUE(plaster->loaded());
    auto q = crop(*plaster, plaster->width() * 2 / 3, plaster->height());
    inner = 0;
    for (int x = 0; x + 1 < q->width(); ++x) inner += column_gap(*q, x, x + 1) / (q->width() - 1);
    EXPECT_GT(column_gap(*q, q->width() - 1, 0), 2.0 * inner + 1.0) << "unrelated noise meets at the wrap";
}

TEST(GeneratedContent, IconsAreShapesOnAClearGround) {
    for (const char* dir : {"icons", "hud"}) {
        auto all = files_under(generated() / "textures" / dir, ".png");
        ASSERT_GE(all.size(), 10u) << dir;
        for (const fs::path& f : all) {
            SCOPED_TRACE(f.string());
            auto t = engine::Texture::load(generated(), (fs::path(dir) / f).string());
            ASSERT_TRUE(t->loaded());
            int clear = 0, solid = 0, bright = 0, n = t->width() * t->height();
            for (int i = 0; i < n; ++i) {
                const std::uint8_t* p = &t->pixels()[std::size_t(i) * 4];
                clear += p[3] < 10;
                solid += p[3] > 100;
                bright += p[3] > 200 && p[0] + p[1] + p[2] > 200;
            }
            EXPECT_GT(clear, n / 10) << "the corners are see-through";
            EXPECT_GT(solid, n / 20) << "something to see";
            if (std::string(dir) == "icons") {
                EXPECT_GT(bright, n / 50) << "a light figure on the dark plate";
            }
        }
    }
}

// The light glyph of a HUD button at half size: a pixel is in it when it is opaque and near white.
std::vector<std::vector<bool>> glyph(const std::string& name) {
    auto t = engine::Texture::load(generated(), "hud/" + name + ".png");
    EXPECT_TRUE(t->loaded()) << name;
    const int n = t->loaded() ? t->width() / 2 : 0;
    std::vector<std::vector<bool>> g(n, std::vector<bool>(n, false));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = &t->pixels()[(std::size_t(2 * y) * t->width() + std::size_t(2 * x)) * 4];
            g[y][x] = p[3] > 200 && p[0] + p[1] + p[2] > 600;
        }
    return g;
}

// How much of two glyphs is shared where they line up best (intersection over union, shifts of up to
// a fifth of the picture): a shape moved about a little is still the same shape.
double best_overlap(const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b) {
    const int n = static_cast<int>(a.size()), r = n / 5;
    int in_a = 0, in_b = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) in_a += a[y][x], in_b += b[y][x];
    double best = 0.0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            int both = 0;
            for (int y = std::max(0, -dy); y < std::min(n, n - dy); ++y)
                for (int x = std::max(0, -dx); x < std::min(n, n - dx); ++x) both += a[y][x] && b[y + dy][x + dx];
            best = std::max(best, double(both) / double(in_a + in_b - both));
        }
    return best;
}

// DROP sits among the other action buttons: its glyph must not read as one of theirs.
TEST(GeneratedContent, TheDropGlyphIsNoTwinOfTheOtherButtons) {
    const auto drop = glyph("drop");
    for (const char* other : {"crouch", "jump", "run", "action"}) {
        SCOPED_TRACE(other);
        EXPECT_LT(best_overlap(drop, glyph(other)), 0.4);
    }
}

TEST(GeneratedContent, EveryMeshLoadsWithNormalsAndTextureCoordinates) {
    auto all = files_under(generated() / "meshes", ".obj");
    ASSERT_GE(all.size(), 25u);
    for (const fs::path& f : all) {
        SCOPED_TRACE(f.string());
        std::string why;
        auto m = engine::Mesh::find(generated(), ("meshes" / f).string(), &why);
        ASSERT_NE(m, nullptr) << why;
        EXPECT_GE(m->indices.size(), 12u);
        ASSERT_EQ(m->normals.size(), m->positions.size());
        for (const auto& n : m->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
        EXPECT_GT(m->bounds().size().y, 0.005f);
    }
    // Limbs hang from their joint: the pivot is the top of the part.
    for (const char* part : {"doctor/arm-l", "doctor/arm-r", "doctor/leg", "demon/arm", "demon/leg"}) {
        SCOPED_TRACE(part);
        auto m = engine::Mesh::find(generated(), std::string("meshes/") + part + ".obj", nullptr);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->bounds().max.y, 0.0f, 0.01f);
        EXPECT_LT(m->bounds().min.y, -0.7f);
    }
}

}  // namespace
