// Surface textures on libnoise's coherent noise, plus the overlays, tip pictures and icons the HUD
// and inventory show. Surfaces tile: every noise lookup is blended from the four periodic copies
// of the plane, and patterns (planks, tiles) repeat a whole number of times across the image.
#include "common.h"

#include <libnoise/noise.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
Rgba rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
Rgba mix(Rgba x, Rgba y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Rgba scale(Rgba c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

struct Image {
    int w, h;
    std::vector<Rgba> px;
    Image(int w_, int h_, Rgba fill = rgb(0, 0, 0, 0)) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_, fill) {}
    Rgba& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    // Paints `c` over the pixel with coverage `k`.
    void over(int x, int y, Rgba c, double k) {
        if (x < 0 || y < 0 || x >= w || y >= h || k <= 0) return;
        Rgba& d = at(x, y);
        double a = std::clamp(c.a * k, 0.0, 1.0), out = a + d.a * (1 - a);
        if (out <= 0) return;
        d = {(c.r * a + d.r * d.a * (1 - a)) / out, (c.g * a + d.g * d.a * (1 - a)) / out,
             (c.b * a + d.b * d.a * (1 - a)) / out, out};
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> b;
        b.reserve(px.size() * 4);
        auto q = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        for (const Rgba& p : px) {
            b.push_back(q(p.r));
            b.push_back(q(p.g));
            b.push_back(q(p.b));
            b.push_back(q(p.a));
        }
        return b;
    }
};

// A noise module sampled so that it repeats every `period` texels in x and y; `sx`, `sy` stretch
// the noise (grain) without breaking the repeat.
double tiled(const noise::module::Module& m, double x, double y, double period, double sx = 1.0, double sy = 1.0) {
    double u = x / period, v = y / period;
    u -= std::floor(u);
    v -= std::floor(v);
    double px = u * period, py = v * period, qx = px - period, qy = py - period;
    double a = m.GetValue(px * sx, py * sy, 0), b = m.GetValue(qx * sx, py * sy, 0), c = m.GetValue(px * sx, qy * sy, 0),
           d = m.GetValue(qx * sx, qy * sy, 0);
    return a * (1 - u) * (1 - v) + b * u * (1 - v) + c * (1 - u) * v + d * u * v;
}

noise::module::Perlin perlin(int seed, double freq, int octaves, double persistence = 0.5) {
    noise::module::Perlin p;
    p.SetSeed(seed);
    p.SetFrequency(freq);
    p.SetOctaveCount(octaves);
    p.SetPersistence(persistence);
    p.SetNoiseQuality(noise::QUALITY_STD);
    return p;
}

// Per-pixel fill: f(x, y) with x, y in texel units.
Image surface(int size, const std::function<Rgba(double, double)>& f) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.at(x, y) = f(x + 0.5, y + 0.5);
    return img;
}

double hash01(int a, int b, int seed) {
    std::uint64_t h = seed_of(std::to_string(a) + ":" + std::to_string(b) + ":" + std::to_string(seed));
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}
double smoothstep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

constexpr int S = 256;

Image wood_planks() {
    auto grain = perlin(11, 1.0, 4);
    auto tone = perlin(12, 4.0 / S, 4);
    const int planks = 4;  // across the height
    return surface(S, [&](double x, double y) {
        int row = static_cast<int>(y / (S / planks));
        double local = std::fmod(y, S / planks);
        // End joints: one per plank row, at a different place each row.
        double joint = hash01(row, 0, 7) * S;
        double dx = std::fabs(std::remainder(x - joint, S));
        double g = tiled(grain, x, y, S, 0.02, 0.35);
        double rings = 0.5 + 0.5 * std::sin((y * 0.35 + g * 6.0 + hash01(row, 1, 7) * 10) * 1.3);
        double t = tiled(tone, x, y, S);
        Rgba base = mix(rgb(0.36, 0.22, 0.12), rgb(0.55, 0.36, 0.2), 0.35 + 0.3 * rings + 0.2 * t);
        base = scale(base, 0.85 + 0.3 * hash01(row, 2, 7));
        double gap = std::min(smoothstep(0.0, 2.0, local) * smoothstep(0.0, 2.0, S / planks - local), smoothstep(0.0, 1.5, dx));
        return mix(rgb(0.08, 0.05, 0.03), base, gap);
    });
}

Image wallpaper() {
    auto stain = perlin(21, 3.0 / S, 5);
    return surface(S, [&](double x, double y) {
        // Vertical stripes with a small diamond motif, eight repeats across.
        double cell = S / 8.0;
        double cx = std::fmod(x, cell) - cell / 2, cy = std::fmod(y, cell) - cell / 2;
        double diamond = smoothstep(10, 8, std::fabs(cx) + std::fabs(cy));
        double edge = std::min(std::fmod(x, cell), cell - std::fmod(x, cell));  // a thin line on each cell edge
        double stripe = smoothstep(1.5, 0.5, edge);
        double s = tiled(stain, x, y, S);
        Rgba c = mix(rgb(0.42, 0.45, 0.36), rgb(0.55, 0.52, 0.4), 0.5 + 0.3 * s);
        c = mix(c, rgb(0.3, 0.28, 0.22), diamond * 0.6);
        c = mix(c, rgb(0.62, 0.58, 0.46), stripe * 0.5);
        // Damp spots.
        return scale(c, 0.85 + 0.25 * std::clamp(s, -0.6, 0.6));
    });
}

Image plaster() {
    auto big = perlin(31, 3.0 / S, 5), fine = perlin(32, 1.0 / 3, 3);
    return surface(S, [&](double x, double y) {
        double b = tiled(big, x, y, S), f = tiled(fine, x * 0.33, y * 0.33, S * 0.33);
        return scale(rgb(0.62, 0.6, 0.55), 0.9 + 0.12 * b + 0.08 * f);
    });
}

