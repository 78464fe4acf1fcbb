// CPU mip chains: the halving rule by hand, and the whole chain against the driver's glGenerateMipmap
// (needs a display: skipped without one; ctest runs it again under xvfb-run as a Pixels test).
#include "engine/render/mipmap.h"
#include "engine/render/offscreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

using namespace engine;

namespace {

// Each row is averaged first as (x + y + 1) / 2 in whole numbers, then the two results the same
// way, so rounding up can happen twice. 10 20 / 30 41 gives rows 15 and 36, then (15 + 36 + 1) / 2
// = 26.
TEST(Mipmap, HalvingAveragesRowPairsThenRowsRoundingHalvesUp) {
    // One channel of a 2x2 block (row 0, then row 1); the other three channels stay 0.
    struct Case {
        int a, b, c, d, want;
    } cases[] = {
        {0, 0, 0, 0, 0},       {255, 255, 255, 255, 255},
        {0, 1, 0, 0, 1},       // (0+1+1)/2 = 1 for the row, (1+0+1)/2 = 1: above the true mean 0.25
        {0, 1, 0, 1, 1},       {1, 2, 3, 4, 3},  // rows 2 and 4, then 3 (the mean is 2.5)
        {0, 0, 1, 2, 1},       {10, 20, 30, 41, 26},
    };
    for (const Case& k : cases) {
        std::uint8_t px[16] = {};
        // A texel is four bytes, so offsets 0, 4, 8 and 12 are the first channel of the four
        // texels, row by row.
        px[0] = static_cast<std::uint8_t>(k.a);
        px[4] = static_cast<std::uint8_t>(k.b);
        px[8] = static_cast<std::uint8_t>(k.c);
        px[12] = static_cast<std::uint8_t>(k.d);
        MipLevel m = half_mip(2, 2, px);
        ASSERT_EQ(m.width, 1);
        ASSERT_EQ(m.height, 1);
        EXPECT_EQ(m.rgba[0], k.want) << k.a << " " << k.b << " / " << k.c << " " << k.d;
        EXPECT_EQ(m.rgba[1], 0);
    }
}

// The chain leaves out the full-size level: 64x8 gives 32x4, 16x2, 8x1, 4x1, 2x1 and 1x1, six in
// all. A 1x1 image has nothing below it.
TEST(Mipmap, ChainsGoDownToOnePixelAndOnlyForPowersOfTwo) {
    struct Case {
        int w, h;
        std::size_t levels;
    } cases[] = {{256, 256, 8}, {64, 8, 6}, {1, 16, 4}, {2, 1, 1}, {1, 1, 0}, {96, 64, 0}, {64, 3, 0}};
    for (const Case& k : cases) {
        // A flat 7 survives the halving, (7 + 7 + 1) / 2 = 7, so one expected value fits every
        // level and a wrong byte count still shows.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(k.w) * k.h * 4, 7);
        auto chain = mip_chain(k.w, k.h, px.data());
        ASSERT_EQ(chain.size(), k.levels) << k.w << "x" << k.h;
        int w = k.w, h = k.h;
        for (const MipLevel& m : chain) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            EXPECT_EQ(m.width, w);
            EXPECT_EQ(m.height, h);
            EXPECT_EQ(m.rgba, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 7));
        }
    }
}

class PixelsMipmap : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ctx = OffscreenContext::create(16, 16, &why);
        if (!ctx) {
            // Both branches end the test before its body, which uses ctx without checking it.
            if (std::getenv("CANDLELIGHT_REQUIRE_GL")) FAIL() << "no GL context: " << why;
            GTEST_SKIP() << "no display (" << why << "); run under xvfb-run";
        }
    }
    std::unique_ptr<OffscreenContext> ctx;
};

// 96x64 is here although mip_chain gives nothing for it: the upload without the driver's flag must
// still end with a full chain equal to the driver's.
TEST_F(PixelsMipmap, CpuChainIsTheDriversTexelForTexel) {
    std::mt19937 rng(14);
    const int sizes[][2] = {{256, 256}, {64, 32}, {8, 128}, {1, 16}, {2, 2}, {96, 64}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        for (auto& b : px) b = static_cast<std::uint8_t>(rng());
        auto gpu = uploaded_mips(w, h, px.data(), true);
        auto cpu = uploaded_mips(w, h, px.data(), false);
        // Two chains of the base level alone would agree without testing any halving.
        ASSERT_GT(gpu.size(), 1u) << w << "x" << h;
        ASSERT_EQ(cpu.size(), gpu.size()) << w << "x" << h;
        EXPECT_EQ(cpu[0].rgba, px);
        for (std::size_t i = 1; i < gpu.size(); ++i) {
            ASSERT_EQ(cpu[i].width, gpu[i].width);
            ASSERT_EQ(cpu[i].height, gpu[i].height);
            std::size_t differ = 0;
            for (std::size_t j = 0; j < gpu[i].rgba.size(); ++j) differ += cpu[i].rgba[j] != gpu[i].rgba[j];
            EXPECT_EQ(differ, 0u) << w << "x" << h << " level " << i << " of " << ctx->renderer();
        }
    }
}

}  // namespace
