// Placeholder translation unit until the game's subsystems have sources of their own.
namespace game { int library_anchor = 0; }
