// Shapes boxes cannot carry, as Wavefront OBJ: built from boxes, tubes and balls, with normals and
// texture coordinates in metres (a texture repeats once a metre). Parts that move on their own
// (car doors and wheels, the figures' head, arms and legs) are separate files with their pivot at
// the origin: a shoulder or hip joint, a hinge, an axle.
#include "common.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace content {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) {
    double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1.0 / l) : V3{0, 1, 0};
}

// Turns about X by `pitch` then about Y by `yaw` (radians).
struct Turn {
    double yaw = 0, pitch = 0, roll = 0;
    V3 operator()(V3 p) const {
        double cz = std::cos(roll), sz = std::sin(roll);
        p = {p.x * cz - p.y * sz, p.x * sz + p.y * cz, p.z};
        double cp = std::cos(pitch), sp = std::sin(pitch);
        p = {p.x, p.y * cp - p.z * sp, p.y * sp + p.z * cp};
        double cy = std::cos(yaw), sy = std::sin(yaw);
        return {p.x * cy + p.z * sy, p.y, -p.x * sy + p.z * cy};
    }
};

class Obj {
public:
    // The parts made after this take their texture coordinates from band `b` of a figure's picture
    // (u once round the part, `repeat` times; v along it) instead of metres.
    Obj& paint(Band b, double repeat = 1) {
        painted_ = true;
        band_ = b;
        repeat_ = repeat;
        return *this;
    }
    int triangles() const { return static_cast<int>(tris_.size()); }
    // A box of half sizes `h` at `c`, turned by `t`.
    Obj& box(V3 c, V3 h, Turn t = {}) {
        const std::array<V3, 6> n = {{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
        for (V3 f : n) {
            V3 u = std::fabs(f.y) > 0.5 ? V3{1, 0, 0} : V3{0, 1, 0};
            V3 v = cross(f, u);
            V3 hf{f.x * h.x, f.y * h.y, f.z * h.z};
            double hu = std::fabs(u.x * h.x + u.y * h.y + u.z * h.z), hv = std::fabs(v.x * h.x + v.y * h.y + v.z * h.z);
            V3 uu = u * hu, vv = v * hv;
            quad(c + t(hf - uu - vv), c + t(hf + uu - vv), c + t(hf + uu + vv), c + t(hf - uu + vv), t(f), 2 * hu, 2 * hv);
        }
        return *this;
    }
    // A tube along the local Y axis from y0 to y1 with radii r0 and r1, capped, at `c` turned by `t`.
    Obj& tube(V3 c, double y0, double y1, double r0, double r1, int sides = 16, Turn t = {}) {
        double slope = (r0 - r1) / (y1 - y0);
        for (int i = 0; i < sides; ++i) {
            double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
            auto at = [&](double a, double r, double y) { return c + t({r * std::cos(a), y, r * std::sin(a)}); };
            auto nrm = [&](double a) { return t(unit({std::cos(a), slope, std::sin(a)})); };
            int b = static_cast<int>(pos_.size());
            double circ = 2 * kPi * std::max(r0, r1);
            double f0 = double(i) / sides, f1 = double(i + 1) / sides;
            add(at(a0, r0, y0), nrm(a0), {circ * i / sides, 0}, {f0, 0});
            add(at(a1, r0, y0), nrm(a1), {circ * (i + 1) / sides, 0}, {f1, 0});
            add(at(a1, r1, y1), nrm(a1), {circ * (i + 1) / sides, y1 - y0}, {f1, 1});
            add(at(a0, r1, y1), nrm(a0), {circ * i / sides, y1 - y0}, {f0, 1});
            face(b, b + 1, b + 2, b + 3);
            for (int end = 0; end < 2; ++end) {
                double y = end ? y1 : y0, r = end ? r1 : r0;
                if (r <= 0) continue;
                V3 n = t({0, end ? 1.0 : -1.0, 0});
                int k = static_cast<int>(pos_.size());
                add(c + t({0, y, 0}), n, {0, 0}, {(f0 + f1) * 0.5, double(end)});
                add(at(a0, r, y), n, {r * std::cos(a0), r * std::sin(a0)}, {f0, double(end)});
                add(at(a1, r, y), n, {r * std::cos(a1), r * std::sin(a1)}, {f1, double(end)});
                tris_.push_back({k, k + 1, k + 2});
            }
        }
        return *this;
    }
    // An ellipsoid of radii `r` at `c`.
    Obj& ball(V3 c, V3 r, int slices = 16, int stacks = 10) {
        int base = static_cast<int>(pos_.size());
        for (int s = 0; s <= stacks; ++s) {
            double phi = kPi * (double(s) / stacks - 0.5);
            for (int i = 0; i <= slices; ++i) {
                double a = 2 * kPi * i / slices;
                V3 d{std::cos(phi) * std::cos(a), std::sin(phi), std::cos(phi) * std::sin(a)};
                add(c + V3{d.x * r.x, d.y * r.y, d.z * r.z}, unit({d.x / r.x, d.y / r.y, d.z / r.z}),
                    {double(i) / slices, double(s) / stacks}, {double(i) / slices, double(s) / stacks});
            }
        }
        for (int s = 0; s < stacks; ++s)
            for (int i = 0; i < slices; ++i) {
                int a = base + s * (slices + 1) + i, b = a + slices + 1;
                face(a, b, b + 1, a + 1);
            }
        return *this;
    }

    // Elliptical rings (y, half width, half depth, forward offset) joined into a skin around the
    // local Y axis: coats, bodies, limbs that swell and narrow. The first and last ring are capped
    // unless their radius is zero or `open_ends` says so (a coat's hem).
    struct Ring {
        double y, rx, rz, dz = 0;
    };
    Obj& loft(V3 c, const std::vector<Ring>& rings, int sides = 16, Turn t = {}, bool open_bottom = false) {
        auto at = [&](const Ring& r, double a) { return c + t({r.rx * std::cos(a), r.y, r.dz + r.rz * std::sin(a)}); };
        double len = 0, total = 0;
        for (std::size_t k = 0; k + 1 < rings.size(); ++k) total += std::fabs(rings[k + 1].y - rings[k].y);
        total = std::max(total, 1e-6);
        for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
            const Ring &r0 = rings[k], &r1 = rings[k + 1];
            for (int i = 0; i < sides; ++i) {
                double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
                // Normals from the ring's ellipse and the slope between the rings.
                auto nrm = [&](double a) {
                    double dr = ((r0.rx + r0.rz) - (r1.rx + r1.rz)) * 0.5 / std::max(1e-6, std::fabs(r1.y - r0.y));
                    V3 n{std::cos(a) / std::max(r0.rx, 1e-3), 0, std::sin(a) / std::max(r0.rz, 1e-3)};
                    n = unit(n);
                    return t(unit({n.x, dr * (r1.y > r0.y ? 1.0 : -1.0), n.z}));
                };
                double seg = std::fabs(r1.y - r0.y), u0 = 2 * kPi * 0.25 * (r0.rx + r0.rz);
                int b = static_cast<int>(pos_.size());
                double f0 = double(i) / sides, f1 = double(i + 1) / sides, g0 = len / total, g1 = (len + seg) / total;
                add(at(r0, a0), nrm(a0), {u0 * i / sides, len}, {f0, g0});
                add(at(r0, a1), nrm(a1), {u0 * (i + 1) / sides, len}, {f1, g0});
                add(at(r1, a1), nrm(a1), {u0 * (i + 1) / sides, len + seg}, {f1, g1});
                add(at(r1, a0), nrm(a0), {u0 * i / sides, len + seg}, {f0, g1});
                if (r1.y > r0.y)
                    face(b, b + 3, b + 2, b + 1);
                else
                    face(b, b + 1, b + 2, b + 3);
            }
            len += std::fabs(r1.y - r0.y);
        }
        for (int end = 0; end < 2; ++end) {
            const Ring& r = end ? rings.back() : rings.front();
            if (r.rx <= 0 || (!end && open_bottom)) continue;
            bool up = (end ? rings.back().y > rings.front().y : rings.front().y > rings.back().y);
            V3 n = t({0, up ? 1.0 : -1.0, 0});
            for (int i = 0; i < sides; ++i) {
                double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
                int k = static_cast<int>(pos_.size());
                double f0 = double(i) / sides, f1 = double(i + 1) / sides;
                add(c + t({0, r.y, r.dz}), n, {0, 0}, {(f0 + f1) * 0.5, double(end)});
                add(at(r, a0), n, {r.rx * std::cos(a0), r.rz * std::sin(a0)}, {f0, double(end)});
                add(at(r, a1), n, {r.rx * std::cos(a1), r.rz * std::sin(a1)}, {f1, double(end)});
                if (up)
                    tris_.push_back({k, k + 2, k + 1});
                else
                    tris_.push_back({k, k + 1, k + 2});
            }
        }
        return *this;
    }
    // A curved patch p(u, v), u and v from 0 to 1 on an `nu` x `nv` grid; its front is the side
    // dp/du x dp/dv points to. Masks and shells that no ring or ball describes.
    Obj& sheet(const std::function<V3(double, double)>& p, int nu, int nv) {
        int base = static_cast<int>(pos_.size());
        const double e = 1e-4;
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= nu; ++i) {
                double u = double(i) / nu, v = double(j) / nv;
                V3 du = p(std::min(u + e, 1.0), v) - p(std::max(u - e, 0.0), v);
                V3 dv = p(u, std::min(v + e, 1.0)) - p(u, std::max(v - e, 0.0));
                add(p(u, v), unit(cross(du, dv)), {u, v}, {u, v});
            }
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                int a = base + j * (nu + 1) + i;
                face(a, a + 1, a + nu + 2, a + nu + 1);
            }
        return *this;
    }
    // A box of cross-section `w` x `d` from `a` to `b`: struts, pillars, rails at any slant.
    Obj& strut(V3 a, V3 b, double w, double d) {
        V3 axis = b - a;
        double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        V3 dir = unit(axis);
        // Yaw and pitch that carry local +Y onto `dir`.
        double pitch = std::acos(std::clamp(dir.y, -1.0, 1.0));
        double yaw = std::atan2(dir.x, dir.z);
        return box((a + b) * 0.5, {w * 0.5, len * 0.5, d * 0.5}, {yaw, pitch, 0});
    }

    std::string text(const std::string& what) const {
        std::string s = "# " + what + " (generated by tools/content)\n";
        char buf[128];
        for (const V3& p : pos_) {
            std::snprintf(buf, sizeof buf, "v %.4f %.4f %.4f\n", p.x, p.y, p.z);
            s += buf;
        }
        for (const auto& t : uv_) {
            std::snprintf(buf, sizeof buf, "vt %.4f %.4f\n", t[0], t[1]);
            s += buf;
        }
        for (const V3& n : nrm_) {
            std::snprintf(buf, sizeof buf, "vn %.4f %.4f %.4f\n", n.x, n.y, n.z);
            s += buf;
        }
        for (const auto& f : tris_) {
            s += "f";
            for (int k : f) {
                std::snprintf(buf, sizeof buf, " %d/%d/%d", k + 1, k + 1, k + 1);
                s += buf;
            }
            s += "\n";
        }
        return s;
    }