Image floor_tiles() {
    auto dirt = perlin(41, 4.0 / S, 5);
    const double tile = S / 4.0;
    return surface(S, [&](double x, double y) {
        int tx = static_cast<int>(x / tile), ty = static_cast<int>(y / tile);
        double lx = std::fmod(x, tile), ly = std::fmod(y, tile);
        double edge = std::min({lx, tile - lx, ly, tile - ly});
        bool dark = (tx + ty) % 2;
        Rgba c = dark ? rgb(0.18, 0.18, 0.2) : rgb(0.72, 0.7, 0.66);
        c = scale(c, 0.92 + 0.1 * hash01(tx, ty, 41) + 0.1 * tiled(dirt, x, y, S));
        return mix(rgb(0.25, 0.23, 0.2), c, smoothstep(1.0, 2.5, edge));
    });
}

Image carpet() {
    auto fibre = perlin(51, 1.0 / 1.5, 3), wear = perlin(52, 3.0 / S, 4);
    return surface(S, [&](double x, double y) {
        double f = tiled(fibre, x * 0.66, y * 0.66, S * 0.66), w = tiled(wear, x, y, S);
        double border = 0.5 + 0.5 * std::cos(2 * kPi * x / (S / 2.0));
        Rgba c = mix(rgb(0.35, 0.07, 0.08), rgb(0.5, 0.16, 0.12), border * 0.3 + 0.3 * w);
        return scale(c, 0.85 + 0.2 * f);
    });
}

Image grass() {
    auto blades = perlin(61, 1.0 / 2.0, 4), patch = perlin(62, 4.0 / S, 4);
    return surface(S, [&](double x, double y) {
        double b = tiled(blades, x * 0.5, y * 0.5, S * 0.5), p = tiled(patch, x, y, S);
        Rgba c = mix(rgb(0.12, 0.2, 0.07), rgb(0.25, 0.35, 0.12), 0.5 + 0.5 * b);
        return mix(c, rgb(0.28, 0.24, 0.14), std::clamp(p * 0.8, 0.0, 0.6));
    });
}

Image gravel() {
    noise::module::Voronoi stones;
    stones.SetSeed(71);
    stones.SetFrequency(1.0);
    stones.EnableDistance(true);
    auto grit = perlin(72, 1.0 / 2.0, 3);
    return surface(S, [&](double x, double y) {
        double v = tiled(stones, x / 12.0, y / 12.0, S / 12.0), g = tiled(grit, x * 0.5, y * 0.5, S * 0.5);
        double shade = 0.55 - 0.35 * std::clamp(v, -1.0, 1.0);
        return scale(rgb(0.5, 0.48, 0.45), std::clamp(shade + 0.12 * g, 0.15, 1.2));
    });
}

Image asphalt() {
    auto base = perlin(81, 1.0 / 1.2, 3), patches = perlin(82, 3.0 / S, 5);
    return surface(S, [&](double x, double y) {
        double b = tiled(base, x * 0.8, y * 0.8, S * 0.8), p = tiled(patches, x, y, S);
        double speck = b > 0.55 ? 0.25 : 0.0;
        return scale(rgb(0.17, 0.17, 0.18), 0.9 + 0.15 * p + speck + 0.1 * b);
    });
}

Image rusty_metal() {
    auto rust = perlin(91, 4.0 / S, 6, 0.55), pits = perlin(92, 1.0 / 3.0, 3);
    return surface(S, [&](double x, double y) {
        double r = tiled(rust, x, y, S), p = tiled(pits, x * 0.33, y * 0.33, S * 0.33);
        Rgba metal = rgb(0.42, 0.43, 0.45);
        Rgba ox = mix(rgb(0.45, 0.2, 0.07), rgb(0.6, 0.33, 0.12), 0.5 + 0.5 * p);
        return mix(metal, ox, smoothstep(-0.2, 0.3, r + 0.15 * p));
    });
}

Image bark() {
    auto ridges = perlin(101, 1.0, 5);
    return surface(S, [&](double x, double y) {
        double r = tiled(ridges, x, y, S, 0.06, 0.01);
        double furrow = std::fabs(std::sin((x / S) * 2 * kPi * 10 + r * 4));
        return scale(mix(rgb(0.12, 0.09, 0.06), rgb(0.33, 0.26, 0.2), furrow), 0.9 + 0.2 * r);
    });
}

Image glass() {
    auto smear = perlin(111, 3.0 / S, 4);
    return surface(S, [&](double x, double y) {
        double s = tiled(smear, x, y, S);
        return rgb(0.7, 0.8, 0.85, std::clamp(0.22 + 0.12 * s, 0.1, 0.4));
    });
}

// Blood on the screen's edges: drops and streaks, dense at the border, clear in the middle.
Image blood_spatter() {
    const int n = 512;
    Image img(n, n);
    auto edge = perlin(121, 6.0 / n, 5);
    Rng r(seed_of("blood"));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double cx = (x + 0.5) / n * 2 - 1, cy = (y + 0.5) / n * 2 - 1;
            double d = std::max(std::fabs(cx), std::fabs(cy));
            double v = edge.GetValue(x, y, 0) * 0.35 + d;
            double a = smoothstep(0.72, 0.8, v);
            img.at(x, y) = rgb(0.45, 0.02, 0.02, a * 0.92);
        }
    for (int k = 0; k < 90; ++k) {
        double ang = r.range(0, 2 * kPi), rad = r.range(0.55, 1.0);
        double cx = n / 2 + std::cos(ang) * rad * n / 2, cy = n / 2 + std::sin(ang) * rad * n / 2, s = r.range(2, 10);
        double drip = r.uniform() < 0.3 ? r.range(10, 60) : 0;
        for (int y = static_cast<int>(cy - s - 1); y <= static_cast<int>(cy + s + drip + 1); ++y)
            for (int x = static_cast<int>(cx - s - 1); x <= static_cast<int>(cx + s + 1); ++x) {
                double dy = std::max(0.0, std::min(y - cy, drip) * 0.0 + (y < cy ? cy - y : (y > cy + drip ? y - cy - drip : 0)));
                double dd = std::hypot(x - cx, dy) - s * (y > cy ? 1.0 - 0.6 * std::min(1.0, (y - cy) / (drip + 1)) : 1.0);
                img.over(x, y, rgb(0.4, 0.01, 0.01, 0.95), std::clamp(0.5 - dd, 0.0, 1.0));
            }
    }
    return img;
}

