// OpenGL 3.3 core backend: the 3D scene into an offscreen colour buffer at the quality level's
// resolution, full-screen effects from it into the target, then the UI canvases on top.
#include "engine/core/log.h"
#include "engine/render/backend.h"
#include "engine/render/font.h"
#include "engine/render/mipmap.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine {

namespace {

// The shaders come in variants: a feature a draw does not use is compiled out (see the #if blocks),
// because the software renderer runs both sides of every branch for every pixel. Each variant
// computes what the whole shader computes for that draw, in the same order, so the pixels match.
const char* kMeshVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view_proj;
uniform mat3 u_normal_matrix;
uniform vec4 u_main_st;
uniform vec4 u_lightmap_st;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec2 v_lm_uv;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv * u_main_st.xy + u_main_st.zw;
    v_lm_uv = a_uv * u_lightmap_st.xy + u_lightmap_st.zw;
    gl_Position = u_view_proj * w;
}
)";

// Variant switches: TEXTURED (a texture other than plain white), LIT, LIGHTMAP, GLOSS, FOG, ADDITIVE;
// lit variants also fix their lights: LIGHT_COUNT and LIGHT_TYPE_0.. (see add_light).
const char* kMeshFS = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec2 v_lm_uv;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform float u_multi;
uniform float u_gloss;
uniform sampler2D u_main;
uniform sampler2D u_lightmap;
uniform vec3 u_lightmap_tint;
uniform vec3 u_ambient;
uniform vec3 u_camera_pos;
uniform vec4 u_light_pos[8];    // xyz position, w type: 0 spot, 1 directional, 2 point
uniform vec4 u_light_dir[8];    // xyz direction, w cosine of the outer cone
uniform vec4 u_light_color[8];  // rgb colour x intensity, a range
uniform float u_light_inner[8]; // cosine of the inner cone
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
out vec4 o_color;

#if LIT
// Light i of the draw, its type (0 spot, 1 directional, 2 point) known when the variant is built:
// the calls below are inlined, so each light computes only its own kind's terms.
void add_light(int i, int type, vec3 n, vec3 view, inout vec3 diffuse, inout vec3 specular) {
    vec3 l;
    float atten = 1.0;
    if (type == 1) {
        l = -u_light_dir[i].xyz;
    } else {
        vec3 to = u_light_pos[i].xyz - v_world;
        float d = length(to);
        float r = d / max(u_light_color[i].a, 1e-4);
        if (r >= 1.0) return;
        l = to / max(d, 1e-5);
        float k = 1.0 - r * r;
        atten = k * k;
        if (type == 0) atten *= smoothstep(u_light_dir[i].w, u_light_inner[i], dot(-l, u_light_dir[i].xyz));
    }
    float ndl = max(dot(n, l), 0.0);
    diffuse += u_light_color[i].rgb * ndl * atten;
#if GLOSS
    if (ndl > 0.0) {
        vec3 h = normalize(l + view);
        specular += u_light_color[i].rgb * pow(max(dot(n, h), 0.0), mix(8.0, 128.0, u_gloss)) * u_gloss * atten;
    }
#endif
}
#endif

