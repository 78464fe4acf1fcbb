#pragma once
// Navigation meshes baked ahead of time. A bake file holds Detour's data of a scene's meshes, each
// filed under the hash of everything its build reads (triangles, areas, solids, settings, the
// build's own version): a scene whose walkable geometry changed finds no entry and is built at load.
#include "engine/core/mathf.h"
#include "engine/nav/nav_mesh.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

// Where a scene's bake lives, below an asset root.
std::filesystem::path nav_bake_path(std::string_view scene);

std::uint64_t nav_input_hash(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                             const std::vector<int>& areas, const std::vector<NavSolid>& solids,
                             const NavMeshSettings& settings);

struct NavBakeEntry {
    std::uint64_t hash = 0;
    std::vector<std::uint8_t> data;  // empty: nothing walkable came out of those inputs
};

// False (logged) when the file cannot be written.
bool write_nav_bake(const std::filesystem::path& file, const std::vector<NavBakeEntry>& entries);
// The entries of a bake file; nullopt when it is missing or not a bake of this build's kind.
std::optional<std::vector<NavBakeEntry>> read_nav_bake(const std::filesystem::path& file);

}  // namespace engine
