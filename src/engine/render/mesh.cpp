#include "engine/render/mesh.h"

#include "engine/core/asset_roots.h"
#include "engine/core/log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unordered_map>

namespace engine {

Bounds Bounds::transformed(const glm::mat4& m) const {
    Bounds out;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        Vec3 c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        Vec3 w = Vec3(m * Vec4(c, 1.0f));
        if (first) {
            out.min = out.max = w;
            first = false;
        } else {
            out.encapsulate(w);
        }
    }
    return out;
}

void Mesh::changed() {
    if (positions.empty()) {
        bounds_ = Bounds{};
    } else {
        bounds_.min = bounds_.max = positions[0];
        for (const Vec3& p : positions) bounds_.encapsulate(p);
    }
    version_ = detail::next_asset_version();
}

void Mesh::complete() {
    if (uvs.size() != positions.size()) uvs.resize(positions.size(), Vec2(0.0f));
    if (normals.size() != positions.size()) {
        normals.assign(positions.size(), Vec3(0.0f));
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
            Vec3 n = glm::cross(b - a, c - a);
            for (int k = 0; k < 3; ++k) normals[indices[i + k]] += n;
        }
        for (Vec3& n : normals) n = vec::normalized(n);
    }
    changed();
}

namespace {

struct Builder {
    std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
    std::uint32_t add(Vec3 p, Vec3 n, Vec2 uv) {
        m->positions.push_back(p);
        m->normals.push_back(n);
        m->uvs.push_back(uv);
        return static_cast<std::uint32_t>(m->positions.size() - 1);
    }
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) { m->indices.insert(m->indices.end(), {a, b, c}); }
    // Corners in order around the face.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
        std::uint32_t i = add(a, n, {0, 0}), j = add(b, n, {1, 0}), k = add(c, n, {1, 1}), l = add(d, n, {0, 1});
        tri(i, j, k);
        tri(i, k, l);
    }
    std::shared_ptr<Mesh> done(std::string name) {
        m->name = std::move(name);
        m->changed();
        return m;
    }
};

std::shared_ptr<Mesh> make_box() {
    Builder b;
    const float h = 0.5f;
    b.quad({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});  // front (faces -Z)
    b.quad({h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}, {0, 0, 1});
    b.quad({h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}, {1, 0, 0});
    b.quad({-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-1, 0, 0});
    b.quad({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});
    b.quad({-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});
    return b.done("box");
}

std::shared_ptr<Mesh> make_plane() {
    Builder b;
    b.quad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
    return b.done("plane");
}

std::shared_ptr<Mesh> make_quad() {
    Builder b;
    b.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return b.done("quad");
}

// A ring-and-stack body of revolution about Y: profile(t) gives (radius, y, normal radial, normal y).
template <class F>
void lathe(Builder& b, int slices, int stacks, F profile) {
    std::uint32_t base = static_cast<std::uint32_t>(b.m->positions.size());
    for (int s = 0; s <= stacks; ++s) {
        float t = static_cast<float>(s) / stacks;
        Vec4 p = profile(t);
        for (int i = 0; i <= slices; ++i) {
            float a = 2.0f * mathf::pi * i / slices;
            float cx = std::cos(a), sz = std::sin(a);
            b.add({p.x * cx, p.y, p.x * sz}, vec::normalized(Vec3(p.z * cx, p.w, p.z * sz)),
                  {static_cast<float>(i) / slices, t});
        }
    }
    for (int s = 0; s < stacks; ++s)
        for (int i = 0; i < slices; ++i) {
            std::uint32_t a = base + s * (slices + 1) + i, c = a + slices + 1;
            b.tri(a, c, a + 1);
            b.tri(a + 1, c, c + 1);
        }
}