private:
    // `uv` in metres; `at` the place on the part, once round and along it, 0 to 1, for a band.
    void add(V3 p, V3 n, std::array<double, 2> uv, std::array<double, 2> at) {
        pos_.push_back(p);
        nrm_.push_back(n);
        if (painted_) {
            // A texel or two short of the band's edges, so its neighbours do not bleed in.
            double m = std::min(0.004, (band_.v1 - band_.v0) * 0.1);
            uv = {at[0] * repeat_, band_.v0 + m + (band_.v1 - band_.v0 - 2 * m) * std::clamp(at[1], 0.0, 1.0)};
        }
        uv_.push_back(uv);
    }
    void face(int a, int b, int c, int d) {
        tris_.push_back({a, b, c});
        tris_.push_back({a, c, d});
    }
    void quad(V3 a, V3 b, V3 c, V3 d, V3 n, double su, double sv) {
        int k = static_cast<int>(pos_.size());
        add(a, n, {0, 0}, {0, 0});
        add(b, n, {su, 0}, {1, 0});
        add(c, n, {su, sv}, {1, 1});
        add(d, n, {0, sv}, {0, 1});
        face(k, k + 1, k + 2, k + 3);
    }
    bool painted_ = false;
    Band band_{0, 1};
    double repeat_ = 1;
    std::vector<V3> pos_, nrm_;
    std::vector<std::array<double, 2>> uv_;
    std::vector<std::array<int, 3>> tris_;
};