// Rain on the lens: drops that slide down and leave a trail; frame k of `frames` loops.
// A small baked-light map: a soft pool of light whose warmth and strength say day or night; the
// direction map holds a fixed up-facing normal.
Image light_map(int k, bool day, bool direction) {
    const int n = 32;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (direction) {
                img.at(x, y) = rgb(0.5, 1.0, 0.5, 1.0);
                continue;
            }
            double d = std::hypot(x - n * (0.3 + 0.05 * (k % 5)), y - n * 0.5) / n;
            double l = std::clamp(1.0 - d * 1.6, 0.15, 1.0) * (day ? 1.0 : 0.35);
            img.at(x, y) = day ? rgb(l, l * 0.95, l * 0.85, 1.0) : rgb(l * 0.6, l * 0.7, l, 1.0);
        }
    return img;
}

// Rain on a lens, one frame of a loop of `frames`, at half the screen's 1280x720: beads that sit,
// drops that gather, slide down on a wet trail and are gone before the loop comes round, and the
// faint streaks of rain falling past. Mostly clear texels, so the screen tiles without a drop in
// them are left alone. A bead is a clear body with a dark lower rim and a bright spot up left, so
// it reads as water whatever the tint laid over it.
Image rain_frame(int k, int frames) {
    const int w = 640, h = 360;
    Image img(w, h);
    auto bead = [&](double cx, double cy, double r, double alpha) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r, d = std::hypot(dx, dy);
                double cover = std::clamp((1.0 - d) * r + 0.5, 0.0, 1.0);
                if (cover <= 0) continue;
                double rim = std::clamp((d - 0.55) / 0.45, 0.0, 1.0) * std::clamp(dy + 0.3, 0.0, 1.0);
                int wx = (x + w) % w, wy = (y + h) % h;
                img.over(wx, wy, rgb(0.62, 0.68, 0.74, 0.2 * alpha), cover);
                img.over(wx, wy, rgb(0.05, 0.06, 0.08, 0.45 * alpha), cover * rim);
                double spot = std::hypot(dx + 0.35, dy + 0.4);
                img.over(wx, wy, rgb(0.95, 0.97, 1.0, 0.85 * alpha), cover * std::clamp(1.0 - spot / 0.35, 0.0, 1.0));
            }
    };
    Rng r(seed_of("rain-drops"));
    for (int d = 0; d < 90; ++d) {  // beads that sit, twinkling a little from frame to frame
        double x = r.range(0, w), y = r.range(0, h), rad = r.range(0.9, 2.4), phase = r.uniform();
        bead(x, y, rad, 0.75 + 0.25 * std::sin(2 * kPi * (phase + double(k) / frames)));
    }
    for (int d = 0; d < 14; ++d) {  // sliders: each lives one loop, offset in phase
        double x = r.range(0, w), y0 = r.range(0, h * 0.7), rad = r.range(2.2, 3.6), len = r.range(30, 90),
               phase = r.uniform();
        double age = std::fmod(phase + double(k) / frames, 1.0);
        double fade = std::sin(kPi * age), y = y0 + len * age * age;
        for (int t = 0; t < static_cast<int>(y - y0); ++t)  // the wet trail behind it
            img.over(static_cast<int>(x + 0.4 * std::sin(t * 0.15)), (static_cast<int>(y0) + t) % h,
                     rgb(0.75, 0.8, 0.86, 0.22 * fade), 1.0);
        bead(x, y, rad, fade);
    }
    Rng f(seed_of("rain-streaks-" + std::to_string(k)));
    for (int d = 0; d < 26; ++d) {  // rain falling past, a frame each: thin slanted streaks
        double x = f.range(0, w), y = f.range(0, h), len = f.range(18, 46), a = f.range(0.12, 0.26);
        for (int t = 0; t < static_cast<int>(len); ++t)
            img.over(static_cast<int>(x - t * 0.22 + w) % w, static_cast<int>(y + t) % h, rgb(0.8, 0.84, 0.9, a),
                     1.0 - std::fabs(t / len - 0.5));
    }
    return img;
}

// Water running down a broken gutter: a strip of 24 frames side by side (each 32 x 128), the streaks
// moving down a whole period over the strip so that it loops.
Image water_stream() {
    const int fw = 32, fh = 128, frames = 24;
    Image img(fw * frames, fh);
    auto streaks = perlin(91, 1.0 / 6.0, 3);
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                double shifted = std::fmod(y - static_cast<double>(fh) * k / frames + fh, fh);
                double v = 0.5 + 0.5 * std::clamp(tiled(streaks, x, shifted, fh, 2.5, 0.35), -1.0, 1.0);
                double core = std::exp(-std::pow((x - fw / 2.0) / (fw * 0.28), 2.0));
                Rgba c = mix(rgb(0.45, 0.55, 0.65), rgb(0.92, 0.96, 1.0), v);
                c.a = core * (0.35 + 0.55 * v);
                img.at(k * fw + x, y) = c;
            }
    return img;
}

// ---- drawn pictures: icons and tips, from signed distances ----

struct Canvas {
    Image img;
    explicit Canvas(int w, int h, Rgba bg = rgb(0, 0, 0, 0)) : img(w, h, bg) {}
    // Fills where dist(x, y) < 0, with a soft pixel edge; `outline` px of dark rim for legibility.
    void fill(const std::function<double(double, double)>& dist, Rgba c, double outline = 0) {
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                double d = dist(x + 0.5, y + 0.5);
                if (outline > 0) img.over(x, y, rgb(0.05, 0.04, 0.03, 0.9), std::clamp(0.5 - (d - outline), 0.0, 1.0));
                img.over(x, y, c, std::clamp(0.5 - d, 0.0, 1.0));
            }
    }
};
double circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }
double box(double x, double y, double cx, double cy, double hw, double hh, double round = 0) {
    double dx = std::fabs(x - cx) - hw + round, dy = std::fabs(y - cy) - hh + round;
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0) - round;
}
double segment(double x, double y, double ax, double ay, double bx, double by, double r) {
    double px = x - ax, py = y - ay, vx = bx - ax, vy = by - ay;
    double t = std::clamp((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(px - vx * t, py - vy * t) - r;
}
double tri(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax), o = area > 0 ? 1.0 : -1.0;
    auto edge = [&](double x0, double y0, double x1, double y1) {
        double ex = x1 - x0, ey = y1 - y0;
        return -o * (ex * (y - y0) - ey * (x - x0)) / std::hypot(ex, ey);  // negative inside
    };
    return std::max({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)});
}

