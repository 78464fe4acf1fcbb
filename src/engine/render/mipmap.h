#pragma once
// Mipmap chains made on the CPU. The driver's glGenerateMipmap renders each level with a blit
// shader, and the software renderer compiles that shader on first use: most of the first frame's
// time. Halving a power-of-two image is an exact 2x2 box, which is cheap here and, rounded the way
// llvmpipe's bilinear blit rounds, gives the same texels as the driver.
#include <cstdint>
#include <vector>

namespace engine {

struct MipLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// The level below an RGBA8 image: each texel the mean of a 2x2 block (1x2 or 2x1 once a side is
// 1), the two texels of a row averaged first, then the two rows, each rounding a half up.
MipLevel half_mip(int width, int height, const std::uint8_t* rgba);

// Levels 1 to 1x1 below an image; empty when a side is not a power of two (halving is then not an
// exact box, so the driver should make the chain).
std::vector<MipLevel> mip_chain(int width, int height, const std::uint8_t* rgba);

// Uploads an RGBA8 image (rows as GL takes them) with every mip level to the bound GL_TEXTURE_2D:
// the CPU chain when there is one, else the driver's (always the driver's when `driver_mips`).
void upload_mipmapped(int width, int height, const std::uint8_t* rgba, bool driver_mips = false);

// Every level, the image included, of a texture made by upload_mipmapped, read back from the
// current GL context (tests compare the two chains).
std::vector<MipLevel> uploaded_mips(int width, int height, const std::uint8_t* rgba, bool driver_mips);

}  // namespace engine