// A figure's parts, each with its pivot at its joint: the body at its middle (the Doctor) or its hips
// (the demon), the head at its middle, the arms at the shoulder and the legs at the hip, hanging
// down -Y. The scenes put the joints at
//   Doctor: body (0, 1.1, 0), head (0, 1.66, 0), shoulders (+-0.32, 1.45, 0), hips (+-0.13, 0.75, 0);
//   demon:  body (0, 1.05, 0), head (0, 1.92, 0.22), shoulders (+-0.27, 1.7, 0.1), hips (+-0.13, 1.05, 0)
// so that the limbs meet the body and the feet the floor.
using Ring = Obj::Ring;

// A tapered rod from `a` to `b`: fingers, strands of hair, claws.
void rod(Obj& o, V3 a, V3 b, double ra, double rb, int sides = 6) {
    V3 d = b - a;
    double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    V3 dir = unit(d);
    o.tube(a, 0, len, ra, rb, sides, {std::atan2(dir.x, dir.z), std::acos(std::clamp(dir.y, -1.0, 1.0)), 0});
}
// A finger through its knuckles, each bone a rod a little thinner than the last.
void finger(Obj& o, std::initializer_list<V3> joints, double r) {
    const V3* prev = nullptr;
    for (const V3& j : joints) {
        if (prev) {
            rod(o, *prev, j, r, r * 0.88);
            r *= 0.88;
        }
        prev = &j;
    }
}