using Dist = std::function<double(double, double)>;
Dist uni(Dist a, Dist b) {
    return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

// Item icons: 128 px, a dark round plate so they read on any slot colour.
Image icon(const std::string& kind) {
    Canvas c(128, 128);
    c.fill([](double x, double y) { return circle(x, y, 64, 64, 60); }, rgb(0.12, 0.11, 0.1, 0.85));
    const Rgba wood = rgb(0.55, 0.36, 0.2), steel = rgb(0.78, 0.8, 0.84), o = rgb(0, 0, 0);
    (void)o;
    if (kind == "candle") {
        c.fill([](double x, double y) { return box(x, y, 64, 80, 14, 30, 3); }, rgb(0.93, 0.9, 0.78), 3);
        c.fill([](double x, double y) { return segment(x, y, 64, 50, 64, 42, 1.5); }, rgb(0.1, 0.1, 0.1));
        c.fill([](double x, double y) { return std::max(circle(x, y, 64, 34, 9), -circle(x, y, 64, 18, 12) + 0 * y); },
               rgb(1.0, 0.75, 0.25), 2);
        c.fill([](double x, double y) { return circle(x, y, 64, 37, 4); }, rgb(1, 0.95, 0.7));
    } else if (kind == "water") {
        c.fill([](double x, double y) { return box(x, y, 64, 72, 20, 36, 8); }, rgb(0.55, 0.75, 0.95, 0.95), 3);
        c.fill([](double x, double y) { return box(x, y, 64, 30, 9, 8, 2); }, rgb(0.2, 0.45, 0.85), 3);
        c.fill([](double x, double y) { return box(x, y, 64, 82, 20, 22, 8); }, rgb(0.25, 0.5, 0.9, 0.9));
    } else if (kind == "bandage") {
        c.fill([](double x, double y) { return circle(x, y, 60, 66, 34); }, rgb(0.95, 0.93, 0.88), 3);
        c.fill([](double x, double y) { return circle(x, y, 60, 66, 12); }, rgb(0.7, 0.68, 0.62));
        c.fill([](double x, double y) { return box(x, y, 94, 94, 18, 8, 2); }, rgb(0.95, 0.93, 0.88), 3);
        c.fill([](double x, double y) { return std::min(box(x, y, 60, 66, 12, 4), box(x, y, 60, 66, 4, 12)); },
               rgb(0.85, 0.1, 0.1));
    } else if (kind == "axe") {
        c.fill([](double x, double y) { return segment(x, y, 40, 108, 84, 26, 6); }, wood, 3);
        c.fill([](double x, double y) { return std::max(circle(x, y, 98, 40, 28), -circle(x, y, 120, 58, 22)); }, steel, 3);
    } else if (kind == "hammer") {
        c.fill([](double x, double y) { return segment(x, y, 46, 110, 72, 40, 6); }, wood, 3);
        c.fill([](double x, double y) { return box(x, y, 74, 34, 30, 11, 3); }, steel, 3);
    } else if (kind == "knife") {
        c.fill([](double x, double y) { return segment(x, y, 34, 104, 56, 80, 8); }, rgb(0.2, 0.15, 0.12), 3);
        c.fill([](double x, double y) { return tri(x, y, 52, 74, 64, 86, 108, 22); }, steel, 3);
    } else if (kind == "hose") {
        c.fill([](double x, double y) { return std::fabs(circle(x, y, 64, 64, 30)) - 9; }, rgb(0.2, 0.55, 0.25), 3);
        c.fill([](double x, double y) { return std::fabs(circle(x, y, 64, 64, 12)) - 6; }, rgb(0.2, 0.55, 0.25), 3);
        c.fill([](double x, double y) { return box(x, y, 100, 96, 10, 8, 2); }, rgb(0.8, 0.7, 0.2), 2);
    } else if (kind == "fuel-can") {
        c.fill([](double x, double y) { return box(x, y, 60, 72, 30, 36, 5); }, rgb(0.8, 0.12, 0.1), 3);
        c.fill([](double x, double y) { return segment(x, y, 80, 36, 100, 22, 5); }, rgb(0.25, 0.25, 0.25), 2);
        c.fill([](double x, double y) { return std::fabs(box(x, y, 50, 44, 12, 6, 3)) - 2.5; }, rgb(0.5, 0.08, 0.06));
        c.fill([](double x, double y) { return segment(x, y, 40, 60, 80, 100, 3); }, rgb(0.55, 0.08, 0.06));
    } else if (kind == "horn") {
        c.fill([](double x, double y) { return tri(x, y, 36, 64, 100, 30, 100, 98); }, rgb(0.85, 0.7, 0.25), 3);
        c.fill([](double x, double y) { return box(x, y, 30, 64, 10, 8, 2); }, rgb(0.15, 0.15, 0.15), 3);
        c.fill([](double x, double y) { return box(x, y, 100, 64, 5, 34, 2); }, rgb(0.95, 0.8, 0.35), 2);
    } else if (kind == "key") {
        c.fill([](double x, double y) { return std::fabs(circle(x, y, 42, 50, 18)) - 6; }, rgb(0.85, 0.72, 0.3), 3);
        c.fill([](double x, double y) {
            return std::min({segment(x, y, 56, 62, 104, 96, 5), segment(x, y, 92, 88, 84, 100, 4), segment(x, y, 100, 94, 92, 106, 4)});
        }, rgb(0.85, 0.72, 0.3), 3);
    }
    return c.img;
}

// HUD buttons: white glyphs with a dark rim on a faint round plate, 128 px (shown at 60-90 px).
Image hud_icon(const std::string& kind) {
    Canvas c(128, 128);
    c.fill([](double x, double y) { return std::fabs(circle(x, y, 64, 64, 58)) - 3; }, rgb(1, 1, 1, 0.55));
    c.fill([](double x, double y) { return circle(x, y, 64, 64, 55); }, rgb(0, 0, 0, 0.25));
    const Rgba w = rgb(0.97, 0.95, 0.9);
    if (kind == "run") {  // two chevrons
        for (double off : {-14.0, 14.0})
            c.fill([=](double x, double y) {
                return std::min(segment(x, y, 50 + off, 38, 74 + off, 64, 7), segment(x, y, 74 + off, 64, 50 + off, 90, 7));
            }, w, 3);
    } else if (kind == "jump") {  // an arrow up over a bar
        c.fill([](double x, double y) { return uni([=](double a, double b) { return tri(a, b, 64, 26, 92, 58, 36, 58); },
                                                   [=](double a, double b) { return box(a, b, 64, 70, 10, 14); })(x, y); }, w, 3);
        c.fill([](double x, double y) { return box(x, y, 64, 98, 28, 5, 2); }, w, 3);
    } else if (kind == "crouch") {  // an arrow down onto a bar
        c.fill([](double x, double y) { return uni([=](double a, double b) { return tri(a, b, 64, 84, 92, 52, 36, 52); },
                                                   [=](double a, double b) { return box(a, b, 64, 40, 10, 14); })(x, y); }, w, 3);
        c.fill([](double x, double y) { return box(x, y, 64, 98, 28, 5, 2); }, w, 3);
    } else if (kind == "action") {  // an open hand
        c.fill([](double x, double y) { return box(x, y, 64, 78, 22, 20, 8); }, w, 3);
        for (int f = 0; f < 4; ++f)
            c.fill([=](double x, double y) { return segment(x, y, 48 + f * 11, 66, 48 + f * 11, 34 + std::abs(f - 1.5) * 6, 5); }, w, 3);
        c.fill([](double x, double y) { return segment(x, y, 42, 80, 30, 60, 5); }, w, 3);
    } else if (kind == "drop") {  // a parcel falling from an open hand: no arrow, nothing like crouch's
        // The action button's open hand, turned fingers down and made small, at the upper left.
        auto hand = [](double x, double y) {
            const double k = 0.5, a = 2.6, ca = std::cos(a), sa = std::sin(a);
            double dx = x - 40, dy = y - 38, u = (dx * ca + dy * sa) / k + 64, v = (-dx * sa + dy * ca) / k + 64;
            double d = box(u, v, 64, 78, 22, 20, 8);
            for (int f = 0; f < 4; ++f) d = std::min(d, segment(u, v, 48 + f * 11, 66, 48 + f * 11, 34 + std::abs(f - 1.5) * 6, 5));
            return std::min(d, segment(u, v, 42, 80, 30, 60, 5)) * k;
        };
        c.fill(hand, w, 2);
        const double a = 0.35, ca = std::cos(a), sa = std::sin(a);
        auto parcel = [=](double x, double y, double grow) {
            double u = (x - 80) * ca + (y - 84) * sa, v = -(x - 80) * sa + (y - 84) * ca;
            return box(u, v, 0, 0, 21 + grow, 17 + grow, 3);
        };
        c.fill([=](double x, double y) { return parcel(x, y, 0); }, w, 3);
        c.fill([=](double x, double y) {  // its string, crossed
            double u = (x - 80) * ca + (y - 84) * sa, v = -(x - 80) * sa + (y - 84) * ca;
            return std::max(parcel(x, y, -3), std::min(std::fabs(u), std::fabs(v)) - 2.2);
        }, rgb(0.05, 0.04, 0.03, 0.85));
        for (int k = 0; k < 2; ++k)  // the way it fell
            c.fill([=](double x, double y) { return segment(x, y, 58 + 12 * k, 52 - 6 * k, 66 + 12 * k, 60 - 6 * k, 2.5); }, w, 2);
    } else if (kind == "pause") {
        c.fill([](double x, double y) { return std::min(box(x, y, 50, 64, 8, 26, 2), box(x, y, 78, 64, 8, 26, 2)); }, w, 3);
    } else if (kind == "candle") {
        c.fill([](double x, double y) { return box(x, y, 64, 82, 12, 24, 3); }, w, 3);
        c.fill([](double x, double y) { return circle(x, y, 64, 44, 10); }, rgb(1, 0.8, 0.35), 3);
    } else if (kind == "inventory") {  // a bag
        c.fill([](double x, double y) { return box(x, y, 64, 74, 30, 26, 8); }, w, 3);
        c.fill([](double x, double y) { return std::fabs(circle(x, y, 64, 44, 14)) - 4; }, w, 2);
    } else if (kind == "hint") {  // a question mark
        c.fill([](double x, double y) {
            double ring = std::fabs(circle(x, y, 64, 46, 16)) - 6;
            double hook = std::max(ring, std::min(52 - y, x - 58) > 0 ? 1e9 : -1e9);  // open at the lower left
            return std::min({hook, segment(x, y, 72, 60, 64, 72, 6), circle(x, y, 64, 94, 7)});
        }, w, 3);
    } else if (kind == "arrow") {  // the objective pointer, no plate: it points along +x, the way its turn of 0 means
        c = Canvas(128, 128);
        c.fill([](double x, double y) { return uni([=](double a, double b) { return tri(a, b, 120, 64, 64, 20, 64, 108); },
                                                   [=](double a, double b) { return box(a, b, 38, 64, 30, 13, 3); })(x, y); }, w, 4);
    } else if (kind == "joystick-base") {
        c = Canvas(128, 128);
        c.fill([](double x, double y) { return std::fabs(circle(x, y, 64, 64, 58)) - 4; }, rgb(1, 1, 1, 0.5));
        c.fill([](double x, double y) { return circle(x, y, 64, 64, 54); }, rgb(0, 0, 0, 0.2));
    } else if (kind == "joystick-knob") {
        c = Canvas(128, 128);
        c.fill([](double x, double y) { return circle(x, y, 64, 64, 56); }, rgb(1, 1, 1, 0.6), 3);
    }
    return c.img;
}

// Tip pictures for the loading screens, 320x180, in the order of the tips: a jump over an obstacle,
// a wardrobe and drawers to search, a candle in the dark; and a door with the Doctor's shadow.
Image tip(int k) {
    Canvas c(320, 180, rgb(0.03, 0.03, 0.04, 1));
    auto haze = perlin(130 + k, 1.0 / 60, 3);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) c.img.at(x, y) = scale(rgb(0.05, 0.05, 0.07), 1 + 0.5 * haze.GetValue(x, y, 0));
    if (k == 1) {
        c.fill([](double x, double y) { return box(x, y, 160, 176, 160, 6); }, rgb(0.25, 0.2, 0.16));
        c.fill([](double x, double y) { return box(x, y, 170, 150, 40, 22, 2); }, rgb(0.5, 0.35, 0.22), 2);
        c.fill([](double x, double y) {  // the arc of the jump, and its head
            double ring = std::fabs(circle(x, y, 170, 150, 95)) - 3;
            return std::min(std::max(ring, y - 120), tri(x, y, 265, 150, 252, 126, 278, 128));
        }, rgb(0.95, 0.85, 0.5), 2);
        c.fill([](double x, double y) {  // the runner at the take-off
            return std::min({circle(x, y, 62, 104, 9), segment(x, y, 62, 114, 58, 140, 5), segment(x, y, 58, 140, 48, 168, 4),
                             segment(x, y, 58, 140, 72, 164, 4), segment(x, y, 62, 120, 80, 130, 3.5),
                             segment(x, y, 62, 120, 46, 128, 3.5)});
        }, rgb(0.85, 0.85, 0.85), 2);
    } else if (k == 3) {
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) c.img.over(x, y, rgb(1, 0.7, 0.3), 0.5 * std::exp(-std::hypot(x - 160, y - 80) / 45));
        c.fill([](double x, double y) { return box(x, y, 160, 130, 14, 40, 3); }, rgb(0.9, 0.86, 0.74), 2);
        c.fill([](double x, double y) { return circle(x, y, 160, 78, 9) + std::max(0.0, 78 - y) * 0.25; }, rgb(1, 0.8, 0.35));
    } else if (k == 2) {
        c.fill([](double x, double y) { return box(x, y, 160, 100, 60, 75, 3); }, rgb(0.3, 0.2, 0.12), 3);
        c.fill([](double x, double y) { return segment(x, y, 160, 30, 160, 172, 1.5); }, rgb(0.08, 0.05, 0.03));
        c.fill([](double x, double y) { return std::min(circle(x, y, 150, 100, 4), circle(x, y, 170, 100, 4)); }, rgb(0.8, 0.7, 0.3));
        c.fill([](double x, double y) { return box(x, y, 160, 95, 3, 40); }, rgb(0.0, 0.0, 0.0));
        c.fill([](double x, double y) { return std::min(circle(x, y, 158, 80, 1.6), circle(x, y, 163, 80, 1.6)); }, rgb(0.9, 0.9, 0.8));
        c.fill([](double x, double y) { return box(x, y, 265, 150, 40, 28, 2); }, rgb(0.35, 0.24, 0.15), 2);  // drawers
        c.fill([](double x, double y) { return std::min(box(x, y, 265, 140, 30, 1.5), box(x, y, 265, 160, 30, 1.5)); },
               rgb(0.1, 0.07, 0.05));
    } else {
        c.fill([](double x, double y) { return box(x, y, 160, 100, 48, 78); }, rgb(0.6, 0.45, 0.25, 1));
        c.fill([](double x, double y) { return box(x, y, 150, 100, 38, 72); }, rgb(0.25, 0.15, 0.08), 2);
        c.fill([](double x, double y) {
            return std::min({circle(x, y, 160, 60, 13), box(x, y, 160, 110, 20, 40, 8), segment(x, y, 140, 90, 128, 140, 6),
                             segment(x, y, 180, 90, 192, 140, 6)});
        }, rgb(0.02, 0.02, 0.02, 0.95));
    }
    return c.img;
}

