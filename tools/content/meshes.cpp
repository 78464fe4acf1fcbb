#include "common.h"
namespace content { int make_meshes(const std::filesystem::path&) { return 0; } }