std::shared_ptr<Mesh> make_sphere() {
    Builder b;
    lathe(b, 24, 16, [](float t) {
        float phi = mathf::pi * (t - 0.5f);
        return Vec4(0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
    });
    return b.done("sphere");
}

std::shared_ptr<Mesh> make_capsule() {
    Builder b;
    // Lower cap, side, upper cap; the side has its own rows so its normals stay radial.
    lathe(b, 24, 8, [](float t) {
        float phi = mathf::pi * 0.5f * (t - 1.0f);
        return Vec4(0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
    });
    lathe(b, 24, 1, [](float t) { return Vec4(0.5f, -0.5f + t, 1.0f, 0.0f); });
    lathe(b, 24, 8, [](float t) {
        float phi = mathf::pi * 0.5f * t;
        return Vec4(0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
    });
    return b.done("capsule");
}

std::shared_ptr<Mesh> make_cylinder() {
    Builder b;
    lathe(b, 24, 1, [](float t) { return Vec4(0.5f, -1.0f + 2.0f * t, 1.0f, 0.0f); });
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? 1.0f : -1.0f;
        Vec3 n(0, y, 0);
        std::uint32_t c = b.add({0, y, 0}, n, {0.5f, 0.5f});
        for (int i = 0; i <= 24; ++i) {
            float a = 2.0f * mathf::pi * i / 24;
            b.add({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (std::uint32_t i = 0; i < 24; ++i) b.tri(c, c + 1 + i, c + 2 + i);
    }
    return b.done("cylinder");
}

struct PrimitiveEntry {
    const char* name;
    std::shared_ptr<Mesh> (*make)();
};
constexpr PrimitiveEntry kPrimitives[] = {{"box", make_box},       {"cube", make_box},       {"plane", make_plane},
                                          {"quad", make_quad},     {"sphere", make_sphere},  {"capsule", make_capsule},
                                          {"cylinder", make_cylinder}};

std::mutex g_mutex;

// OBJ indices are 1-based; negative ones count back from the end.
bool obj_index(std::string_view s, std::size_t count, int& out) {
    if (s.empty()) {
        out = -1;
        return true;
    }
    // Up to nine digits read here (no overflow possible); longer ones, and their range check, are
    // from_chars'. Anything after the digits is ignored either way.
    const char* p = s.data();
    const char* end = p + s.size();
    bool negative = *p == '-';
    if (negative) ++p;
    const char* stop = end - p > 9 ? p + 9 : end;
    const char* q = p;
    unsigned d = 0;
    int v = 0;
    while (q != stop && (d = static_cast<unsigned char>(*q) - static_cast<unsigned>('0')) < 10) {
        v = v * 10 + static_cast<int>(d);
        ++q;
    }
    if (q == p) return false;
    if (q == stop && q != end && static_cast<unsigned>(static_cast<unsigned char>(*q) - '0') < 10) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (r.ec != std::errc()) return false;
    } else if (negative) {
        v = -v;
    }
    if (v == 0) return false;
    long idx = v > 0 ? v - 1 : static_cast<long>(count) + v;
    if (idx < 0 || idx >= static_cast<long>(count)) return false;
    out = static_cast<int>(idx);
    return true;
}

}  // namespace

bool Mesh::is_primitive(std::string_view name) {
    for (const auto& p : kPrimitives)
        if (name == p.name) return true;
    return false;
}

std::shared_ptr<Mesh> Mesh::primitive(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> made;
    std::lock_guard lock(g_mutex);
    if (auto it = made.find(name); it != made.end()) return it->second;
    for (const auto& p : kPrimitives)
        if (name == p.name) return made[std::string(name)] = p.make();
    return nullptr;
}

namespace {

// Space, or \t \n \v \f \r (9 to 13).
constexpr auto kObjSpace = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = c == ' ' || (c >= '\t' && c <= '\r');
    return t;
}();
bool obj_space(char c) { return kObjSpace[static_cast<unsigned char>(c)]; }

void skip_space(std::string_view& s) {
    std::size_t i = 0;
    while (i < s.size() && obj_space(s[i])) ++i;
    s.remove_prefix(i);
}

// The next whitespace-separated word, or empty at the end.
std::string_view next_word(std::string_view& s) {
    skip_space(s);
    std::size_t i = 0;
    while (i < s.size() && !obj_space(s[i])) ++i;
    std::string_view w = s.substr(0, i);
    s.remove_prefix(i);
    return w;
}

// The common short form, [-]digits[.digits] with at most 2^24 as its digits and ten after the point,
// is exact as a float division of two exact floats, so rounds as from_chars does; anything else
// (exponents, long mantissas) is left to from_chars. `digits` is where the first digit or point is.
bool quick_float(std::string_view& s, std::size_t digits, float& out) {
    static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    // Locals only: the text is chars, which may alias anything a reference would point at.
    const char* p = s.data() + digits;
    const char* const end = s.data() + s.size();
    std::uint64_t m = 0;
    unsigned d = 0;
    // At most nine digits each side, so m stays far from overflow; longer ones go to from_chars.
    const char* stop = end - p > 9 ? p + 9 : end;
    const char* q = p;
    while (q != stop && (d = static_cast<unsigned char>(*q) - static_cast<unsigned>('0')) < 10) {
        m = m * 10 + d;
        ++q;
    }
    std::ptrdiff_t whole = q - p;
    std::ptrdiff_t fraction = 0;
    if (q != end && *q == '.') {
        p = ++q;
        stop = end - p > 9 ? p + 9 : end;
        while (q != stop && (d = static_cast<unsigned char>(*q) - static_cast<unsigned>('0')) < 10) {
            m = m * 10 + d;
            ++q;
        }
        fraction = q - p;
    }
    // Still digits (too many of them) or an exponent: from_chars' case.
    if (q != end && ((*q >= '0' && *q <= '9') || *q == 'e' || *q == 'E')) return false;
    if (whole + fraction == 0 || m > (1u << 24)) return false;
    float f = static_cast<float>(m);
    if (fraction) f /= kTens[fraction];
    out = s[0] == '-' ? -f : f;
    s.remove_prefix(static_cast<std::size_t>(q - s.data()));
    return true;
}

// A number as a stream reads it: leading space skipped, a sign, digits or a point first (no "inf"
// or "nan"), and it stops at the first character that cannot continue it.
bool next_float(std::string_view& s, float& out) {
    skip_space(s);
    std::size_t at = !s.empty() && s[0] == '+' ? 1 : 0;  // from_chars takes no plus
    std::size_t digits = at == 0 && !s.empty() && s[0] == '-' ? 1 : at;
    if (digits >= s.size() || !((s[digits] >= '0' && s[digits] <= '9') || s[digits] == '.')) return false;
    if (quick_float(s, digits, out)) return true;
    auto r = std::from_chars(s.data() + at, s.data() + s.size(), out);
    if (r.ec != std::errc()) return false;
    s.remove_prefix(static_cast<std::size_t>(r.ptr - s.data()));
    return true;
}

// The corners already made, chained per position: a face corner is looked up among the few that
// share its position instead of hashing every corner.
struct CornerTable {
    static constexpr std::uint32_t none = ~0u;
    struct Corner {
        int uv, normal;
        std::uint32_t next;
    };
    std::vector<std::uint32_t> head;  // per position, the newest corner on it
    std::vector<Corner> corners;      // per mesh vertex

    // The vertex of (position, uv, normal), or `none` and `chain` set for add().
    std::uint32_t find(int pos, int uv, int normal) {
        if (static_cast<std::size_t>(pos) >= head.size()) head.resize(static_cast<std::size_t>(pos) + 1, none);
        for (std::uint32_t c = head[pos]; c != none; c = corners[c].next)
            if (corners[c].uv == uv && corners[c].normal == normal) return c;
        return none;
    }
    void add(int pos, int uv, int normal) {
        corners.push_back({uv, normal, head[pos]});
        head[pos] = static_cast<std::uint32_t>(corners.size() - 1);
    }
};

}  // namespace

std::shared_ptr<Mesh> Mesh::parse_obj(std::string_view text, std::string name, std::string* error) {
    std::vector<Vec3> v, vn;
    std::vector<Vec2> vt;
    CornerTable seen;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::move(name);
    bool any_missing_normal = false;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line_no) + ": " + why;
        return nullptr;
    };
    std::vector<std::uint32_t> poly;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view ls = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        ++line_no;
        if (auto hash = ls.find('#'); hash != std::string_view::npos) ls = ls.substr(0, hash);
        std::string_view tag = next_word(ls);
        if (tag.empty()) continue;
        if (tag == "v") {
            Vec3 p;
            if (!next_float(ls, p.x) || !next_float(ls, p.y) || !next_float(ls, p.z)) return fail("bad vertex");
            v.push_back(p);
        } else if (tag == "vt") {
            Vec2 t;
            if (!next_float(ls, t.x) || !next_float(ls, t.y)) return fail("bad texture coordinate");
            vt.push_back(t);
        } else if (tag == "vn") {
            Vec3 n;
            if (!next_float(ls, n.x) || !next_float(ls, n.y) || !next_float(ls, n.z)) return fail("bad normal");
            vn.push_back(vec::normalized(n));
        } else if (tag == "f") {
            poly.clear();
            for (std::string_view corner = next_word(ls); !corner.empty(); corner = next_word(ls)) {
                std::string_view c(corner);
                std::string_view parts[3];
                for (int k = 0; k < 3; ++k) {
                    auto slash = c.find('/');
                    parts[k] = c.substr(0, slash);
                    if (slash == std::string_view::npos) {
                        c = {};
                        for (int r = k + 1; r < 3; ++r) parts[r] = {};
                        break;
                    }
                    c = c.substr(slash + 1);
                }
                int iv, it, in_;
                auto bad = [&](const char* what) { return fail(std::string(what) + " \"" + std::string(corner) + "\""); };
                if (!obj_index(parts[0], v.size(), iv) || iv < 0) return bad("bad face vertex");
                if (!obj_index(parts[1], vt.size(), it)) return bad("bad face uv");
                if (!obj_index(parts[2], vn.size(), in_)) return bad("bad face normal");
                std::uint32_t found = seen.find(iv, it, in_);
                if (found == CornerTable::none) {
                    mesh->positions.push_back(v[iv]);
                    mesh->uvs.push_back(it >= 0 ? vt[it] : Vec2(0.0f));
                    mesh->normals.push_back(in_ >= 0 ? vn[in_] : Vec3(0.0f));
                    if (in_ < 0) any_missing_normal = true;
                    found = static_cast<std::uint32_t>(mesh->positions.size() - 1);
                    seen.add(iv, it, in_);
                }
                poly.push_back(found);
            }
            if (poly.size() < 3) return fail("a face needs at least three corners");
            for (std::size_t k = 1; k + 1 < poly.size(); ++k)
                mesh->indices.insert(mesh->indices.end(), {poly[0], poly[k], poly[k + 1]});
        }
        // o, g, s, usemtl, mtllib: one mesh, one material.
    }
    if (mesh->indices.empty()) return fail("no faces");
    if (any_missing_normal) mesh->normals.clear();
    mesh->complete();
    return mesh;
}