// ---- the figures' pictures: bands, each repeating across the width (see common.h) ----

// Per texel of a band: f(u, t) with u once round the part (0.25 its front, 0.75 its back) and t
// along it, 0 to 1.
void fill_band(Image& img, Band b, const std::function<Rgba(double, double, double, double)>& f) {
    for (int y = 0; y < img.h; ++y) {
        double v = 1.0 - (y + 0.5) / img.h;
        if (v < b.v0 || v >= b.v1) continue;
        for (int x = 0; x < img.w; ++x) img.at(x, y) = f((x + 0.5) / img.w, (v - b.v0) / (b.v1 - b.v0), x + 0.5, y + 0.5);
    }
}
// Distance in u across the wrap.
double du(double u, double c) { return std::fabs(std::remainder(u - c, 1.0)); }

Image doctor_atlas_picture() {
    namespace at = doctor_atlas;
    const int n = at::kSize;
    Image img(n, n, rgb(0.5, 0.5, 0.5));
    auto weave = perlin(61, 0.6, 3), grime = perlin(62, 6.0 / n, 5), folds = perlin(63, 3.0 / n, 3), blood = perlin(64, 12.0 / n, 4),
         mottle = perlin(65, 10.0 / n, 4), fine = perlin(66, 0.35, 2), strands = perlin(67, 1.0, 3);
    const Rgba dried = rgb(0.22, 0.04, 0.03), fresh = rgb(0.38, 0.03, 0.02);
    // Stains that soaked in: blobs with ragged edges, their drips run down the cloth.
    struct Stain {
        double u, t, r;
    };
    auto stained = [&](double u, double t, double x, double y, const std::vector<Stain>& stains, double span_t) {
        double k = 0;
        for (const Stain& st : stains) {
            double d = std::hypot(du(u, st.u) / st.r, (t - st.t) * span_t / st.r);
            double edge = 1.0 + 0.45 * tiled(blood, x, y, n);
            k = std::max(k, smoothstep(edge, edge * 0.7, d));
            // Drips below it, a few thin runs.
            double lane = std::remainder((u - st.u) * 160.0, 1.0);
            double run = st.r * (1.5 + 2.5 * hash01(int(std::floor((u - st.u) * 160.0)), int(st.u * 100), 5));
            if (du(u, st.u) < st.r * 0.8 && t < st.t && (st.t - t) * span_t < run && std::fabs(lane) < 0.18)
                k = std::max(k, 0.8 * (1.0 - (st.t - t) * span_t / run));
        }
        return std::clamp(k, 0.0, 1.0);
    };
    auto cloth = [&](double x, double y, double t, double crease) {
        Rgba c = rgb(0.6, 0.58, 0.52);
        c = scale(c, 0.95 + 0.06 * tiled(weave, x, y, n));
        c = scale(c, 1.0 - crease);
        double g = 0.5 + 0.5 * tiled(grime, x, y, n);
        c = mix(c, rgb(0.32, 0.28, 0.21), std::clamp(g * (0.25 + 0.55 * smoothstep(0.4, 0.0, t)), 0.0, 0.8));
        return c;
    };
    // The coat, hem (t 0) to shoulders (t 1), 1.2 m tall and 1.4 m round.
    const std::vector<Stain> coat_stains = {{0.23, 0.58, 0.05}, {0.3, 0.7, 0.035}, {0.19, 0.35, 0.04}, {0.33, 0.22, 0.03},
                                            {0.05, 0.5, 0.025}, {0.62, 0.4, 0.02}, {0.27, 0.84, 0.02}};
    fill_band(img, at::kCoat, [&](double u, double t, double x, double y) {
        double fold = std::sin(u * 2 * kPi * 11 + 3.0 * tiled(folds, x, y, n));
        Rgba c = cloth(x, y, t, (0.05 + 0.12 * (1 - t)) * std::max(0.0, fold));
        double f = du(u, 0.25);
        if (t > 0.6) {  // open above the waist: the dark waistcoat in a V between the lapels
            double w = 0.012 + 0.055 * (t - 0.6) / 0.4;
            if (f < w) c = scale(rgb(0.13, 0.11, 0.1), 0.9 + 0.1 * tiled(weave, x, y, n));
            else if (f < w + 0.006) c = scale(c, 0.72);
        } else if (f < 0.0025) {
            c = scale(c, 0.55);  // where the coat closes
        }
        for (double bt : {0.52, 0.42, 0.32})  // buttons
            if (std::hypot(du(u, 0.238) * 1.4, (t - bt) * 1.2 * 0.375) < 0.006) c = rgb(0.12, 0.1, 0.08);
        for (double pc : {0.14, 0.36})  // pocket flaps
            if (du(u, pc) < 0.055 && std::fabs(t - 0.47) < 0.006) c = scale(c, 0.6);
        if (du(u, 0.75) < 0.0018 || (du(u, 0.75) < 0.004 && t < 0.28)) c = scale(c, 0.62);  // the back seam and vent
        double b = stained(u, t, x, y, coat_stains, 1.2 / 1.4);
        c = mix(c, mix(dried, fresh, 0.3 + 0.3 * tiled(mottle, x, y, n)), b * 0.85);
        return c;
    });
    // The sleeves, cuff to shoulder (and the collar): creases at the elbow, the cuffs worn dark.
    const std::vector<Stain> sleeve_stains = {{0.27, 0.15, 0.05}, {0.2, 0.3, 0.03}, {0.7, 0.1, 0.03}};
    fill_band(img, at::kSleeve, [&](double u, double t, double x, double y) {
        double crease = 0.12 * std::max(0.0, std::sin(t * 2 * kPi * 7 + 4 * tiled(folds, x, y, n))) * smoothstep(0.25, 0.45, t) *
                        smoothstep(0.7, 0.5, t);
        Rgba c = cloth(x, y, 0.5, crease);
        if (t < 0.06) c = scale(c, 0.75);
        double b = stained(u, t, x, y, sleeve_stains, 0.65 / 0.42);
        return mix(c, mix(dried, fresh, 0.3 + 0.3 * tiled(mottle, x, y, n)), b * 0.8);
    });
    // Flesh: sallow and grey, blotched, veins showing faintly, a little dirt and dried blood.
    auto flesh = [&](double x, double y) {
        Rgba c = rgb(0.72, 0.6, 0.52);
        double m = tiled(mottle, x, y, n);
        c = mix(c, rgb(0.62, 0.47, 0.45), 0.5 + 0.4 * m);
        double vein = std::fabs(tiled(folds, x * 1.7, y * 1.7, n));
        if (vein < 0.025) c = mix(c, rgb(0.5, 0.48, 0.56), 0.2 * (1 - vein / 0.025));
        c = scale(c, 0.96 + 0.05 * tiled(fine, x, y, n));
        return c;
    };
    fill_band(img, at::kSkin, [&](double u, double t, double x, double y) {
        Rgba c = flesh(x, y);
        double spot = tiled(blood, x * 1.5, y * 1.5, n);
        if (spot > 0.55) c = mix(c, dried, std::min(1.0, (spot - 0.55) * 4) * 0.8);
        (void)u;
        (void)t;
        return c;
    });
    // The skull's face, round the head (t 0 the chin, 1 the crown): sunken eyes under heavy brows,
    // hollow cheeks, a stitched scar over the temple, a grey stubble the mask hides.
    fill_band(img, at::kFace, [&](double u, double t, double x, double y) {
        Rgba c = flesh(x, y);
        double front = du(u, 0.25);
        for (double eu : {0.164, 0.336}) {
            double d = std::hypot(du(u, eu) / 0.06, (t - 0.515) / 0.07);
            c = mix(c, rgb(0.22, 0.13, 0.13), 0.85 * smoothstep(1.0, 0.35, d));
            double brow = std::hypot(du(u, eu) / 0.07, (t - 0.6) / 0.018);
            c = mix(c, rgb(0.1, 0.08, 0.07), 0.8 * smoothstep(1.0, 0.5, brow));
        }
        for (double cu : {0.14, 0.36})  // hollow cheeks
            c = scale(c, 1.0 - 0.28 * smoothstep(1.0, 0.0, std::hypot(du(u, cu) / 0.06, (t - 0.4) / 0.08)));
        if (t > 0.63 && t < 0.75 && front < 0.09)  // lines on the brow
            c = scale(c, 1.0 - 0.12 * std::max(0.0, std::sin(t * 2 * kPi * 30)));
        if (t < 0.42 && front < 0.16 && hash01(int(x), int(y), 9) > 0.7) c = mix(c, rgb(0.4, 0.38, 0.38), 0.3);
        // The scar, from the right eye's corner up over the temple, with its stitches.
        double su = 0.1, st = 0.58, eu = 0.045, et = 0.78;
        double len = std::hypot(eu - su, et - st), along = ((u - su) * (eu - su) + (t - st) * (et - st)) / (len * len);
        double off = std::fabs((u - su) * (et - st) - (t - st) * (eu - su)) / len;
        if (along > 0 && along < 1) {
            if (off < 0.004) c = rgb(0.42, 0.16, 0.15);
            if (off < 0.014 && std::fabs(std::remainder(along * 9, 1.0)) < 0.1) c = rgb(0.12, 0.08, 0.07);
        }
        return c;
    });
    // Hair: dark greasy strands along the head, a few grey.
    fill_band(img, at::kHair, [&](double u, double t, double x, double y) {
        double s1 = tiled(strands, x, y, n, 1.0, 0.06), g = hash01(int(x), 0, 13);
        Rgba c = mix(rgb(0.05, 0.045, 0.04), rgb(0.2, 0.18, 0.15), std::clamp(0.35 + 0.6 * s1, 0.0, 1.0));
        if (g > 0.93) c = mix(c, rgb(0.5, 0.5, 0.48), 0.6);
        (void)u;
        (void)t;
        return c;
    });
    // Dark wool trousers, muddy at the bottom; old leather shoes, scuffed.
    fill_band(img, at::kTrousers, [&](double u, double t, double x, double y) {
        double fold = 0.08 * std::max(0.0, std::sin(u * 2 * kPi * 5 + 3 * tiled(folds, x, y, n)));
        Rgba c = scale(rgb(0.13, 0.13, 0.14), 0.93 + 0.1 * tiled(weave, x, y, n) - fold);
        return mix(c, rgb(0.2, 0.15, 0.1), 0.6 * smoothstep(0.25, 0.0, t) * (0.6 + 0.4 * tiled(grime, x, y, n)));
    });
    fill_band(img, at::kShoes, [&](double u, double t, double x, double y) {
        Rgba c = scale(rgb(0.09, 0.065, 0.05), 0.9 + 0.2 * tiled(grime, x, y, n));
        if (tiled(fine, x, y, n) > 0.55) c = mix(c, rgb(0.25, 0.2, 0.16), 0.5);
        (void)u;
        (void)t;
        return c;
    });
    return img;
}