void doctor(const std::function<void(const std::string&, const Obj&)>& put) {
    namespace at = doctor_atlas;
    // A long coat from the shoulders to the calves, narrow at the waist: a tall thin man. Its top
    // reaches the sleeves' heads, so an arm turns inside the shoulder and no joint shows.
    Obj torso;
    torso.paint(at::kCoat)
        .loft({0, 0, 0}, {{-0.8, 0.25, 0.2, 0}, {-0.62, 0.225, 0.175, 0}, {-0.4, 0.2, 0.15, 0}, {-0.22, 0.18, 0.13, 0},
                          {-0.08, 0.17, 0.12, 0.005}, {0.08, 0.185, 0.125, 0.01}, {0.2, 0.21, 0.13, 0.005},
                          {0.25, 0.235, 0.128, 0}, {0.29, 0.258, 0.124, -0.005}, {0.32, 0.27, 0.118, -0.008},
                          {0.343, 0.272, 0.11, -0.01}, {0.362, 0.26, 0.103, -0.01}, {0.378, 0.237, 0.097, -0.01},
                          {0.392, 0.205, 0.091, -0.01}, {0.404, 0.165, 0.084, -0.008}, {0.414, 0.118, 0.076, -0.005}},
              24, {}, true);
    // The collar turned up, higher at the back.
    torso.paint(at::kSleeve).loft({0, 0.39, -0.02}, {{-0.03, 0.1, 0.085, 0}, {0.04, 0.098, 0.085, -0.005}, {0.085, 0.112, 0.1, -0.015}},
                                  20, {0, 0.55, 0}, true);
    torso.paint(at::kSkin).tube({0, 0.36, -0.005}, 0, 0.21, 0.056, 0.05, 12, {0, 0.2, 0});  // the neck, craned forward
    put("doctor/torso", torso);

    // A long gaunt head: the skull carries the face's picture (sunken eyes, brows, hollow cheeks);
    // jaw, brow, nose and ears are plain skin. The scenes put a mask and eyes on it.
    Obj head;
    head.paint(at::kFace).ball({0, 0.025, -0.005}, {0.088, 0.118, 0.105}, 20, 12);
    head.paint(at::kSkin).ball({0, -0.06, 0.035}, {0.066, 0.058, 0.078}, 14, 8);  // the long jaw
    head.ball({0, 0.055, 0.068}, {0.076, 0.022, 0.04}, 12, 6);                     // the brow
    head.tube({0, 0.05, 0.09}, -0.06, 0, 0.017, 0.009, 8, {0, -0.35, 0});          // the nose
    for (double s : {-1.0, 1.0}) head.ball({s * 0.088, 0.0, -0.012}, {0.017, 0.034, 0.024}, 8, 6);
    put("doctor/head", head);
    // Lank hair over a receding crown, hanging in strands to the collar: the head reads from behind.
    Obj hair;
    hair.paint(at::kHair).ball({0, 0.045, -0.022}, {0.095, 0.1, 0.104}, 18, 10);
    Rng r(seed_of("doctor-hair"));
    for (int k = 0; k < 13; ++k) {
        double a = kPi * (0.95 + 1.1 * k / 12.0);  // round the back, ear to ear
        double len = r.range(0.07, 0.13) * (0.6 + 0.4 * std::fabs(std::sin(a)));
        V3 root{0.092 * std::cos(a), -0.005 + r.range(-0.01, 0.01), -0.022 + 0.1 * std::sin(a)};
        V3 tip = root + V3{0.012 * std::cos(a), -len, 0.015 * std::sin(a) + r.range(-0.01, 0.005)};
        rod(hair, root, tip, 0.014, 0.003, 5);
    }
    put("doctor/hair", hair);

    // A cloth mask over nose, mouth and chin, curved round the jaw to the cheeks, pleated, tucked
    // under the chin and lifted by the nose; tied behind the ears. Both faces, so its edge reads
    // from the side.
    Obj mask;
    auto cloth = [](double inset) {
        return [inset](double u, double v) {
            double a = (u - 0.5) * 2.5;  // about 72 degrees either way from the front
            double y = -0.12 + 0.13 * v;
            double rz = 0.12 + 0.006 * std::sin(kPi * v) - 0.026 * std::pow(1 - v, 3) + 0.0025 * std::cos(2 * kPi * 3 * v) +
                        0.014 * std::exp(-a * a / 0.12) * std::clamp((v - 0.45) * 2, 0.0, 1.0);
            double rx = 0.081 + 0.004 * std::sin(kPi * v);
            return V3{(rx - inset) * std::sin(a), y, -0.002 + (rz - inset) * std::cos(a)};
        };
    };
    auto outer = cloth(0), inner = cloth(0.003);
    mask.sheet(outer, 16, 8).sheet([&](double u, double v) { return inner(1 - u, v); }, 16, 8);
    for (double s : {-1.0, 1.0}) {
        V3 top = outer(s > 0 ? 1.0 : 0.0, 0.92), low = outer(s > 0 ? 1.0 : 0.0, 0.15);
        rod(mask, top, {s * 0.093, 0.025, -0.035}, 0.003, 0.003, 4);
        rod(mask, low, {s * 0.09, -0.015, -0.04}, 0.003, 0.003, 4);
    }
    put("doctor/mask", mask);

    // Sleeves to the wrist, the forearm bent a little forward; their heads round over the joint.
    // Bare hands with long fingers: the right closed round its knife, the left a hooked claw.
    for (int side = 0; side < 2; ++side) {
        double s = side ? 1.0 : -1.0;  // outward along X
        Obj arm;
        arm.paint(at::kSleeve)
            .loft({0, 0, 0}, {{-0.63, 0.06, 0.063, 0.045}, {-0.6, 0.057, 0.06, 0.042}, {-0.46, 0.049, 0.053, 0.03},
                              {-0.34, 0.054, 0.057, 0.012}, {-0.22, 0.058, 0.062, 0}, {-0.1, 0.064, 0.068, 0},
                              {-0.055, 0.066, 0.07, 0}, {-0.03, 0.063, 0.067, 0}, {-0.012, 0.054, 0.058, 0},
                              {0.0, 0.038, 0.041, 0}, {0.006, 0, 0, 0}},
                  14, {}, true);
        arm.paint(at::kSkin).ball({s * 0.006, -0.672, 0.055}, {0.021, 0.052, 0.042}, 12, 8);  // the hand's back and palm
        if (side) {
            // Round the knife's grip, which runs forward at (0, -0.72).
            for (int f = 0; f < 4; ++f) {
                double z = 0.088 - 0.018 * f, k = f == 3 ? 0.85 : 1.0;
                finger(arm, {{s * 0.02, -0.7, z}, {s * 0.026 * k, -0.735, z}, {s * 0.006, -0.752, z}, {-s * 0.02 * k, -0.742, z}},
                       0.0098);
            }
            finger(arm, {{-s * 0.012, -0.66, 0.075}, {-s * 0.02, -0.692, 0.1}, {-s * 0.006, -0.698, 0.122}}, 0.01);
        } else {
            for (int f = 0; f < 4; ++f) {
                double z = 0.078 - 0.017 * f, k = (f == 1 ? 1.08 : f == 3 ? 0.8 : 1.0);
                finger(arm, {{0, -0.712, z}, {-s * 0.004, -0.712 - 0.05 * k, z + 0.004}, {-s * 0.016, -0.712 - 0.09 * k, z + 0.006},
                             {-s * 0.03, -0.712 - 0.115 * k, z + 0.006}},
                       0.0095);
            }
            finger(arm, {{-s * 0.01, -0.66, 0.085}, {-s * 0.022, -0.695, 0.104}, {-s * 0.03, -0.726, 0.1}}, 0.0105);
        }
        put(side ? "doctor/arm-r" : "doctor/arm-l", arm);
    }

    // Trousers into the coat and old pointed shoes.
    Obj leg;
    leg.paint(at::kTrousers)
        .loft({0, 0, 0}, {{-0.7, 0.052, 0.056, 0}, {-0.62, 0.05, 0.054, 0}, {-0.4, 0.06, 0.065, 0.01}, {-0.2, 0.07, 0.075, 0},
                          {0, 0.08, 0.08, 0}},
              12);
    leg.paint(at::kShoes).ball({0, -0.713, 0.045}, {0.045, 0.038, 0.125}, 12, 6);
    leg.box({0, -0.744, 0.04}, {0.046, 0.006, 0.128});  // the sole
    put("doctor/leg", leg);
}

