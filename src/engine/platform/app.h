#pragma once
// The executable's run loop: command line, store, world, window, start scene, frames.
namespace engine {

class LocalAdService;

// Runs the game until the window closes, a quit is requested or --frames runs out, and
// returns the exit code: the world's (0 unless a replay check failed), 1 when the start
// scene or the window cannot be had, 2 for a bad command line or replay file. With
// `end_process` (the executable) a run that got that far ends the process with that code
// itself, once its world is gone and its store saved and closed.
int run_app(int argc, char** argv, bool end_process = false);

// Frames per second the windowed loop paces itself to (60 unless set); 0 or less: unpaced.
// Headless runs never wait.
void set_target_frame_rate(int fps);
int target_frame_rate();

// The process's ad-mediation service, pumped once a frame by the run loop.
LocalAdService& ad_service();

}  // namespace engine
