/*
 * Stores built navigation meshes in a file, each under a hash of the inputs it was built from, so
 * that a mesh can be matched with its geometry and settings. nav_input_hash makes the key,
 * write_nav_bake saves the entries and read_nav_bake loads them all or returns nothing. Writer and
 * reader must agree on the layout: the magic, a 32-bit count, then for each entry a 64-bit hash, a
 * 64-bit size and the data. One entry of 100 bytes makes a file of 8 + 4 + 8 + 8 + 100 = 128
 * bytes.
 */
#include "engine/nav/nav_bake.h"

#include "engine/core/log.h"

#include <DetourNavMesh.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace engine {

namespace {

// Raised whenever NavMeshData::build makes another mesh from the same inputs.
constexpr std::uint32_t kBuildVersion = 1;
constexpr char kMagic[8] = {'C', 'L', 'N', 'A', 'V', 'B', 'K', '1'};

// FNV-1a over the bytes of each value, in order.
class Hasher {
public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ull;
    }
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    template <class T> void array(const std::vector<T>& v) {
        // The length goes in first, so that moving an element from the end of one array to the
        // start of the next changes the hash.
        value(static_cast<std::uint64_t>(v.size()));
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
    }
    std::uint64_t result() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// Copies the value's memory as it is, in the machine's byte order, so T has to be a plain type
// without pointers.
template <class T> void put(std::string& out, const T& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

template <class T> bool take(const std::string& in, std::size_t& at, T& v) {
    // at never passes the end of in, so the subtraction cannot wrap. On failure both at and v stay
    // as they were.
    if (in.size() - at < sizeof v) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

}  // namespace

std::filesystem::path nav_bake_path(std::string_view scene) {
    return std::filesystem::path("navmesh") / (std::string(scene) + ".nav");
}

std::uint64_t nav_input_hash(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                             const std::vector<int>& areas, const std::vector<NavSolid>& solids,
                             const NavMeshSettings& settings) {
    // Arrays are hashed as raw memory, and padding bytes could differ between equal inputs; the
    // sizes asserted here leave no room for any.
    static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(NavSolid) == 2 * sizeof(int));
    Hasher h;
    h.value(kBuildVersion);
    h.value(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    // Detour's polygon references can be built as 32 or 64 bits wide, and mesh data made with one
    // width does not fit the other.
    h.value(static_cast<std::uint32_t>(sizeof(dtPolyRef)));
    h.array(vertices);
    h.array(indices);
    h.array(areas);
    h.array(solids);
    const NavMeshSettings& s = settings;
    for (float f : {s.agent_radius, s.agent_height, s.max_climb, s.max_slope, s.cell_size, s.cell_height,
                    s.min_region_area})
        h.value(f);
    h.value(static_cast<std::uint64_t>(s.areas.size()));
    for (const NavArea& a : s.areas) {
        h.value(static_cast<std::uint64_t>(a.name.size()));
        // A name's characters are hashed, not the string object, whose bytes hold pointers that
        // change from run to run.
        h.bytes(a.name.data(), a.name.size());
        h.value(a.cost);
    }
    return h.result();
}

bool write_nav_bake(const std::filesystem::path& file, const std::vector<NavBakeEntry>& entries) {
    std::string out(kMagic, sizeof kMagic);
    put(out, static_cast<std::uint32_t>(entries.size()));
    for (const NavBakeEntry& e : entries) {
        put(out, e.hash);
        put(out, static_cast<std::uint64_t>(e.data.size()));
        out.append(reinterpret_cast<const char*>(e.data.data()), e.data.size());
    }
    std::error_code ec;
    // The error is not checked here: if the folder is missing, opening the file below fails and
    // the flush reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Written beside and renamed: a game starting meanwhile reads the old bake or the new one.
    std::filesystem::path tmp = file;
    tmp += ".part";
    {
        // The stream lives in its own block so that it is closed before the rename; Windows
        // refuses to rename a file that is still open.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!f.flush()) {
            log::error("navmesh bake: cannot write {}", tmp.string());
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        log::error("navmesh bake: cannot write {}: {}", file.string(), ec.message());
        return false;
    }
    return true;
}

std::optional<std::vector<NavBakeEntry>> read_nav_bake(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    // A missing bake is returned as nothing without a log line, unlike a file with the wrong
    // start.
    if (!f) return std::nullopt;
    std::string in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
        log::warn("navmesh bake: {} is not a bake; ignored", file.string());
        return std::nullopt;
    }
    std::size_t at = sizeof kMagic;
    std::uint32_t count = 0;
    if (!take(in, at, count)) return std::nullopt;
    std::vector<NavBakeEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        NavBakeEntry e;
        std::uint64_t size = 0;
        // The size is compared with the bytes left rather than added to at, since a huge size from
        // a damaged file could overflow the sum and pass.
        if (!take(in, at, e.hash) || !take(in, at, size) || size > in.size() - at) {
            log::warn("navmesh bake: {} is cut short; ignored", file.string());
            return std::nullopt;
        }
        e.data.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace engine