void demon(const std::function<void(const std::string&, const Obj&)>& put) {
    namespace at = demon_atlas;
    Obj torso;  // a starved body bent forward: pelvis, waist, ribs, shoulder blades, a spine down the back
    torso.paint(at::kBody, 2).loft({0, 0, 0}, {{-0.02, 0.12, 0.09, 0}, {0.12, 0.09, 0.07, 0.01}, {0.3, 0.13, 0.085, 0.04}, {0.45, 0.19, 0.11, 0.08},
                           {0.58, 0.23, 0.11, 0.11}, {0.67, 0.25, 0.09, 0.13}, {0.72, 0.08, 0.06, 0.15}},
               16);
    torso.ball({0, 0.0, 0}, {0.15, 0.08, 0.1}, 12, 8);
    for (double s : {-1.0, 1.0}) {
        torso.ball({s * 0.24, 0.66, 0.1}, {0.07, 0.06, 0.07}, 10, 6);              // bony shoulders
        torso.ball({s * 0.1, 0.56, 0.0}, {0.07, 0.09, 0.03}, 8, 6);                // shoulder blades
    }
    torso.strut({0, 0.7, 0.14}, {0, 0.88, 0.2}, 0.07, 0.07);  // the neck, thrust forward
    for (int k = 0; k < 8; ++k) {
        double y = 0.06 + k * 0.085, back = 0.0 + 0.2 * y * y;
        torso.ball({0, y, -0.09 + back}, {0.018, 0.022, 0.022}, 6, 4);  // the spine
    }
    for (int k = 0; k < 4; ++k)  // the ribs, curving down from the spine round to the breastbone
        for (double s : {-1.0, 1.0}) {
            double y = 0.36 + k * 0.07, z = 0.04 + 0.02 * k, w = 0.18 - std::abs(k - 1.5) * 0.015;
            finger(torso, {{s * 0.05, y + 0.02, z - 0.09}, {s * w, y, z}, {s * 0.06, y - 0.05, z + 0.1}}, 0.014);
        }
    put("demon/torso", torso);
    Obj head;  // a long skull, a jaw thrust out, horns sweeping back
    head.paint(at::kHead).ball({0, 0.02, 0}, {0.085, 0.13, 0.11});
    head.ball({0, -0.08, 0.06}, {0.06, 0.055, 0.07}, 12, 8);
    for (double s : {-1.0, 1.0}) {
        head.tube({s * 0.06, 0.1, -0.01}, 0, 0.14, 0.028, 0.012, 8, {0, 0.6, -s * 0.45});
        head.tube({s * 0.06, 0.1, -0.01}, 0.13, 0.24, 0.012, 0.0, 8, {0, 1.2, -s * 0.3});
    }
    put("demon/head", head);
    Obj arm;  // arms to below the knees, claws at the end
    arm.paint(at::kLimb).loft({0, 0, 0}, {{-0.9, 0.028, 0.03}, {-0.5, 0.04, 0.04}, {-0.46, 0.045, 0.045}, {0, 0.055, 0.055}}, 10);
    arm.ball({0, -0.95, 0.0}, {0.035, 0.06, 0.02}, 8, 6);
    for (int f = 0; f < 4; ++f) arm.tube({-0.024 + f * 0.016, -0.99, 0.01}, -0.17, 0, 0.0, 0.01, 6, {0, -0.25, 0});
    put("demon/arm", arm);
    Obj leg;
    leg.paint(at::kLimb).loft({0, 0, 0}, {{-0.98, 0.035, 0.04}, {-0.54, 0.045, 0.05}, {-0.5, 0.05, 0.055}, {0, 0.075, 0.075}}, 10);
    leg.box({0, -1.02, 0.08}, {0.04, 0.03, 0.14});
    for (int f = -1; f <= 1; ++f) leg.tube({f * 0.025, -1.03, 0.22}, 0, 0.07, 0.012, 0.0, 6, {0, kPi / 2, 0});
    put("demon/leg", leg);
}

// The player's own arms, hanging from the shoulders a little forward, the hands below the chest:
// origin at the camera. They come into the view only when the player looks well down.
void player_arms(const std::function<void(const std::string&, const Obj&)>& put) {
    Obj arms;
    for (double s : {-1.0, 1.0}) {
        Turn hang{s * 0.15, 2.55, 0};  // the sleeve's +Y carried forward and down
        V3 shoulder{s * 0.2, -0.26, -0.12};
        arms.loft(shoulder, {{0, 0.055, 0.055}, {0.28, 0.045, 0.045}, {0.3, 0.048, 0.048}, {0.5, 0.04, 0.04}}, 10, hang);
        arms.ball(shoulder + hang({0, 0.58, 0}), {0.045, 0.065, 0.025}, 8, 6);
    }
    put("player/arms", arms);
    Obj hand;  // the right hand closed round the candle: origin at the candle's axis, fingers in front
    hand.ball({0.012, 0, -0.022}, {0.038, 0.04, 0.028}, 10, 8);  // the back of the hand
    for (int f = 0; f < 4; ++f)
        hand.tube({0, 0.018 - f * 0.014, 0}, -0.007, 0.007, 0.026, 0.026, 12, {0, 0.4, 0});  // fingers curled round
    hand.tube({-0.02, 0.022, 0.0}, 0, 0.035, 0.009, 0.008, 8, {0, 0, 0.9});  // the thumb
    put("player/hand", hand);
}

}  // namespace

