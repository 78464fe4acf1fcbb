/*
 * Builds the levels below an RGBA8 image by repeated halving and uploads them to the bound
 * GL_TEXTURE_2D. mip_chain feeds each half_mip result into the next one, and an empty chain is its
 * signal to upload_mipmapped to fall back on glGenerateMipmap. uploaded_mips runs that same upload
 * on a temporary texture and reads the levels back. The two upload functions need a current GL
 * context; the halving is plain CPU work.
 */
#include "engine/render/mipmap.h"

#include <epoxy/gl.h>

namespace engine {

namespace {

// A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, while 6
// & 5 is 4.
bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

MipLevel half_mip(int width, int height, const std::uint8_t* rgba) {
    MipLevel out;
    out.width = width > 1 ? width / 2 : 1;
    out.height = height > 1 ? height / 2 : 1;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    // On a side of 1 the step to the neighbour is zero, so a texel is averaged with itself, which
    // leaves its value unchanged and reads nothing outside the image.
    const int dx = width > 1 ? 4 : 0;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t dy = height > 1 ? stride : 0;
    std::uint8_t* o = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(height > 1 ? 2 * y : y) * stride;
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(width > 1 ? 2 * x : x) * 4;
            for (int k = 0; k < 4; ++k) {
                // Rounding twice is not the same as rounding the mean once: a row of 0 and 1 above
                // a row of 0 and 0 gives top 1, bottom 0 and a result of 1, though the mean is
                // 0.25.
                int top = (p[k] + p[k + dx] + 1) >> 1;
                int bottom = (p[k + dy] + p[k + dy + dx] + 1) >> 1;
                *o++ = static_cast<std::uint8_t>((top + bottom + 1) >> 1);
            }
        }
    }
    return out;
}

std::vector<MipLevel> mip_chain(int width, int height, const std::uint8_t* rgba) {
    std::vector<MipLevel> levels;
    // An 8x2 image gives 4x1, 2x1 and 1x1. A 1x1 image passes this test too but also returns an
    // empty list, as there is nothing below it.
    if (!power_of_two(width) || !power_of_two(height)) return levels;
    while (width > 1 || height > 1) {
        const std::uint8_t* src = levels.empty() ? rgba : levels.back().rgba.data();
        levels.push_back(half_mip(width, height, src));
        width = levels.back().width;
        height = levels.back().height;
    }
    return levels;
}

void upload_mipmapped(int width, int height, const std::uint8_t* rgba, bool driver_mips) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    std::vector<MipLevel> levels;
    if (!driver_mips) levels = mip_chain(width, height, rgba);
    if (levels.empty()) {
        glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    // The chain starts below the image, so entry i is GL level i + 1.
    for (std::size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width, levels[i].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, levels[i].rgba.data());
}

std::vector<MipLevel> uploaded_mips(int width, int height, const std::uint8_t* rgba, bool driver_mips) {
    // The caller's texture binding is saved here and put back at the end, since the upload works
    // on whatever is bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    upload_mipmapped(width, height, rgba, driver_mips);
    std::vector<MipLevel> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        // A level that was never defined reports a size of zero, which ends the loop if the chain
        // stops before 1x1.
        if (w <= 0 || h <= 0) break;
        MipLevel m;
        m.width = w;
        m.height = h;
        m.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, m.rgba.data());
        levels.push_back(std::move(m));
        if (w == 1 && h == 1) break;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glDeleteTextures(1, &tex);
    return levels;
}

}  // namespace engine