// The demon's skin, in brightness only (the scenes tint it): cracked and charred, the cracks dark,
// the plates between them raised, and veins across them.
Image demon_atlas_picture() {
    const int n = demon_atlas::kSize;
    noise::module::Voronoi cells;
    cells.SetSeed(71);
    cells.SetFrequency(14.0 / n);
    cells.SetDisplacement(0);
    cells.EnableDistance(true);
    auto tone = perlin(72, 5.0 / n, 4), vein = perlin(73, 4.0 / n, 3), fine = perlin(74, 0.5, 2);
    return surface(n, [&](double x, double y) {
        double d = tiled(cells, x, y, n);  // the distance to the cell's centre, larger at its cracks
        double crack = smoothstep(0.55, 0.9, d);
        double k = 0.85 + 0.15 * tiled(tone, x, y, n);
        k *= 1.0 - 0.7 * crack;
        if (std::fabs(tiled(vein, x, y, n)) < 0.03) k *= 0.55;
        k *= 0.94 + 0.06 * tiled(fine, x, y, n);
        k = std::clamp(k, 0.08, 1.0);
        return rgb(k, k * 0.92, k * 0.9);
    });
}

}  // namespace

int make_textures(const std::filesystem::path& out) {
    std::filesystem::path dir = out / "textures";
    int count = 0;
    bool ok = true;
    auto put = [&](const std::string& name, const Image& img) {
        ok = write_if_changed(dir / (name + ".png"), png_bytes(img.w, img.h, img.bytes())) && ok;
        ++count;
    };
    put("surfaces/wood-planks", wood_planks());
    put("surfaces/wallpaper", wallpaper());
    put("surfaces/plaster", plaster());
    put("surfaces/floor-tiles", floor_tiles());
    put("surfaces/carpet", carpet());
    put("surfaces/grass", grass());
    put("surfaces/gravel", gravel());
    put("surfaces/asphalt", asphalt());
    put("surfaces/rusty-metal", rusty_metal());
    put("surfaces/bark", bark());
    put("surfaces/glass", glass());
    put("overlays/blood", blood_spatter());
    put("figures/doctor", doctor_atlas_picture());
    put("figures/demon", demon_atlas_picture());
    for (int k = 0; k < 8; ++k) put("overlays/rain-" + std::to_string(k), rain_frame(k, 8));
    put("overlays/water-stream", water_stream());
    for (int k : {1, 2, 10}) {
        put("lightmaps/day/lm" + std::to_string(k), light_map(k, true, false));
        put("lightmaps/day/lm" + std::to_string(k) + "_dir", light_map(k, true, true));
        put("lightmaps/night/lm" + std::to_string(k), light_map(k, false, false));
    }
    for (int k = 1; k <= 4; ++k) put("tips/tip-" + std::to_string(k), tip(k));
    for (const char* kind : {"candle", "water", "bandage", "axe", "hammer", "knife", "hose", "fuel-can", "horn", "key"})
        put(std::string("icons/") + kind, icon(kind));
    for (const char* kind : {"run", "jump", "crouch", "action", "drop", "pause", "candle", "inventory", "hint",
                             "arrow", "joystick-base", "joystick-knob"})
        put(std::string("hud/") + kind, hud_icon(kind));
    std::cout << "content: " << count << " pictures under " << dir.string() << "\n";
    return ok ? 0 : 1;
}

}  // namespace content