std::shared_ptr<Mesh> Mesh::find(const std::filesystem::path& assets, std::string_view name_or_path, std::string* error) {
    if (auto p = primitive(name_or_path)) return p;
    // A scene names the same few meshes hundreds of times: one still loaded is found again by the
    // name it was asked for, without looking on disk (only .obj names are kept there).
    thread_local std::string asked;  // one buffer a thread: no allocation a lookup
    asked.assign(assets.native());
    asked += '\n';
    asked += generated_assets_text();
    asked += '\n';
    asked += name_or_path;
    // Hashed: the names share a long prefix (both roots), which an ordered map's comparisons walk.
    static std::unordered_map<std::string, std::weak_ptr<Mesh>> by_name;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = by_name.find(asked); it != by_name.end())
            if (auto m = it->second.lock()) return m;
    }
    std::filesystem::path file(name_or_path);
    if (file.extension() != ".obj") {
        if (error) *error = "unknown mesh \"" + std::string(name_or_path) + "\" (a primitive name or an .obj path)";
        return nullptr;
    }
    file = find_asset(assets, file);
    std::string key = file.lexically_normal().string();
    static std::map<std::string, std::weak_ptr<Mesh>> cache;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = cache.find(key); it != cache.end())
            if (auto m = it->second.lock()) {
                by_name[asked] = m;
                return m;
            }
    }
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read mesh file " + key;
        return nullptr;
    }
    // Read in one go: the size first, then the bytes.
    std::string text;
    f.seekg(0, std::ios::end);
    if (auto size = f.tellg(); size > 0) {
        text.resize(static_cast<std::size_t>(size));
        f.seekg(0, std::ios::beg);
        f.read(text.data(), size);
        text.resize(static_cast<std::size_t>(f.gcount()));
    } else if (size < 0) {  // not seekable: as a stream
        f.clear();
        std::ostringstream ss;
        ss << f.rdbuf();
        text = std::move(ss).str();
    }
    std::string why;
    auto m = parse_obj(text, file.stem().string(), &why);
    if (!m) {
        if (error) *error = key + ": " + why;
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    // Read twice at once (a warm-up and a load): the first one in is the one everybody shares.
    auto& slot = cache[key];
    if (auto first = slot.lock()) m = std::move(first);
    else slot = m;
    by_name[asked] = m;
    return m;
}