void main() {
#if TEXTURED
    vec4 albedo = u_color * texture(u_main, v_uv);
#else
    vec4 albedo = u_color;
#endif
    vec3 c;
#if LIT
    vec3 n = normalize(v_normal);
#if GLOSS
    vec3 view = normalize(u_camera_pos - v_world);
#else
    vec3 view = vec3(0.0);
#endif
    vec3 diffuse = u_ambient;
    vec3 specular = vec3(0.0);
#if LIGHT_COUNT > 0
    add_light(0, LIGHT_TYPE_0, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 1
    add_light(1, LIGHT_TYPE_1, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 2
    add_light(2, LIGHT_TYPE_2, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 3
    add_light(3, LIGHT_TYPE_3, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 4
    add_light(4, LIGHT_TYPE_4, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 5
    add_light(5, LIGHT_TYPE_5, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 6
    add_light(6, LIGHT_TYPE_6, n, view, diffuse, specular);
#endif
#if LIGHT_COUNT > 7
    add_light(7, LIGHT_TYPE_7, n, view, diffuse, specular);
#endif
    vec3 lm = u_lightmap_tint;
#if LIGHTMAP
    lm *= texture(u_lightmap, v_lm_uv).rgb;
#endif
    c = (albedo.rgb * diffuse + specular) * lm + u_emission;
#else
    c = albedo.rgb + u_emission;
#endif
    c *= u_multi;
#if FOG
    float fd = length(v_world - u_camera_pos);
    float f = clamp((u_fog_range.y - fd) / max(u_fog_range.y - u_fog_range.x, 1e-4), 0.0, 1.0);
#if ADDITIVE
    c = c * f;
#else
    c = mix(u_fog_color, c, f);
#endif
#endif
    o_color = vec4(c, albedo.a);
}
)";

const char* const kMeshSwitches[] = {"TEXTURED", "LIT", "LIGHTMAP", "GLOSS", "FOG", "ADDITIVE"};
enum MeshSwitch : unsigned {
    kTextured = 1u << 0,
    kLit = 1u << 1,
    kLightmap = 1u << 2,
    kGloss = 1u << 3,
    kMeshFog = 1u << 4,
    kMeshAdditive = 1u << 5,
};
// Above the switches a lit variant's key holds its light count (4 bits) and then each light's
// type (2 bits each, in the draw's order).
constexpr unsigned kLightCountShift = 6, kLightTypeShift = 10;

int light_type_code(LightType t) { return t == LightType::spot ? 0 : t == LightType::directional ? 1 : 2; }

std::string mesh_light_defines(unsigned key) {
    int count = static_cast<int>((key >> kLightCountShift) & 15u);
    std::string out = "#define LIGHT_COUNT " + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i)
        out += "#define LIGHT_TYPE_" + std::to_string(i) + " " +
               std::to_string((key >> (kLightTypeShift + 2 * i)) & 3u) + "\n";
    return out;
}

// A rectangle of the target's pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    PixelRect cut(const PixelRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// The pixels of viewport `view` where a box of the world can show: its corners carried to the
// screen, widened by two pixels against rounding; all of it when the box reaches behind the eye,
// none when it is wholly behind.
PixelRect screen_rect(const Bounds& b, const glm::mat4& vp, const PixelRect& view) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    int behind = 0;
    for (int i = 0; i < 8; ++i) {
        Vec4 c = vp * Vec4((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z, 1.0f);
        if (!(c.w > 1e-3f)) {
            ++behind;
            continue;
        }
        x0 = std::min(x0, c.x / c.w), x1 = std::max(x1, c.x / c.w);
        y0 = std::min(y0, c.y / c.w), y1 = std::max(y1, c.y / c.w);
    }
    // Wholly behind the eye it shows nowhere; partly, it may show anywhere.
    if (behind == 8) return {};
    if (behind > 0) return view;
    float w = static_cast<float>(view.x1 - view.x0), h = static_cast<float>(view.y1 - view.y0);
    auto px = [&](float ndc, float size, int origin) { return origin + (ndc * 0.5f + 0.5f) * size; };
    PixelRect r{static_cast<int>(std::floor(std::max(px(x0, w, view.x0), -1e6f))) - 2,
                static_cast<int>(std::floor(std::max(px(y0, h, view.y0), -1e6f))) - 2,
                static_cast<int>(std::ceil(std::min(px(x1, w, view.x0), 1e6f))) + 2,
                static_cast<int>(std::ceil(std::min(px(y1, h, view.y0), 1e6f))) + 2};
    return r.cut(view);
}

// A part of a draw's pixels and the lights of the draw that can reach them (bit i: its light i).
struct LitRegion {
    PixelRect rect;
    unsigned lights;
};

// The lists split_by_lights works in, kept from draw to draw so that a frame allocates none.
struct LightCutScratch {
    std::vector<int> xs, ys;
    std::vector<LitRegion> open, band, next;
};

// A draw's pixels cut where its near lights stop reaching: a pixel farther from a point or spot
// light than its range gets nothing from it (the shader returns before adding), so leaving the
// light out there gives the same colour for less work. `reach[i]` is where light i can reach
// (directional lights everywhere); edges are snapped to `grid` pixels, coarser until at most
// `most` regions are left. Empty when the draw is not worth cutting.
void split_by_lights(const PixelRect& area, const PixelRect* reach, int count, int most, std::vector<LitRegion>& out,
                     LightCutScratch& tmp) {
    out.clear();
    std::vector<int>&xs = tmp.xs, &ys = tmp.ys;
    std::vector<LitRegion>&open = tmp.open, &band = tmp.band, &next = tmp.next;
    const unsigned all = count >= 32 ? ~0u : (1u << count) - 1u;
    for (int grid = 4; grid <= 512; grid *= 2) {
        auto down = [&](int v) { return area.x0 + ((v - area.x0) / grid) * grid; };
        auto down_y = [&](int v) { return area.y0 + ((v - area.y0) / grid) * grid; };
        auto up = [&](int v, int lo, int hi) { return std::min(hi, lo + ((v - lo + grid - 1) / grid) * grid); };
        PixelRect snapped[kMaxLightsPerDraw];
        xs.assign({area.x0, area.x1});
        ys.assign({area.y0, area.y1});
        for (int i = 0; i < count; ++i) {
            PixelRect r = reach[i].cut(area);
            if (!r.empty()) r = {down(r.x0), down_y(r.y0), up(r.x1, area.x0, area.x1), up(r.y1, area.y0, area.y1)};
            snapped[i] = r;
            if (r.empty()) continue;
            xs.insert(xs.end(), {r.x0, r.x1});
            ys.insert(ys.end(), {r.y0, r.y1});
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        out.clear();
        // Runs of cells with the same lights along each band, then runs of bands joined upwards.
        open.clear();
        for (std::size_t yi = 0; yi + 1 < ys.size(); ++yi) {
            band.clear();
            for (std::size_t xi = 0; xi + 1 < xs.size(); ++xi) {
                PixelRect cell{xs[xi], ys[yi], xs[xi + 1], ys[yi + 1]};
                unsigned m = 0;
                for (int i = 0; i < count; ++i)
                    if (!snapped[i].cut(cell).empty()) m |= 1u << i;
                if (!band.empty() && band.back().lights == m && band.back().rect.x1 == cell.x0)
                    band.back().rect.x1 = cell.x1;
                else
                    band.push_back({cell, m});
            }
            next.clear();
            for (LitRegion& b : band) {
                auto same = std::find_if(open.begin(), open.end(), [&](const LitRegion& o) {
                    return o.lights == b.lights && o.rect.x0 == b.rect.x0 && o.rect.x1 == b.rect.x1 && o.rect.y1 == b.rect.y0;
                });
                if (same != open.end()) {
                    same->rect.y1 = b.rect.y1;
                    next.push_back(*same);
                    open.erase(same);
                } else {
                    next.push_back(b);
                }
            }
            out.insert(out.end(), open.begin(), open.end());
            std::swap(open, next);
        }
        out.insert(out.end(), open.begin(), open.end());
        if (static_cast<int>(out.size()) <= most) break;
    }
    if (static_cast<int>(out.size()) > most) out.clear();
    // Worth it only when some pixels drop a light.
    if (out.size() == 1 && out[0].lights == all) out.clear();
}

// The screen's blood over point p of the screen (0..1 across): how much of its colour covers it,
// most at the edges. Shared by the post pass and the screen-wide picture the tint is folded into.
const char* kBloodGLSL = R"(
const vec3 BLOOD_COLOR = vec3(0.35, 0.0, 0.02);
float blood_cover(vec2 p, float amount) {
    float r = length((p - 0.5) * vec2(1.0, 0.8)) * 1.6;
    float edge = smoothstep(0.85 - 0.75 * amount, 1.1, r);
    return clamp(max(edge * amount * 1.1, 0.25 * amount), 0.0, 0.92);
}
)";

// Shared by particles (world positions), flares and the UI (pixel positions).
const char* kQuadVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
uniform mat4 u_matrix;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
void main() {
    v_world = a_pos;
    v_uv = a_uv;
    v_color = a_color;
    v_local = a_local;
    gl_Position = u_matrix * vec4(a_pos, 1.0);
}
)";

// Variant switches: the colour is TEXTURED (times the texture), GLYPH (its alpha times the
// texture's red) or DOT (a soft round dot), else plain; FILL (a radial fill cuts it), FOG, ADDITIVE;
// TINT lays the screen's blood under it, the two as one premultiplied colour (blend ONE,
// ONE_MINUS_SRC_ALPHA): the same as the tint blended first and the picture over it.
const char* kQuadFS = R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
uniform sampler2D u_tex;
uniform int u_fill;          // 1 radial 90, 2 radial 180, 3 radial 360
uniform float u_fill_amount;
uniform int u_fill_origin;
uniform int u_fill_clockwise;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
uniform vec3 u_camera_pos;
uniform float u_blood;
uniform vec2 u_target;       // the size of the target drawn into, in pixels
out vec4 o_color;

#if FILL

const float PI = 3.14159265;

// Clockwise angle from s to p (y up), 0 .. 2 pi.
float cw_angle(vec2 s, vec2 p) {
    float a = -atan(s.x * p.y - s.y * p.x, dot(s, p));
    return a < 0.0 ? a + 2.0 * PI : a;
}

bool filled(vec2 q) {
    vec2 pivot;
    vec2 start;
    float span;
    int o = u_fill_origin;
    if (u_fill == 3) {
        pivot = vec2(0.5);
        span = 2.0 * PI;
        start = o == 0 ? vec2(0, -1) : o == 1 ? vec2(1, 0) : o == 2 ? vec2(0, 1) : vec2(-1, 0);
    } else if (u_fill == 2) {
        span = PI;
        pivot = o == 0 ? vec2(0.5, 0) : o == 1 ? vec2(0, 0.5) : o == 2 ? vec2(0.5, 1) : vec2(1, 0.5);
        start = o == 0 ? vec2(-1, 0) : o == 1 ? vec2(0, 1) : o == 2 ? vec2(1, 0) : vec2(0, -1);
    } else {
        span = 0.5 * PI;
        pivot = o == 0 ? vec2(0, 0) : o == 1 ? vec2(0, 1) : o == 2 ? vec2(1, 1) : vec2(1, 0);
        start = o == 0 ? vec2(0, 1) : o == 1 ? vec2(1, 0) : o == 2 ? vec2(0, -1) : vec2(-1, 0);
    }
    vec2 p = q - pivot;
    if (dot(p, p) < 1e-8) return u_fill_amount > 0.0;
    float a = cw_angle(start, p);
    if (u_fill_clockwise == 0) a = u_fill == 3 ? mod(2.0 * PI - a, 2.0 * PI) : span - a;
    return a <= u_fill_amount * span + 1e-4;
}
#endif

void main() {
    vec4 c = v_color;
#if TEXTURED
    c *= texture(u_tex, v_uv);
#elif GLYPH
    c.a *= texture(u_tex, v_uv).r;
#elif DOT
    float r = length(v_local * 2.0 - 1.0);
    float g = clamp(1.0 - r, 0.0, 1.0);
    c.a *= g * g;
#endif
#if FILL
    if (!filled(v_local)) discard;
#endif
#if FOG
    float d = length(v_world - u_camera_pos);
    float f = clamp((u_fog_range.y - d) / max(u_fog_range.y - u_fog_range.x, 1e-4), 0.0, 1.0);
#if ADDITIVE
    c.rgb *= f;
#else
    c.rgb = mix(u_fog_color, c.rgb, f);
#endif
#endif
#if TINT
    float t = blood_cover(gl_FragCoord.xy / u_target, u_blood) * (1.0 - c.a);
    c = vec4(c.rgb * c.a + BLOOD_COLOR * t, c.a + t);
#endif
    o_color = c;
}
)";

const char* kPostVS = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_uv = (p + 1.0) * 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Variant switches: DOUBLE (double vision), BLOOD (the screen's blood); with neither it copies.
const char* kPostFS = R"(
in vec2 v_uv;
uniform sampler2D u_scene;
uniform float u_double;
uniform float u_blood;
out vec4 o_color;
void main() {
    vec3 c = texture(u_scene, v_uv).rgb;
#if DOUBLE
    vec3 second = texture(u_scene, v_uv + vec2(0.03, 0.006) * u_double).rgb;
    c = mix(c, second, 0.5 * u_double);
#endif
#if BLOOD
    c = mix(c, BLOOD_COLOR, blood_cover(v_uv, u_blood));
#endif
    o_color = vec4(c, 1.0);
}
)";

const char* const kQuadSwitches[] = {"TEXTURED", "GLYPH", "DOT", "FILL", "FOG", "ADDITIVE", "TINT"};
enum QuadSwitch : unsigned {
    kQuadTextured = 1u << 0,
    kQuadGlyph = 1u << 1,
    kQuadDot = 1u << 2,
    kQuadFill = 1u << 3,
    kQuadFog = 1u << 4,
    kQuadAdditive = 1u << 5,
    kQuadTint = 1u << 6,
};
const std::string kQuadFSWithBlood = std::string(kBloodGLSL) + kQuadFS;
const std::string kPostFSWithBlood = std::string(kBloodGLSL) + kPostFS;

const char* const kPostSwitches[] = {"DOUBLE", "BLOOD"};
enum PostSwitch : unsigned { kDouble = 1u << 0, kBlood = 1u << 1 };

struct Vertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
    float lx, ly;
};

GLuint compile(GLenum kind, const std::string& header, const char* src, std::string* err) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {header.c_str(), src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        if (err) *err = std::string("shader: ") + buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const std::string& header, const char* vs, const char* fs, std::string* err) {
    GLuint v = compile(GL_VERTEX_SHADER, header, vs, err);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, header, fs, err);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        if (err) *err = std::string("program: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uniform locations looked up once per name.
class Program {
public:
    GLuint id = 0;
    GLint operator[](const char* name) {
        auto it = loc_.find(name);
        if (it != loc_.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        loc_.emplace(name, l);
        return l;
    }

private:
    std::unordered_map<std::string, GLint> loc_;
};

// A shader's variants by the set of its switches that are on, each built on first use.
class Variants {
public:
    struct Sampler {
        const char* name;
        int unit;
    };
    // `more` adds the defines of the key's bits above the switches.
    Variants(const char* vs, const char* fs, std::vector<const char*> switches, std::vector<Sampler> samplers,
             std::string (*more)(unsigned key) = nullptr)
        : vs_(vs), fs_(fs), switches_(std::move(switches)), samplers_(std::move(samplers)), more_(more) {}
    ~Variants() {
        for (auto& [key, p] : programs_)
            if (p->id) glDeleteProgram(p->id);
    }

    // Null when it does not build (`err` says why; a failure is not tried again).
    Program* get(unsigned key, std::string* err = nullptr) {
        auto it = programs_.find(key);
        if (it != programs_.end()) return it->second->id ? it->second.get() : nullptr;
        std::string header = "#version 330 core\n";
        for (std::size_t i = 0; i < switches_.size(); ++i)
            header += std::string("#define ") + switches_[i] + ((key >> i) & 1u ? " 1\n" : " 0\n");
        if (more_) header += more_(key);
        auto p = std::make_unique<Program>();
        std::string why;
        p->id = link(header, vs_, fs_, &why);
        if (p->id) {
            glUseProgram(p->id);
            for (const Sampler& s : samplers_) glUniform1i((*p)[s.name], s.unit);
        } else {
            log::error("render: a shader variant ({:#x}) does not build: {}", key, why);
            if (err) *err = why;
        }
        Program* out = p->id ? p.get() : nullptr;
        programs_.emplace(key, std::move(p));
        return out;
    }

    // The variant when it is built already: null, and nothing built, when not.
    Program* built(unsigned key) const {
        auto it = programs_.find(key);
        return it != programs_.end() && it->second->id ? it->second.get() : nullptr;
    }

    std::size_t size() const { return programs_.size(); }

private:
    const char* vs_;
    const char* fs_;
    std::vector<const char*> switches_;
    std::vector<Sampler> samplers_;
    std::string (*more_)(unsigned key);
    std::unordered_map<unsigned, std::unique_ptr<Program>> programs_;
};

class GLBackend : public RenderBackend {
public:
    GLBackend(int w, int h, GLuint target) : width_(w), height_(h), target_(target) {}
    ~GLBackend() override;
    bool init(std::string* err);

    const char* name() const override { return "opengl"; }
    void draw(const FrameData& f) override;
    void prepare(const FrameData& f) override;
    std::size_t shader_variants() const override {
        return mesh_variants_.size() + quad_variants_.size() + post_variants_.size();
    }
    void set_light_regions(bool on) override { regions_on_ = on; }
    std::size_t light_regions() const override { return regions_drawn_; }
    bool read_pixels(int& w, int& h, std::vector<std::uint8_t>& rgba) override;
    void resize(int w, int h) override {
        width_ = w;
        height_ = h;
    }

private:
    struct MeshGL {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        std::uint64_t version = 0;
        Bounds bounds;  // of the positions uploaded
    };
    struct TexGL {
        GLuint id = 0;
        std::uint64_t version = 0;
    };
    // Where a texture's alpha is not 0, as GL holds it (bottom row first): counts of such texels
    // summed over every rectangle from the origin, (width + 1) x (height + 1).
    struct AlphaMap {
        std::uint64_t version = 0;
        int width = 0, height = 0;
        std::vector<std::uint32_t> sums;
        // Texels seen in columns [x0, x1) and rows [y0, y1), those inside the image.
        std::uint32_t count(int x0, int y0, int x1, int y1) const {
            std::size_t s = static_cast<std::size_t>(width) + 1;
            return sums[y1 * s + x1] - sums[y0 * s + x1] - sums[y1 * s + x0] + sums[y0 * s + x0];
        }
        // Any in the texels [x0, x1] x [y0, y1] taken with wrap-around (GL_REPEAT).
        bool any(int x0, int y0, int x1, int y1) const;
    };

    void ensure_scene_target(int w, int h);
    // How a frame's 3D image is drawn: its size, whether straight into the target, how many of the
    // UI's first items are drawn into it (screen-wide pictures, see screen_overlays) and whether
    // the screen's blood is laid with the first of them instead of by the post pass.
    struct SceneLayout {
        int w = 1, h = 1;
        bool scaled = false;  // smaller than the target
        bool direct = false;
        std::size_t overlays = 0;
        bool tint = false;
    };
    SceneLayout scene_layout(const FrameData& f) const;
    MeshGL& mesh(const Mesh& m);
    GLuint texture(const Texture* t);
    const AlphaMap& alpha_map(const Texture& t);
    // Into a target of target_w x target_h pixels over the whole screen.
    void submit_where_seen(const std::vector<Vertex>& v, const Texture& tex, const Vec3 c[4], Vec2 uv0, Vec2 uv1,
                           int target_w, int target_h);
    void draw_meshes(const FrameData& f, const std::vector<DrawMesh>& list, bool see_through);
    void draw_particles(const FrameData& f);
    void draw_flares(const FrameData& f, const Rect& vp);
    // The UI from item `first` on; the text before it only puts its glyphs in the atlas, as drawing
    // it would have.
    void draw_ui(const FrameData& f, std::size_t first);
    // Into the target, or into a target of target_w x target_h pixels over the whole screen; with
    // the screen's blood of strength `blood` under it when that is above 0 (drawn whole then).
    void draw_image(const UISystem::DrawItem& item, const Image& img, int target_w = 0, int target_h = 0,
                    float blood = 0.0f);
    void draw_text(const UISystem::DrawItem& item, const Text& text, bool glyphs_only = false);
    int ui_cover(const FrameData& f) const;
    // The UI items before the returned index are images over the whole screen and items that draw
    // nothing: with the 3D image drawn smaller, they are drawn into it, at its size.
    std::size_t screen_overlays(const FrameData& f) const;
    std::shared_ptr<Texture> sprite(const Image& img);
    unsigned mesh_switches(const FrameData& f, const DrawMesh& d) const {
        return mesh_switches(f, d, d.lights.data(), d.light_count);
    }
    // With only these of the frame's lights.
    unsigned mesh_switches(const FrameData& f, const DrawMesh& d, const int* lights, int count) const;
    // Where each of a draw's lights can reach it, in the viewport's pixels; false when the draw has
    // no near light to leave out.
    bool light_reach(const FrameData& f, const DrawMesh& d, const glm::mat4& vp, const PixelRect& view,
                     PixelRect& area, PixelRect* reach);
    // The regions a draw is cut into by its lights' reach, at most as many as pay for drawing its
    // triangles again, into `out`; empty when it is drawn whole.
    void lit_regions(const FrameData& f, const DrawMesh& d, const glm::mat4& vp, const PixelRect& view,
                     std::vector<LitRegion>& out);
    enum class QuadLook { textured, glyph, dot };
    // Picks the quad variant for a colour look, a radial fill (0: none) and fog (null: none) and
    // sets its uniforms; false when it does not build.
    // `blood` > 0 lays the screen's blood of that strength under it (TINT), over a target of
    // `target` pixels.
    bool use_quad(const glm::mat4& m, QuadLook look, GLuint tex, const FrameData* fog = nullptr, bool additive = false,
                  int fill = 0, float amount = 1.0f, int origin = 0, bool clockwise = true, float blood = 0.0f,
                  Vec2 target = Vec2(0.0f));
    void submit(const std::vector<Vertex>& v);
    void push_quad(std::vector<Vertex>& out, const Vec3 corners[4], const Vec2 uv0, const Vec2 uv1, const Color& c,
                   Vec2 local0 = {0, 0}, Vec2 local1 = {1, 1});
    void upload_atlas();

    int width_, height_;
    GLuint target_;
    Variants mesh_variants_{kMeshVS, kMeshFS, {std::begin(kMeshSwitches), std::end(kMeshSwitches)},
                            {{"u_main", 0}, {"u_lightmap", 1}}, mesh_light_defines};
    Variants quad_variants_{kQuadVS, kQuadFSWithBlood.c_str(), {std::begin(kQuadSwitches), std::end(kQuadSwitches)},
                            {{"u_tex", 0}}};
    Variants post_variants_{kPostVS, kPostFSWithBlood.c_str(), {std::begin(kPostSwitches), std::end(kPostSwitches)},
                            {{"u_scene", 0}}};
    GLuint scene_fbo_ = 0, scene_color_ = 0, scene_depth_ = 0;
    int scene_w_ = 0, scene_h_ = 0;
    GLuint quad_vao_ = 0, quad_vbo_ = 0, empty_vao_ = 0;
    GLuint white_ = 0;
    GLuint atlas_tex_ = 0;
    GlyphAtlas atlas_{1024};
    std::unordered_map<const Mesh*, MeshGL> meshes_;
    std::unordered_map<const Texture*, TexGL> textures_;
    std::unordered_map<const Texture*, AlphaMap> alpha_maps_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> sprites_;
    std::vector<Vertex> scratch_;
    bool target_has_depth_ = false;  // the scene can be drawn straight into the target
    bool split_ = true;              // draws are cut by their lights' reach (not while readying)
    bool regions_on_ = true;
    std::size_t regions_drawn_ = 0;
    // A draw cut by its lights' reach: its regions and the parts drawn, kept from draw to draw.
    struct LightPart {
        PixelRect rect;
        Program* program;
        int lights[kMaxLightsPerDraw];
        int count;
    };
    std::vector<LitRegion> regions_;
    std::vector<LightPart> parts_;
    LightCutScratch cut_scratch_;
};

bool GLBackend::init(std::string* err) {
    if (epoxy_gl_version() < 33) {
        if (err) *err = "OpenGL 3.3 is not available (version " + std::to_string(epoxy_gl_version()) + ")";
        return false;
    }
    // The plain variants now, so a context that cannot build them is refused at once.
    if (!mesh_variants_.get(0, err) || !quad_variants_.get(0, err) || !post_variants_.get(0, err)) return false;

    glGenVertexArrays(1, &quad_vao_);
    glGenBuffers(1, &quad_vbo_);
    glBindVertexArray(quad_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    auto attrib = [](GLuint i, int n, std::size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, offsetof(Vertex, x));
    attrib(1, 2, offsetof(Vertex, u));
    attrib(2, 4, offsetof(Vertex, r));
    attrib(3, 2, offsetof(Vertex, lx));
    glGenVertexArrays(1, &empty_vao_);
    glBindVertexArray(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &atlas_tex_);
    glBindTexture(GL_TEXTURE_2D, atlas_tex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.size(), atlas_.size(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas_.pixels().data());
    atlas_.mark_clean();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glUseProgram(0);
    GLenum setup_error = glGetError();
    {
        GLint type = GL_NONE, bits = 0, bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        GLenum depth = target_ == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depth, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE)
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, depth, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
        target_has_depth_ = type != GL_NONE && bits >= 16 && glGetError() == GL_NO_ERROR;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    GLenum e = setup_error != GL_NO_ERROR ? setup_error : glGetError();
    if (e != GL_NO_ERROR) {
        if (err) *err = "GL error " + std::to_string(e) + " while setting up";
        return false;
    }
    return true;
}

GLBackend::~GLBackend() {
    for (auto& [m, g] : meshes_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [t, g] : textures_) glDeleteTextures(1, &g.id);
    if (scene_fbo_) glDeleteFramebuffers(1, &scene_fbo_);
    if (scene_color_) glDeleteTextures(1, &scene_color_);
    if (scene_depth_) glDeleteRenderbuffers(1, &scene_depth_);
    if (quad_vao_) glDeleteVertexArrays(1, &quad_vao_);
    if (quad_vbo_) glDeleteBuffers(1, &quad_vbo_);
    if (empty_vao_) glDeleteVertexArrays(1, &empty_vao_);
    if (white_) glDeleteTextures(1, &white_);
    if (atlas_tex_) glDeleteTextures(1, &atlas_tex_);
}

void GLBackend::ensure_scene_target(int w, int h) {
    if (scene_fbo_ && w == scene_w_ && h == scene_h_) return;
    if (!scene_fbo_) {
        glGenFramebuffers(1, &scene_fbo_);
        glGenTextures(1, &scene_color_);
        glGenRenderbuffers(1, &scene_depth_);
    }
    scene_w_ = w;
    scene_h_ = h;
    glBindTexture(GL_TEXTURE_2D, scene_color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, scene_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log::error("render: the scene framebuffer ({}x{}) is incomplete", w, h);
}

GLBackend::MeshGL& GLBackend::mesh(const Mesh& m) {
    MeshGL& g = meshes_[&m];
    if (g.version == m.version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    std::size_t n = m.positions.size();
    std::vector<float> data;
    data.reserve(n * 8);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 p = m.positions[i];
        Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0.0f);
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
        if (i == 0) g.bounds.min = g.bounds.max = p;
        g.bounds.encapsulate(p);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(m.indices.size());
    g.version = m.version();
    return g;
}

GLuint GLBackend::texture(const Texture* t) {
    if (!t || t->pixels().empty()) return white_;
    TexGL& g = textures_[t];
    if (g.version == t->version()) return g.id;
    if (!g.id) glGenTextures(1, &g.id);
    int w = t->width(), h = t->height();
    // Files keep the top row first; GL wants the bottom one first, so uv (0, 0) is bottom-left.
    std::vector<std::uint8_t> rows(t->pixels().size());
    std::size_t stride = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&rows[(h - 1 - y) * stride], &t->pixels()[y * stride], stride);
    glBindTexture(GL_TEXTURE_2D, g.id);
    upload_mipmapped(w, h, rows.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.version = t->version();
    return g.id;
}

unsigned GLBackend::mesh_switches(const FrameData& f, const DrawMesh& d, const int* lights, int count) const {
    const Material& m = *d.material;
    unsigned key = 0;
    if (m.texture && !m.texture->pixels().empty()) key |= kTextured;
    if (m.lit) {
        key |= kLit;
        if (d.lightmap) key |= kLightmap;
        if (mathf::clamp01(m.get_float("_Glossiness", 0.0f)) > 0.0f) key |= kGloss;
        key |= static_cast<unsigned>(count) << kLightCountShift;
        for (int i = 0; i < count; ++i)
            key |= static_cast<unsigned>(light_type_code(f.lights[lights[i]].type)) << (kLightTypeShift + 2 * i);
    }
    if (f.fog) {
        key |= kMeshFog;
        if (m.blend == BlendMode::additive) key |= kMeshAdditive;
    }
    return key;
}

bool GLBackend::light_reach(const FrameData& f, const DrawMesh& d, const glm::mat4& vp, const PixelRect& view,
                            PixelRect& area, PixelRect* reach) {
    if (!d.material->lit || d.light_count == 0) return false;
    const Bounds box = mesh(*d.mesh).bounds.transformed(d.model);
    area = screen_rect(box, vp, view);
    if (area.empty()) return false;
    bool near = false;
    for (int i = 0; i < d.light_count; ++i) {
        const DrawLight& l = f.lights[d.lights[i]];
        if (l.type == LightType::directional) {
            reach[i] = area;
            continue;
        }
        near = true;
        // The part of the draw's box within the light's range, a little wider against rounding.
        // Along each axis a point of the box is no farther from the light than the range leaves
        // after the least distance along the other two: a floor under a lamp is lit in a disc
        // narrower than the lamp's range.
        float r = l.range * 1.01f + 1e-3f;
        Vec3 gap = glm::max(glm::max(box.min - l.position, l.position - box.max), Vec3(0.0f));
        Vec3 sq = gap * gap;
        float left = r * r - sq.x - sq.y - sq.z;
        if (left < 0.0f) {
            reach[i] = PixelRect{};
            continue;
        }
        Vec3 half(std::sqrt(left + sq.x), std::sqrt(left + sq.y), std::sqrt(left + sq.z));
        Bounds b{glm::max(box.min, l.position - half), glm::min(box.max, l.position + half)};
        bool none = b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z;
        reach[i] = none ? PixelRect{} : screen_rect(b, vp, view);
    }
    return near;
}

void GLBackend::lit_regions(const FrameData& f, const DrawMesh& d, const glm::mat4& vp, const PixelRect& view,
                            std::vector<LitRegion>& out) {
    out.clear();
    PixelRect area, reach[kMaxLightsPerDraw];
    if (!light_reach(f, d, vp, view, area, reach)) return;
    // A small draw costs little either way; a draw's triangles are set up again for each region.
    if (static_cast<long>(area.x1 - area.x0) * (area.y1 - area.y0) < 64 * 64) return;
    int tris = static_cast<int>(mesh(*d.mesh).count / 3);
    int most = std::min(24, 4096 / std::max(1, tris));
    if (most < 2) return;
    split_by_lights(area, reach, d.light_count, most, out, cut_scratch_);
}

void GLBackend::draw_meshes(const FrameData& f, const std::vector<DrawMesh>& list, bool see_through) {
    if (list.empty()) return;
    glm::mat4 vp = f.projection * f.view;
    if (see_through) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    // Regions are drawn within the scissor box set by the caller, if any.
    GLint vpi[4] = {0, 0, 0, 0}, box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vpi);
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (scissored) glGetIntegerv(GL_SCISSOR_BOX, box);
    const PixelRect view{vpi[0], vpi[1], vpi[0] + vpi[2], vpi[1] + vpi[3]};
    const PixelRect clip = scissored ? PixelRect{box[0], box[1], box[0] + box[2], box[1] + box[3]} : view;
    // What the previous draw set: a run of draws with the same variant, material, lights or
    // textures sets them once.
    Program* p = nullptr;
    unsigned key = ~0u;
    GLint loc_model = -1, loc_normal = -1, loc_color = -1, loc_em = -1, loc_st = -1, loc_lm_st = -1, loc_lmt = -1,
          loc_pos = -1, loc_dir = -1, loc_col = -1, loc_inner = -1, loc_multi = -1, loc_gloss = -1;
    const Material* last_material = nullptr;
    const Texture* last_lightmap = nullptr;
    int last_lights[kMaxLightsPerDraw];
    int last_count = -1;
    bool first = true;
    // Makes `next` current with the frame's uniforms.
    auto use = [&](Program* next) {
        if (next == p) return;
        p = next;
        glUseProgram(p->id);
        Program& q = *p;
        glUniformMatrix4fv(q["u_view_proj"], 1, GL_FALSE, glm::value_ptr(vp));
        glUniform3fv(q["u_ambient"], 1, &f.ambient.x);
        glUniform3fv(q["u_camera_pos"], 1, &f.camera_position.x);
        glUniform3fv(q["u_fog_color"], 1, &f.fog_color.x);
        glUniform2f(q["u_fog_range"], f.fog_start, f.fog_end);
        loc_model = q["u_model"], loc_normal = q["u_normal_matrix"], loc_color = q["u_color"],
        loc_em = q["u_emission"], loc_st = q["u_main_st"], loc_lm_st = q["u_lightmap_st"],
        loc_lmt = q["u_lightmap_tint"], loc_pos = q["u_light_pos"],
        loc_dir = q["u_light_dir"], loc_col = q["u_light_color"], loc_inner = q["u_light_inner"],
        loc_multi = q["u_multi"], loc_gloss = q["u_gloss"];
        last_material = nullptr;
        last_count = -1;
    };
    auto set_lights = [&](const int* lights, int count) {
        if (count == last_count && std::equal(lights, lights + count, last_lights)) return;
        std::copy(lights, lights + count, last_lights);
        last_count = count;
        Vec4 pos[kMaxLightsPerDraw], dir[kMaxLightsPerDraw], col[kMaxLightsPerDraw];
        float inner[kMaxLightsPerDraw];
        for (int i = 0; i < count; ++i) {
            const DrawLight& l = f.lights[lights[i]];
            float half = l.spot_angle * 0.5f * mathf::deg2rad;
            pos[i] = Vec4(l.position, static_cast<float>(light_type_code(l.type)));
            dir[i] = Vec4(l.direction, std::cos(half));
            col[i] = Vec4(l.color, l.range);
            inner[i] = std::cos(half * 0.8f);
        }
        if (count > 0) {
            glUniform4fv(loc_pos, count, &pos[0].x);
            glUniform4fv(loc_dir, count, &dir[0].x);
            glUniform4fv(loc_col, count, &col[0].x);
            glUniform1fv(loc_inner, count, inner);
        }
    };
    // Per draw uniforms: set again after a change of program.
    auto set_draw = [&](const DrawMesh& d, glm::mat3 nm) {
        glUniformMatrix4fv(loc_model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix3fv(loc_normal, 1, GL_FALSE, glm::value_ptr(nm));
        glUniform4fv(loc_lm_st, 1, &d.lightmap_scale_offset.x);
        glUniform3fv(loc_lmt, 1, &d.lightmap_tint.x);
        const Material& m = *d.material;
        if (&m != last_material) {
            if (see_through) {
                if (m.blend == BlendMode::additive)
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                else
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            glUniform4fv(loc_color, 1, &m.color.x);
            glUniform3fv(loc_em, 1, &m.emission.x);
            glUniform4f(loc_st, m.texture_scale.x, m.texture_scale.y, m.texture_offset.x, m.texture_offset.y);
            glUniform1f(loc_multi, m.get_float("_Multi", 1.0f));
            glUniform1f(loc_gloss, mathf::clamp01(m.get_float("_Glossiness", 0.0f)));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture(m.texture.get()));
        }
        if (first || d.lightmap != last_lightmap) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, texture(d.lightmap));
            glActiveTexture(GL_TEXTURE0);
            last_lightmap = d.lightmap;
        }
        last_material = &m;
        first = false;
    };
    for (const DrawMesh& d : list) {
        unsigned k = mesh_switches(f, d);
        Program* whole = k == key && p ? p : mesh_variants_.get(k);
        if (!whole) continue;
        key = k;
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
        MeshGL& g = mesh(*d.mesh);
        std::vector<LitRegion>& regions = regions_;
        if (split_ && regions_on_)
            lit_regions(f, d, vp, view, regions);
        else
            regions.clear();
        auto draw_whole = [&] {
            use(whole);
            set_draw(d, nm);
            set_lights(d.lights.data(), d.light_count);
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        };
        if (regions.empty()) {
            draw_whole();
            continue;
        }
        // Each region with the lights that reach it, in the draw's order; with all of them where
        // that variant is not built (none is built in play, so a frame never stalls on one), and
        // the draw whole when no region has its own.
        std::vector<LightPart>& parts = parts_;
        parts.clear();
        bool fewer = false;
        for (const LitRegion& r : regions) {
            LightPart part{r.rect.cut(clip), whole, {}, 0};
            if (part.rect.empty()) continue;
            for (int i = 0; i < d.light_count; ++i)
                if (r.lights >> i & 1u) part.lights[part.count++] = d.lights[i];
            if (part.count < d.light_count) part.program = mesh_variants_.built(mesh_switches(f, d, part.lights, part.count));
            if (!part.program || part.count == d.light_count) {
                part.program = whole;
                part.count = d.light_count;
                std::copy(d.lights.begin(), d.lights.begin() + part.count, part.lights);
            } else {
                fewer = true;
            }
            parts.push_back(part);
        }
        if (!fewer) {
            draw_whole();
            continue;
        }
        glEnable(GL_SCISSOR_TEST);
        for (const LightPart& part : parts) {
            const PixelRect& c = part.rect;
            const int* lights = part.lights;
            const int n = part.count;
            Program* before = p;
            use(part.program);
            if (p != before || &part == &parts.front()) set_draw(d, nm);
            set_lights(lights, n);
            glScissor(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
            if (n < d.light_count) ++regions_drawn_;
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        }
        if (scissored)
            glScissor(box[0], box[1], box[2], box[3]);
        else
            glDisable(GL_SCISSOR_TEST);
        // The next draw finds its own program again.
        key = ~0u;
        p = nullptr;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

bool GLBackend::use_quad(const glm::mat4& m, QuadLook look, GLuint tex, const FrameData* fog, bool additive,
                         int fill, float amount, int origin, bool clockwise, float blood, Vec2 target) {
    unsigned key = 0;
    if (look == QuadLook::textured && tex != white_) key |= kQuadTextured;
    if (look == QuadLook::glyph) key |= kQuadGlyph;
    if (look == QuadLook::dot) key |= kQuadDot;
    if (fill > 0) key |= kQuadFill;
    if (fog) {
        key |= kQuadFog;
        if (additive) key |= kQuadAdditive;
    }
    if (blood > 0.0f) key |= kQuadTint;
    Program* p = quad_variants_.get(key);
    if (!p) return false;
    glUseProgram(p->id);
    glUniformMatrix4fv((*p)["u_matrix"], 1, GL_FALSE, glm::value_ptr(m));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (fill > 0) {
        glUniform1i((*p)["u_fill"], fill);
        glUniform1f((*p)["u_fill_amount"], amount);
        glUniform1i((*p)["u_fill_origin"], origin);
        glUniform1i((*p)["u_fill_clockwise"], clockwise ? 1 : 0);
    }
    if (fog) {
        glUniform3fv((*p)["u_fog_color"], 1, &fog->fog_color.x);
        glUniform2f((*p)["u_fog_range"], fog->fog_start, fog->fog_end);
        glUniform3fv((*p)["u_camera_pos"], 1, &fog->camera_position.x);
    }
    if (blood > 0.0f) {
        glUniform1f((*p)["u_blood"], blood);
        glUniform2f((*p)["u_target"], target.x, target.y);
    }
    return true;
}

void GLBackend::submit(const std::vector<Vertex>& v) {
    if (v.empty()) return;
    glBindVertexArray(quad_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    glBindVertexArray(0);
}

// corners: bottom-left, top-left, top-right, bottom-right.
void GLBackend::push_quad(std::vector<Vertex>& out, const Vec3 c[4], const Vec2 uv0, const Vec2 uv1, const Color& col,
                          Vec2 l0, Vec2 l1) {
    auto vert = [&](int i, float u, float v, float lx, float ly) {
        out.push_back({c[i].x, c[i].y, c[i].z, u, v, col.x, col.y, col.z, col.w, lx, ly});
    };
    vert(0, uv0.x, uv0.y, l0.x, l0.y);
    vert(1, uv0.x, uv1.y, l0.x, l1.y);
    vert(2, uv1.x, uv1.y, l1.x, l1.y);
    vert(0, uv0.x, uv0.y, l0.x, l0.y);
    vert(2, uv1.x, uv1.y, l1.x, l1.y);
    vert(3, uv1.x, uv0.y, l1.x, l0.y);
}

void GLBackend::draw_particles(const FrameData& f) {
    if (f.particles.empty()) return;
    glm::mat4 vp = f.projection * f.view;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (const DrawParticles& ps : f.particles) {
        bool additive = ps.blend == BlendMode::additive;
        glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        if (!use_quad(vp, ps.texture ? QuadLook::textured : QuadLook::dot, texture(ps.texture), f.fog ? &f : nullptr,
                      additive))
            continue;
        scratch_.clear();
        for (std::size_t i = 0; i < ps.positions.size(); ++i) {
            Vec3 r = f.camera_right * (ps.sizes[i] * 0.5f), u = f.camera_up * (ps.sizes[i] * 0.5f);
            Vec3 p = ps.positions[i];
            Vec3 c[4] = {p - r - u, p - r + u, p + r + u, p + r - u};
            push_quad(scratch_, c, {0, 0}, {1, 1}, ps.colors[i]);
        }
        submit(scratch_);
    }
    glDepthMask(GL_TRUE);
}

void GLBackend::draw_flares(const FrameData& f, const Rect& vp) {
    if (f.flares.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glm::mat4 ortho = glm::ortho(vp.x, vp.x + vp.width, vp.y, vp.y + vp.height);
    if (!use_quad(ortho, QuadLook::dot, white_)) {
        glEnable(GL_DEPTH_TEST);
        return;
    }
    scratch_.clear();
    for (const DrawFlare& fl : f.flares) {
        Vec2 centre(vp.x + fl.position.x * vp.width, vp.y + fl.position.y * vp.height);
        float h = fl.size * vp.height * 0.5f;
        Vec3 c[4] = {{centre.x - h, centre.y - h, 0}, {centre.x - h, centre.y + h, 0}, {centre.x + h, centre.y + h, 0},
                     {centre.x + h, centre.y - h, 0}};
        push_quad(scratch_, c, {0, 0}, {1, 1}, fl.color);
    }
    submit(scratch_);
    glEnable(GL_DEPTH_TEST);
}

void GLBackend::upload_atlas() {
    if (!atlas_.dirty()) return;
    glBindTexture(GL_TEXTURE_2D, atlas_tex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int y0 = atlas_.dirty_min(), rows = atlas_.dirty_max() - atlas_.dirty_min();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, atlas_.size(), rows, GL_RED, GL_UNSIGNED_BYTE,
                    atlas_.pixels().data() + static_cast<std::size_t>(y0) * atlas_.size());
    atlas_.mark_clean();
}

void GLBackend::draw_image(const UISystem::DrawItem& item, const Image& img, int target_w, int target_h, float blood) {
    Color col = img.color;
    col.w = item.alpha;
    if (col.w <= 0.0f) return;
    const auto& k = item.corners;
    Vec2 l0(0.0f), l1(1.0f);
    // Aspect kept: the sprite fits inside the rectangle, centred.
    std::shared_ptr<Texture> tex = sprite(img);
    if (tex && img.preserve_aspect && tex->width() > 0 && tex->height() > 0) {
        float w = vec::distance(k[0], k[3]), h = vec::distance(k[0], k[1]);
        float want = static_cast<float>(tex->width()) / tex->height();
        if (w > 0 && h > 0) {
            if (w / h > want) {
                float s = want * h / w;
                l0.x = 0.5f - s * 0.5f, l1.x = 0.5f + s * 0.5f;
            } else {
                float s = (w / want) / h;
                l0.y = 0.5f - s * 0.5f, l1.y = 0.5f + s * 0.5f;
            }
        }
    }
    int radial = 0;
    float amount = mathf::clamp01(img.fill_amount);
    switch (img.fill_method) {
        case FillMethod::horizontal:
            if (img.fill_origin == 1) l0.x = l1.x - (l1.x - l0.x) * amount; else l1.x = l0.x + (l1.x - l0.x) * amount;
            break;
        case FillMethod::vertical:
            if (img.fill_origin == 1) l0.y = l1.y - (l1.y - l0.y) * amount; else l1.y = l0.y + (l1.y - l0.y) * amount;
            break;
        case FillMethod::radial90: radial = 1; break;
        case FillMethod::radial180: radial = 2; break;
        case FillMethod::radial360: radial = 3; break;
        case FillMethod::none: break;
    }
    if (amount <= 0.0f && img.fill_method != FillMethod::none) return;
    // A point of the rectangle from fractions along its bottom and left edges (rotation kept).
    auto at = [&](float u, float v) { return k[0] + (k[3] - k[0]) * u + (k[1] - k[0]) * v; };
    Vec3 c[4] = {at(l0.x, l0.y), at(l0.x, l1.y), at(l1.x, l1.y), at(l1.x, l0.y)};
    glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_));
    if (target_w <= 0 || target_h <= 0) target_w = width_, target_h = height_;
    if (!use_quad(ortho, QuadLook::textured, texture(tex.get()), nullptr, false, radial, amount, img.fill_origin,
                  img.fill_clockwise, blood, Vec2(static_cast<float>(target_w), static_cast<float>(target_h))))
        return;
    scratch_.clear();
    push_quad(scratch_, c, l0, l1, col, l0, l1);
    if (blood > 0.0f) {
        // The tint covers every pixel, the picture's clear texels too.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        submit(scratch_);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else if (tex && radial == 0)
        submit_where_seen(scratch_, *tex, c, l0, l1, target_w, target_h);
    else
        submit(scratch_);
}

std::shared_ptr<Texture> GLBackend::sprite(const Image& img) {
    if (img.sprite.empty()) return nullptr;
    auto& slot = sprites_[img.sprite];
    if (!slot) slot = Texture::load(img.sprite);
    return slot;
}

bool GLBackend::AlphaMap::any(int x0, int y0, int x1, int y1) const {
    if (width <= 0 || height <= 0) return false;
    if (x1 - x0 + 1 >= width) x0 = 0, x1 = width - 1;
    if (y1 - y0 + 1 >= height) y0 = 0, y1 = height - 1;
    auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    int ax = wrap(x0, width), bx = ax + (x1 - x0), ay = wrap(y0, height), by = ay + (y1 - y0);
    // The range split where it wraps past the last column or row.
    std::uint32_t n = 0;
    for (auto [cx0, cx1] : {std::pair{ax, std::min(bx, width - 1)}, std::pair{0, bx - width}})
        for (auto [cy0, cy1] : {std::pair{ay, std::min(by, height - 1)}, std::pair{0, by - height}})
            if (cx1 >= cx0 && cy1 >= cy0) n += count(cx0, cy0, cx1 + 1, cy1 + 1);
    return n > 0;
}

const GLBackend::AlphaMap& GLBackend::alpha_map(const Texture& t) {
    AlphaMap& a = alpha_maps_[&t];
    if (a.version == t.version() && a.version != 0) return a;
    a.version = t.version();
    a.width = t.width();
    a.height = t.height();
    std::size_t s = static_cast<std::size_t>(a.width) + 1;
    a.sums.assign(s * (static_cast<std::size_t>(a.height) + 1), 0);
    const auto& px = t.pixels();
    for (int y = 0; y < a.height; ++y) {
        // GL row y is the file's row height - 1 - y (see texture()).
        const std::uint8_t* row = &px[static_cast<std::size_t>(a.height - 1 - y) * a.width * 4];
        std::uint32_t run = 0;
        for (int x = 0; x < a.width; ++x) {
            run += row[x * 4 + 3] != 0 ? 1u : 0u;
            a.sums[(y + 1) * s + x + 1] = a.sums[y * s + x + 1] + run;
        }
    }
    return a;
}

// A screen-wide overlay (rain on the lens, the blood's clear middle) is mostly texels of alpha 0,
// which blend to what is already there. Drawn only within the scissor boxes of the screen tiles
// whose texels are not all clear, the same triangles give the same pixels there and leave the rest
// as they were. Only for an upright rectangle magnifying its texture (under 0.85 texels a pixel,
// a level of detail below zero with room for the driver's rounding), so that only the base
// level's texels, each pixel reading the 2x2 around it, are sampled.
void GLBackend::submit_where_seen(const std::vector<Vertex>& v, const Texture& tex, const Vec3 c[4], Vec2 uv0,
                                  Vec2 uv1, int target_w, int target_h) {
    constexpr int kTile = 32;
    // The rectangle in the target's pixels.
    const float kx = static_cast<float>(target_w) / std::max(1, width_), ky = static_cast<float>(target_h) / std::max(1, height_);
    float X0 = c[0].x * kx, Y0 = c[0].y * ky, X1 = c[2].x * kx, Y1 = c[2].y * ky;
    int tw = tex.width(), th = tex.height();
    bool upright = c[1].x == c[0].x && c[1].y == c[2].y && c[3].x == c[2].x && c[3].y == c[0].y;
    float sx = X1 > X0 ? (uv1.x - uv0.x) * tw / (X1 - X0) : 0.0f, sy = Y1 > Y0 ? (uv1.y - uv0.y) * th / (Y1 - Y0) : 0.0f;
    bool magnified = sx > 0.0f && sy > 0.0f && sx <= 0.85f && sy <= 0.85f;
    int px0 = std::max(0, static_cast<int>(std::floor(X0))), py0 = std::max(0, static_cast<int>(std::floor(Y0)));
    int px1 = std::min(target_w, static_cast<int>(std::ceil(X1))), py1 = std::min(target_h, static_cast<int>(std::ceil(Y1)));
    if (!upright || !magnified || tw <= 0 || th <= 0 || (px1 - px0) * (py1 - py0) < 4 * kTile * kTile) {
        submit(v);
        return;
    }
    const AlphaMap& a = alpha_map(tex);
    // Texel coordinate (texel centres at integers) of a screen coordinate, and the texels a pixel
    // range reads, widened by one for rounding.
    auto tx = [&](float x) { return (uv0.x + (x - X0) / (X1 - X0) * (uv1.x - uv0.x)) * tw - 0.5f; };
    auto ty = [&](float y) { return (uv0.y + (y - Y0) / (Y1 - Y0) * (uv1.y - uv0.y)) * th - 0.5f; };
    struct Box {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    for (int y = py0; y < py1; y += kTile) {
        int y1 = std::min(py1, y + kTile);
        int t0 = static_cast<int>(std::floor(ty(y + 0.5f))) - 1, t1 = static_cast<int>(std::floor(ty(y1 - 0.5f))) + 2;
        int run = -1;
        for (int x = px0; x < px1; x += kTile) {
            int x1 = std::min(px1, x + kTile);
            int s0 = static_cast<int>(std::floor(tx(x + 0.5f))) - 1, s1 = static_cast<int>(std::floor(tx(x1 - 0.5f))) + 2;
            bool seen = a.any(s0, t0, s1, t1);
            if (seen && run < 0) run = x;
            if ((!seen || x1 == px1) && run >= 0) {
                boxes.push_back({run, y, (seen ? x1 : x) - run, y1 - y});
                run = -1;
            }
        }
    }
    std::size_t covered = 0;
    for (const Box& b : boxes) covered += static_cast<std::size_t>(b.w) * b.h;
    if (covered * 10 >= static_cast<std::size_t>(px1 - px0) * (py1 - py0) * 9) {
        submit(v);
        return;
    }
    if (boxes.empty()) return;
    glBindVertexArray(quad_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STREAM_DRAW);
    glEnable(GL_SCISSOR_TEST);
    for (const Box& b : boxes) {
        glScissor(b.x, b.y, b.w, b.h);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

void GLBackend::draw_text(const UISystem::DrawItem& item, const Text& text, bool glyphs_only) {
    if (text.text.empty() || item.alpha <= 0.0f) return;
    FontLibrary& fonts = FontLibrary::get();
    if (!fonts.available()) return;
    const auto& k = item.corners;
    float x0 = std::min({k[0].x, k[1].x, k[2].x, k[3].x}), x1 = std::max({k[0].x, k[1].x, k[2].x, k[3].x});
    float y0 = std::min({k[0].y, k[1].y, k[2].y, k[3].y}), y1 = std::max({k[0].y, k[1].y, k[2].y, k[3].y});
    float scale = item.canvas ? item.canvas->scale_factor() : 1.0f;
    // Scale and rotation of the object show in its corners; the text follows their size only.
    int px = std::max(1, static_cast<int>(std::lround(text.font_size * scale)));
    // A word wider than the box is drawn smaller, whole, rather than broken over two lines.
    px = std::max(1, static_cast<int>(fit_words(fonts, text.text, static_cast<float>(px), x1 - x0, text.font)));
    TextLayout layout = layout_text(fonts, text.text, static_cast<float>(px), Rect{x0, y0, x1 - x0, y1 - y0}, text.alignment,
                                    text.line_spacing, true, text.font);
    Color col = text.color;
    col.w = item.alpha;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int gen = atlas_.generation();
        scratch_.clear();
        for (const PlacedGlyph& g : layout.glyphs) {
            auto e = atlas_.get(fonts, g.glyph, px);
            if (!e) continue;
            float gx = std::round(g.pen.x) + e->x0, top = std::round(g.pen.y) - e->y0;
            Vec3 c[4] = {{gx, top - e->height, 0}, {gx, top, 0}, {gx + e->width, top, 0}, {gx + e->width, top - e->height, 0}};
            push_quad(scratch_, c, Vec2(e->uv_min.x, e->uv_max.y), Vec2(e->uv_max.x, e->uv_min.y), col);
        }
        if (atlas_.generation() == gen) break;
    }
    if (glyphs_only) return;
    upload_atlas();
    glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(width_), 0.0f, static_cast<float>(height_));
    if (!use_quad(ortho, QuadLook::glyph, atlas_tex_)) return;
    submit(scratch_);
}

void GLBackend::draw_ui(const FrameData& f, std::size_t first) {
    if (f.ui.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (std::size_t i = 0; i < f.ui.size(); ++i) {
        const auto& item = f.ui[i];
        if (!item.graphic) continue;
        if (i < first) {
            if (auto* txt = dynamic_cast<const Text*>(item.graphic)) draw_text(item, *txt, true);
        } else if (auto* img = dynamic_cast<const Image*>(item.graphic)) {
            draw_image(item, *img);
        } else if (auto* txt = dynamic_cast<const Text*>(item.graphic)) {
            draw_text(item, *txt);
        }
    }
}

// The last UI item that hides the whole target (a fade to black): a plain-colour image at full
// alpha over every pixel. Blended at alpha 1 it leaves its own colour whatever was below, so
// nothing under it need be drawn. -1 when there is none.
int GLBackend::ui_cover(const FrameData& f) const {
    for (std::size_t i = f.ui.size(); i-- > 0;) {
        const auto& item = f.ui[i];
        auto* img = dynamic_cast<const Image*>(item.graphic);
        if (!img || !img->sprite.empty() || img->fill_method != FillMethod::none || !(item.alpha >= 1.0f)) continue;
        const auto& k = item.corners;
        float x0 = k[0].x, y0 = k[0].y, x1 = k[2].x, y1 = k[2].y;
        bool upright = k[1].x == x0 && k[1].y == y1 && k[3].x == x1 && k[3].y == y0;
        bool flat = k[0].z == 0.0f && k[1].z == 0.0f && k[2].z == 0.0f && k[3].z == 0.0f;
        if (upright && flat && x0 <= 0.0f && y0 <= 0.0f && x1 >= static_cast<float>(width_) &&
            y1 >= static_cast<float>(height_))
            return static_cast<int>(i);
    }
    return -1;
}

std::size_t GLBackend::screen_overlays(const FrameData& f) const {
    std::size_t i = 0, after = 0;
    for (; i < f.ui.size(); ++i) {
        const auto& item = f.ui[i];
        if (!item.graphic || !(item.alpha > 0.0f)) continue;  // draws nothing
        auto* img = dynamic_cast<const Image*>(item.graphic);
        if (!img) {
            auto* txt = dynamic_cast<const Text*>(item.graphic);
            if (txt && txt->text.empty()) continue;
            break;
        }
        // Exactly the screen, its texture stretched over it.
        const auto& k = item.corners;
        bool screen = k[0] == Vec3(0.0f) && k[1] == Vec3(0.0f, static_cast<float>(height_), 0.0f) &&
                      k[2] == Vec3(static_cast<float>(width_), static_cast<float>(height_), 0.0f) &&
                      k[3] == Vec3(static_cast<float>(width_), 0.0f, 0.0f);
        if (!screen || img->fill_method != FillMethod::none || img->preserve_aspect) break;
        after = i + 1;
    }
    return after;
}

GLBackend::SceneLayout GLBackend::scene_layout(const FrameData& f) const {
    SceneLayout l;
    int w = std::max(1, width_), h = std::max(1, height_);
    float s = mathf::clamp(f.resolution_scale, 0.1f, 1.0f);
    l.w = std::max(1, static_cast<int>(std::lround(w * s)));
    l.h = std::max(1, static_cast<int>(std::lround(h * s)));
    l.scaled = l.w != w || l.h != h;
    // A double image would double the pictures too: they stay above it, drawn with the UI.
    std::size_t overlays = f.double_vision > 0.0f ? 0 : screen_overlays(f);
    // The blood's tint lies under the screen-wide pictures: into a smaller 3D image, blended with
    // the first of them, it leaves the post pass a copy and the pictures drawn at the image's size.
    // (At full size the post pass's tint and the pictures' clear texels left out cost less than the
    // first picture blended over every pixel.)
    l.tint = f.blood > 0.0f && overlays > 0 && l.scaled;
    // With no screen effect at full resolution the post pass would only copy the image: draw the
    // scene straight into the target then, its alpha kept at 1 as the copy would leave it.
    l.direct = !l.scaled && f.double_vision <= 0.0f && f.blood <= 0.0f && target_has_depth_;
    // Straight into the target they are drawn with the UI, and over the post pass's tint when it
    // lays one; with their own tint or none they go into the image.
    l.overlays = l.tint || (!l.direct && f.blood <= 0.0f) ? overlays : 0;
    return l;
}

// Each variant drawn once where a frame draws it, in the same state, into one pixel that the next
// frame draws over: the driver builds its code for that state now. Every texture and mesh is
// uploaded on the way.
void GLBackend::prepare(const FrameData& f) {
    if (!f.has_camera) return;
    // As frames without a screen effect draw (effects come and go).
    FrameData plain;
    plain.resolution_scale = f.resolution_scale;
    const SceneLayout layout = scene_layout(plain);
    const int sw = layout.w, sh = layout.h;
    const bool direct = layout.direct;
    if (!direct) ensure_scene_target(sw, sh);
    // The driver's code depends on the textures too (their size and mipmaps): one draw for each
    // variant, blend and pair of textures.
    auto first_of_each = [&](const std::vector<DrawMesh>& list, bool see_through) {
        std::vector<DrawMesh> out;
        struct Seen {
            unsigned key;
            int blend;
            GLuint tex, lightmap;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
        for (const DrawMesh& d : list) {
            mesh(*d.mesh);
            Seen k{mesh_switches(f, d), see_through ? static_cast<int>(d.material->blend) : 0,
                   texture(d.material->texture.get()), texture(d.lightmap)};
            if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
            seen.push_back(k);
            out.push_back(d);
        }
        return out;
    };
    std::vector<DrawMesh> opaque = first_of_each(f.opaque, false), see_through = first_of_each(f.see_through, true);
    // The variants of the regions a draw is cut into (see draw_meshes): its lights with some of
    // the near ones left out, in their order. A draw of many kinds of near light would have
    // hundreds; its first few are readied, and where another is wanted the region has them all.
    auto with_fewer_lights = [&](std::vector<DrawMesh>& list) {
        constexpr int kMostPerDraw = 12;
        std::vector<DrawMesh> more;
        struct Seen {
            unsigned key;
            int blend;
            const Texture *tex, *lightmap;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> keys;
        for (const DrawMesh& d : list) {
            if (!d.material->lit) continue;
            unsigned near = 0;
            for (int i = 0; i < d.light_count; ++i)
                if (f.lights[d.lights[i]].type != LightType::directional) near |= 1u << i;
            if (!near) continue;
            int added = 0;
            // Every subset of the near lights, the larger first.
            for (unsigned drop = 1; drop <= near && added < kMostPerDraw; ++drop) {
                if ((drop & near) != drop) continue;
                DrawMesh e = d;
                e.light_count = 0;
                for (int i = 0; i < d.light_count; ++i)
                    if (!(drop >> i & 1u)) e.lights[e.light_count++] = d.lights[i];
                Seen k{mesh_switches(f, e), static_cast<int>(d.material->blend), d.material->texture.get(), d.lightmap};
                if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
                keys.push_back(k);
                more.push_back(e);
                ++added;
            }
        }
        list.insert(list.end(), more.begin(), more.end());
    };
    with_fewer_lights(opaque);
    with_fewer_lights(see_through);
    split_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? target_ : scene_fbo_);
    glViewport(0, 0, sw, sh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, direct ? GL_FALSE : GL_TRUE);
    draw_meshes(f, opaque, false);
    draw_meshes(f, see_through, true);
    split_ = true;
    draw_particles(f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!direct) {
        // Screen-wide pictures into the smaller 3D image, then the post pass.
        glViewport(0, 0, sw, sh);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const auto& item : f.ui)
            if (auto* img = dynamic_cast<const Image*>(item.graphic)) draw_image(item, *img, sw, sh);
    }
    // A hurt player's frame lays the blood with the first screen-wide picture into the smaller image.
    if (std::size_t n = layout.scaled ? screen_overlays(f) : 0; n > 0) {
        glViewport(0, 0, sw, sh);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (std::size_t i = 0; i < n; ++i)
            if (auto* img = dynamic_cast<const Image*>(f.ui[i].graphic); img && f.ui[i].alpha > 0.0f) {
                draw_image(f.ui[i], *img, sw, sh, 1.0f);
                break;
            }
    }
    if (!direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        glViewport(0, 0, std::max(1, width_), std::max(1, height_));
        glDisable(GL_BLEND);
        if (Program* p = post_variants_.get((f.double_vision > 0.0f ? kDouble : 0u) | (f.blood > 0.0f ? kBlood : 0u))) {
            glUseProgram(p->id);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, scene_color_);
            glBindVertexArray(empty_vao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
        }
    }
    // The UI's pictures and texts, over the same pixel.
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glViewport(0, 0, std::max(1, width_), std::max(1, height_));
    glDisable(GL_DEPTH_TEST);
    draw_ui(f, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
}

void GLBackend::draw(const FrameData& f) {
    regions_drawn_ = 0;
    int w = std::max(1, width_), h = std::max(1, height_);
    if (int cover = ui_cover(f); cover >= 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        draw_ui(f, static_cast<std::size_t>(cover));
        glDisable(GL_BLEND);
        glUseProgram(0);
        return;
    }
    const SceneLayout layout = scene_layout(f);
    const int sw = layout.w, sh = layout.h;
    const bool direct = layout.direct;
    if (!direct) ensure_scene_target(sw, sh);

    glBindFramebuffer(GL_FRAMEBUFFER, direct ? target_ : scene_fbo_);
    glViewport(0, 0, sw, sh);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool covers = f.has_camera && f.viewport.x <= 0.0f && f.viewport.y <= 0.0f &&
                  f.viewport.x + f.viewport.width >= static_cast<float>(w) &&
                  f.viewport.y + f.viewport.height >= static_cast<float>(h);
    // The camera's own clear covers the whole image then.
    if (!covers) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (f.has_camera) {
        // The camera's rectangle, in the scaled image.
        float kx = static_cast<float>(sw) / w, ky = static_cast<float>(sh) / h;
        int vx = static_cast<int>(std::lround(f.viewport.x * kx)), vy = static_cast<int>(std::lround(f.viewport.y * ky));
        int vw = std::max(1, static_cast<int>(std::lround(f.viewport.width * kx)));
        int vh = std::max(1, static_cast<int>(std::lround(f.viewport.height * ky)));
        glViewport(vx, vy, vw, vh);
        glEnable(GL_SCISSOR_TEST);
        glScissor(vx, vy, vw, vh);
        glClearColor(f.clear_color.x, f.clear_color.y, f.clear_color.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        if (direct) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        draw_meshes(f, f.opaque, false);
        draw_meshes(f, f.see_through, true);
        draw_particles(f);
        draw_flares(f, Rect{static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw), static_cast<float>(vh)});
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    // Screen-wide images straight over a smaller 3D image (rain on the lens, the blood of a hurt
    // player) are drawn into it, at its size: a pass over every pixel of the screen fewer each.
    // The blood's tint, when there is one, goes with the first of them.
    // (Under a double image they stay above it, drawn with the UI.)
    const std::size_t ui_first = layout.overlays;
    if (ui_first > 0) {
        glViewport(0, 0, sw, sh);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        bool tint = layout.tint;
        for (std::size_t i = 0; i < ui_first; ++i)
            if (auto* img = dynamic_cast<const Image*>(f.ui[i].graphic); img && f.ui[i].alpha > 0.0f) {
                draw_image(f.ui[i], *img, sw, sh, tint ? f.blood : 0.0f);
                tint = false;
            }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    if (!direct) {
        unsigned key = (f.double_vision > 0.0f ? kDouble : 0u) | (f.blood > 0.0f && !layout.tint ? kBlood : 0u);
        if (Program* p = post_variants_.get(key)) {
            glUseProgram(p->id);
            glUniform1f((*p)["u_double"], f.double_vision);
            glUniform1f((*p)["u_blood"], f.blood);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, scene_color_);
            glBindVertexArray(empty_vao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
        }
    }

    draw_ui(f, ui_first);
    glDisable(GL_BLEND);
    glUseProgram(0);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        static int reported = 0;
        if (reported++ < 5) log::warn("render: GL error 0x{:x} in a frame", e);
    }
}

bool GLBackend::read_pixels(int& w, int& h, std::vector<std::uint8_t>& rgba) {
    w = width_;
    h = height_;
    if (w <= 0 || h <= 0) return false;
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

std::unique_ptr<RenderBackend> new_gl_backend(int width, int height, unsigned framebuffer, std::string* error) {
    auto b = std::make_unique<GLBackend>(width, height, framebuffer);
    if (!b->init(error)) return nullptr;
    return b;
}

}  // namespace engine