int make_meshes(const std::filesystem::path& out) {
    std::filesystem::path dir = out / "meshes";
    int count = 0;
    bool ok = true;
    std::set<std::filesystem::path> made;
    auto put = [&](const std::string& name, const Obj& o) {
        std::filesystem::path file = dir / (name + ".obj");
        ok = write_if_changed(file, o.text(name)) && ok;
        made.insert(file.lexically_normal());
        ++count;
    };

    // ---- the car: 4.2 m long, origin on the ground at its middle, nose towards +Z ----
    // The shell leaves the door openings and the windows open: doors, glass, the inside and the
    // lamps are their own meshes, each drawn in its own material.
    {
        Obj body;
        body.box({0, 0.3, 0}, {0.83, 0.05, 2.05});                          // the floor pan
        for (double s : {-1.0, 1.0}) {
            body.box({s * 0.82, 0.68, 1.25}, {0.03, 0.2, 0.85});             // front wings, over the wheel
            body.box({s * 0.82, 0.38, 1.95}, {0.03, 0.1, 0.15});
            body.box({s * 0.82, 0.38, 0.6}, {0.03, 0.1, 0.2});
            body.box({s * 0.82, 0.7, -1.4}, {0.03, 0.22, 0.7});             // rear quarters
            body.box({s * 0.82, 0.38, -0.88}, {0.03, 0.1, 0.16});
            body.box({s * 0.82, 0.38, -1.95}, {0.03, 0.1, 0.15});
            body.box({s * 0.82, 0.3, -0.15}, {0.03, 0.05, 0.55});           // sills under the doors
            body.strut({s * 0.8, 0.9, 0.86}, {s * 0.76, 1.33, 0.22}, 0.06, 0.07);   // windscreen pillars
            body.strut({s * 0.81, 0.92, -0.72}, {s * 0.77, 1.33, -0.72}, 0.06, 0.08);  // centre pillars
            body.strut({s * 0.81, 0.93, -1.45}, {s * 0.77, 1.33, -1.1}, 0.06, 0.12);   // rear pillars
            body.box({s * 0.78, 1.32, -0.45}, {0.03, 0.025, 0.68});         // roof rails
            body.box({s * 0.6, 0.66, 2.0}, {0.16, 0.08, 0.1});               // headlamp housings
        }
        body.box({0, 1.345, -0.44}, {0.78, 0.02, 0.68});                   // the roof
        body.box({0, 0.88, 0.64}, {0.8, 0.03, 0.24});                      // the scuttle below the windscreen
        body.box({0, 0.6, 0.86}, {0.8, 0.28, 0.02});                       // the bulkhead
        body.box({0, 0.55, 2.07}, {0.8, 0.25, 0.03});                      // the nose
        body.box({0, 0.6, -2.07}, {0.8, 0.3, 0.03});                       // the tail
        body.box({0, 0.9, -1.75}, {0.8, 0.02, 0.32});                      // the boot lid
        body.box({0, 0.45, 2.12}, {0.82, 0.09, 0.05});                     // bumpers
        body.box({0, 0.45, -2.12}, {0.82, 0.09, 0.05});
        body.box({0, 0.55, 1.45}, {0.3, 0.18, 0.3});                       // the engine under the bonnet
        body.box({0, 0.78, 1.3}, {0.2, 0.04, 0.2});                        // its air box
        put("car/body", body);
        Obj inside;  // seats, dashboard, wheel and the glovebox standing open
        for (double s : {-1.0, 1.0}) {
            inside.box({s * 0.4, 0.45, -0.25}, {0.24, 0.1, 0.26});           // front seats
            inside.box({s * 0.4, 0.85, -0.52}, {0.23, 0.32, 0.06}, {0, 0.18, 0});
            inside.box({s * 0.4, 1.22, -0.58}, {0.12, 0.07, 0.05});          // headrests
        }
        inside.box({0, 0.45, -1.2}, {0.72, 0.1, 0.25});                    // the back seat
        inside.box({0, 0.8, -1.45}, {0.72, 0.3, 0.06}, {0, 0.2, 0});
        inside.box({0, 0.8, 0.72}, {0.78, 0.12, 0.14});                    // the dashboard
        inside.box({0, 0.6, 0.62}, {0.16, 0.2, 0.18});                     // the console
        inside.tube({-0.4, 0.92, 0.5}, -0.015, 0.015, 0.17, 0.17, 20, {0, -0.45, 0});  // the wheel's rim
        inside.strut({-0.4, 0.92, 0.5}, {-0.4, 0.84, 0.68}, 0.04, 0.04);  // its column
        inside.box({0.42, 0.64, 0.62}, {0.2, 0.015, 0.1}, {0, 0.5, 0});    // the glovebox's lid, fallen open
        put("car/inside", inside);
        Obj glass;  // windscreen and rear window; the side windows are wound down
        glass.box({0, 1.1, 0.54}, {0.76, 0.01, 0.36}, {0, -0.95, 0});
        glass.box({0, 1.13, -1.3}, {0.76, 0.01, 0.24}, {0, 0.85, 0});
        put("car/glass", glass);
        Obj lamps;  // drawn glowing: white at the front, red at the back
        for (double s : {-1.0, 1.0}) lamps.tube({s * 0.6, 0.66, 2.1}, -0.01, 0.01, 0.075, 0.075, 16, {0, kPi / 2, 0});
        put("car/headlamps", lamps);
        Obj tail;
        for (double s : {-1.0, 1.0}) tail.box({s * 0.62, 0.72, -2.1}, {0.14, 0.05, 0.01});
        put("car/taillamps", tail);
        Obj wheel;  // axle along X
        wheel.tube({0, 0, 0}, -0.11, 0.11, 0.33, 0.33, 20, {0, 0, kPi / 2});
        wheel.tube({0, 0, 0}, -0.12, 0.12, 0.18, 0.18, 12, {0, 0, kPi / 2});
        put("car/wheel", wheel);
        for (int side = 0; side < 2; ++side) {  // hinged at the front edge; a frame round the open window
            double s = side ? 1.0 : -1.0;
            Obj door;
            door.box({0, 0.62, -0.55}, {0.035, 0.32, 0.55});                    // the panel
            door.box({-s * 0.03, 0.62, -0.55}, {0.01, 0.26, 0.47});             // its trim inside
            door.box({0, 1.31, -0.7}, {0.025, 0.02, 0.4});                      // the window's top rail
            door.strut({0, 0.93, -1.07}, {0, 1.32, -1.07}, 0.04, 0.05);          // its back post
            door.strut({0, 0.93, -0.02}, {0, 1.32, -0.35}, 0.04, 0.05);          // and front post
            door.box({s * 0.05, 0.8, -0.95}, {0.015, 0.02, 0.08});              // the handle
            door.box({s * 0.08, 1.0, 0.05}, {0.04, 0.04, 0.06});                // the mirror
            put(side ? "car/door-right" : "car/door-left", door);
        }
        Obj bonnet;  // hinged at its back edge
        bonnet.box({0, 0, 0.55}, {0.82, 0.025, 0.55});
        bonnet.box({0, 0.03, 0.55}, {0.05, 0.01, 0.5});  // its crease
        put("car/bonnet", bonnet);
    }
    // ---- the van: 4.8 m long, origin on the ground at its middle, nose towards +Z ----
    {
        Obj van;
        van.box({0, 1.25, -0.45}, {0.95, 0.85, 1.95});                      // the load box
        van.box({0, 0.75, 1.85}, {0.93, 0.35, 0.55});                       // the engine's nose
        van.box({0, 0.45, 0}, {0.9, 0.08, 2.35});                           // the chassis
        for (double s : {-1.0, 1.0}) {
            van.strut({s * 0.9, 1.1, 2.3}, {s * 0.88, 2.05, 1.55}, 0.07, 0.08);  // windscreen pillars
            van.box({s * 0.93, 0.85, 1.1}, {0.03, 0.4, 0.45});                 // cab doors' lower half
            van.box({s * 0.93, 2.0, 1.1}, {0.03, 0.05, 0.45});
            van.box({s * 0.6, 0.8, 2.41}, {0.15, 0.07, 0.02});                 // lamps' rims
        }
        van.box({0, 2.08, 1.05}, {0.93, 0.03, 0.55});                       // the cab roof
        van.box({0, 0.45, 2.42}, {0.95, 0.1, 0.05});                        // bumpers
        van.box({0, 0.45, -2.42}, {0.95, 0.1, 0.05});
        van.box({0, 1.25, -2.41}, {0.015, 0.8, 0.01});                      // the rear doors' seam
        for (double z : {1.5, -1.5})
            for (double s : {-1.0, 1.0}) van.tube({s * 0.88, 0.36, z}, -0.08, 0.08, 0.42, 0.42, 16, {0, 0, kPi / 2});
        put("car/van", van);
        Obj vglass;
        vglass.box({0, 1.55, 1.95}, {0.86, 0.01, 0.42}, {0, -0.9, 0});
        for (double s : {-1.0, 1.0}) vglass.box({s * 0.93, 1.55, 1.1}, {0.01, 0.38, 0.42});
        put("car/van-glass", vglass);
        Obj vlamps;
        for (double s : {-1.0, 1.0}) vlamps.box({s * 0.6, 0.8, 2.43}, {0.12, 0.05, 0.01});
        put("car/van-headlamps", vlamps);
    }
    // ---- the wreck: the car crumpled into a tree, its windscreen gone, a wheel off ----
    {
        Obj wreck;
        wreck.box({0, 0.32, -0.1}, {0.83, 0.05, 1.9}, {0.03, 0.02, 0.04});
        for (double s : {-1.0, 1.0}) {
            wreck.box({s * 0.82, 0.64, 1.05}, {0.03, 0.2, 0.7}, {s * 0.12, 0, 0});
            wreck.box({s * 0.82, 0.7, -1.35}, {0.03, 0.22, 0.7});
            wreck.box({s * 0.83, 0.62, -0.15}, {0.035, 0.32, 0.55});          // its doors, shut
            wreck.strut({s * 0.8, 0.92, 0.62}, {s * 0.75, 1.28, 0.12}, 0.06, 0.07);
            wreck.strut({s * 0.81, 0.93, -0.72}, {s * 0.77, 1.3, -0.72}, 0.06, 0.08);
            wreck.strut({s * 0.81, 0.93, -1.45}, {s * 0.77, 1.3, -1.1}, 0.06, 0.12);
        }
        wreck.box({0, 1.31, -0.44}, {0.78, 0.02, 0.66}, {0, 0.05, 0.04});   // the roof, dented
        wreck.box({0, 0.93, 1.2}, {0.8, 0.03, 0.5}, {0, -0.45, 0.1});       // the bonnet buckled up
        wreck.box({0, 0.62, 1.72}, {0.7, 0.22, 0.03}, {0.3, 0.2, 0});       // the nose folded in
        wreck.box({0, 0.6, -2.05}, {0.8, 0.3, 0.03});
        wreck.box({0, 0.45, -2.1}, {0.82, 0.09, 0.05});
        for (double s : {-1.0, 1.0}) {
            wreck.box({s * 0.4, 0.45, -0.25}, {0.24, 0.1, 0.26});
            wreck.box({s * 0.4, 0.85, -0.52}, {0.23, 0.32, 0.06}, {0, 0.18, 0});
        }
        wreck.box({0, 0.8, 0.55}, {0.78, 0.12, 0.14});
        put("car/wreck", wreck);
    }

    // ---- furniture: origin on the floor at the middle ----
    {
        Obj bed;
        bed.box({0, 0.25, 0}, {0.75, 0.1, 1.0});
        bed.box({0, 0.42, 0}, {0.72, 0.08, 0.97});  // mattress
        bed.box({0, 0.55, -0.8}, {0.5, 0.06, 0.15});  // pillow
        bed.box({0, 0.6, -1.02}, {0.78, 0.6, 0.03});  // headboard
        for (double x : {-0.7, 0.7})
            for (double z : {-0.95, 0.95}) bed.box({x, 0.08, z}, {0.04, 0.08, 0.04});
        put("furniture/bed", bed);
        Obj wardrobe;  // 1 m wide, 2 m tall, doors facing +Z
        wardrobe.box({0, 1.0, 0}, {0.5, 1.0, 0.3});
        wardrobe.box({-0.25, 1.0, 0.31}, {0.24, 0.95, 0.01});
        wardrobe.box({0.25, 1.0, 0.31}, {0.24, 0.95, 0.01});
        for (double x : {-0.05, 0.05}) wardrobe.box({x, 1.0, 0.33}, {0.012, 0.06, 0.012});
        wardrobe.box({0, 2.03, 0}, {0.54, 0.03, 0.33});
        put("furniture/wardrobe", wardrobe);
        Obj table;
        table.box({0, 0.75, 0}, {0.7, 0.03, 0.45});
        for (double x : {-0.62, 0.62})
            for (double z : {-0.38, 0.38}) table.box({x, 0.37, z}, {0.035, 0.37, 0.035});
        put("furniture/table", table);
        Obj chair;
        chair.box({0, 0.45, 0}, {0.22, 0.025, 0.22});
        for (double x : {-0.19, 0.19})
            for (double z : {-0.19, 0.19}) chair.box({x, 0.22, z}, {0.02, 0.22, 0.02});
        for (double x : {-0.19, 0.19}) chair.box({x, 0.72, -0.19}, {0.02, 0.27, 0.02});
        chair.box({0, 0.88, -0.19}, {0.21, 0.08, 0.015});
        put("furniture/chair", chair);
        Obj kitchen;  // a 2 m counter with a sink and a hob
        kitchen.box({0, 0.44, 0}, {1.0, 0.44, 0.3});
        kitchen.box({0, 0.9, 0.02}, {1.02, 0.02, 0.32});
        kitchen.box({-0.5, 0.89, 0.02}, {0.25, 0.02, 0.2});  // the sink's hollow
        kitchen.tube({-0.5, 0.9, -0.22}, 0, 0.3, 0.015, 0.015, 8);  // the tap
        for (double x : {0.35, 0.65})
            for (double z : {-0.1, 0.14}) kitchen.tube({x, 0.92, z}, 0, 0.01, 0.09, 0.09, 16);
        for (int k = 0; k < 4; ++k) kitchen.box({-0.75 + k * 0.5, 0.45, 0.305}, {0.23, 0.4, 0.01});
        put("furniture/kitchen", kitchen);
        Obj fridge;  // its door is a separate box in the scenes
        fridge.box({0, 0.9, 0}, {0.35, 0.9, 0.33});
        fridge.box({0.28, 1.1, 0.35}, {0.015, 0.25, 0.02});
        put("furniture/fridge", fridge);
        Obj cabinet;
        cabinet.box({0, 0.4, 0}, {0.4, 0.4, 0.25});
        cabinet.box({0, 0.82, 0}, {0.43, 0.02, 0.27});
        cabinet.box({0.3, 0.55, 0.26}, {0.012, 0.05, 0.012});
        put("furniture/cabinet", cabinet);
        Obj lamp;  // a standing lamp with a shade; the bulb at 1.45 m
        lamp.tube({0, 0, 0}, 0, 0.03, 0.18, 0.18, 16);
        lamp.tube({0, 0, 0}, 0.03, 1.4, 0.015, 0.015, 8);
        lamp.tube({0, 0, 0}, 1.3, 1.6, 0.22, 0.12, 20);
        lamp.ball({0, 1.45, 0}, {0.05, 0.06, 0.05}, 10, 6);
        put("furniture/lamp", lamp);
    }

    // ---- the candle, its flame, small things ----
    {
        Obj candle;  // 12 cm, origin at its foot
        candle.tube({0, 0, 0}, 0, 0.12, 0.018, 0.017, 16);
        candle.tube({0, 0, 0}, 0.12, 0.135, 0.0015, 0.0015, 4);  // the wick
        put("props/candle", candle);
        Obj flame;  // a teardrop, drawn additive; origin at its root
        flame.ball({0, 0.012, 0}, {0.007, 0.012, 0.007}, 12, 8);
        flame.tube({0, 0, 0}, 0.012, 0.04, 0.007, 0.0, 12);
        put("props/flame", flame);
        Obj ladder;  // 3 m, leaning on nothing: upright, rungs along X
        for (double x : {-0.22, 0.22}) ladder.box({x, 1.5, 0}, {0.025, 1.5, 0.04});
        for (int k = 0; k < 10; ++k) ladder.tube({0, 0.25 + k * 0.28, 0}, -0.22, 0.22, 0.018, 0.018, 8, {0, 0, kPi / 2});
        put("props/ladder", ladder);
        Obj generator;
        generator.box({0, 0.35, 0}, {0.4, 0.25, 0.28});  // the engine block
        generator.box({0, 0.68, 0}, {0.3, 0.08, 0.2});   // the tank
        generator.tube({0.1, 0.76, 0}, 0, 0.04, 0.04, 0.04, 10);  // its cap
        for (double x : {-0.42, 0.42}) generator.box({x, 0.35, 0}, {0.02, 0.35, 0.3});  // the frame
        generator.tube({-0.2, 0.35, 0.3}, 0, 0.03, 0.08, 0.08, 12, {0, kPi / 2, 0});  // the pull starter
        put("props/generator", generator);
        Obj can;
        can.box({0, 0.2, 0}, {0.12, 0.2, 0.08});
        can.box({-0.03, 0.43, 0}, {0.06, 0.02, 0.02});  // the handle
        can.tube({0.08, 0.4, 0}, 0, 0.08, 0.02, 0.015, 10, {0, 0, -0.6});  // the spout
        put("props/fuel-can", can);
    }

    // ---- outside ----
    for (int k = 1; k <= 3; ++k) {
        Rng r(seed_of("tree-" + std::to_string(k)));
        Obj tree;
        double h = r.range(4.0, 7.0);
        tree.tube({0, 0, 0}, 0, h, 0.22, 0.08, 12);
        for (int b = 0; b < 6; ++b) {  // bare branches: a dead wood
            double y = h * r.range(0.4, 0.9), yaw = r.range(0, 2 * kPi), len = r.range(1.0, 2.2);
            tree.tube({0, y, 0}, 0, len, 0.06, 0.01, 6, {yaw, 0, r.range(0.6, 1.1)});
        }
        put("outside/tree-" + std::to_string(k), tree);
    }
    {
        Obj fence;  // 2 m of picket fence along X
        for (int k = 0; k < 9; ++k) fence.box({-0.9 + k * 0.225, 0.6, 0}, {0.04, 0.6, 0.015});
        for (double y : {0.3, 0.95}) fence.box({0, y, -0.03}, {1.0, 0.04, 0.015});
        put("outside/fence", fence);
    }

    doctor(put);
    demon(put);
    player_arms(put);

    // A mesh no longer made (a part split in two) goes, or a build tree keeps an old one about.
    std::error_code ec;
    std::vector<std::filesystem::path> stale;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".obj" && !made.count(e.path().lexically_normal())) stale.push_back(e.path());
    for (const auto& f : stale) std::filesystem::remove(f, ec);
    std::cout << "content: " << count << " meshes under " << dir.string() << "\n";
    return ok ? 0 : 1;
}

}  // namespace content