namespace {
// The "....obj" string literals of a JSON text, each once, in the order they first appear. One
// with an escape is left out: its text is not the name it stands for.
std::vector<std::string> obj_names(std::string_view text) {
    std::vector<std::string> out;
    constexpr std::string_view tail = ".obj\"";
    // Looked for by its 'j', which a scene text hardly has elsewhere: points start every number.
    constexpr std::size_t j_at = 3;
    auto find = [&](std::size_t from) {
        for (std::size_t at = text.find('j', from + j_at); at != std::string_view::npos; at = text.find('j', at + 1))
            if (text.compare(at - j_at, tail.size(), tail) == 0) return at - j_at;
        return std::string_view::npos;
    };
    for (std::size_t at = find(0); at != std::string_view::npos; at = find(at + tail.size())) {
        std::size_t open = text.rfind('"', at);
        if (open == std::string_view::npos) break;
        std::string_view name = text.substr(open + 1, at + 4 - open - 1);
        if (name.find_first_of("\\\n") != std::string_view::npos) continue;
        if (open > 0 && text[open - 1] == '\\') continue;
        bool seen = false;
        for (const std::string& n : out) seen = seen || n == name;
        if (!seen) out.emplace_back(name);
    }
    return out;
}
}  // namespace

MeshWarmup::MeshWarmup(std::filesystem::path assets, std::string_view scene_text)
    : assets_(std::move(assets)), names_(obj_names(scene_text)), meshes_(names_.size()) {
    // A thread costs about what reading a few small files does: one for every eight names.
    std::size_t most = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    unsigned want = static_cast<unsigned>(std::min((names_.size() + 7) / 8, most));
    for (unsigned t = 0; t < want; ++t) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // the loader reads the rest itself
        }
    }
}

MeshWarmup::~MeshWarmup() { finish(); }

void MeshWarmup::work() {
    for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < names_.size();) {
        try {
            meshes_[i] = Mesh::find(assets_, names_[i], nullptr);
        } catch (...) {
            // Left to the loader, which says what is wrong.
        }
    }
}

void MeshWarmup::finish() {
    for (auto& t : threads_) t.join();
    threads_.clear();
}

bool Codec<std::shared_ptr<Mesh>>::load(std::shared_ptr<Mesh>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    if (!j.is_string()) {
        ctx.error("expected a mesh name or .obj path, got " + json_kind(j));
        return false;
    }
    std::string why;
    out = Mesh::find(ctx.assets(), j.get<std::string>(), &why);
    if (!out) ctx.error(why);
    return out != nullptr;
}

}  // namespace engine
