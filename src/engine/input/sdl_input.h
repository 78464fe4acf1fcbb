#pragma once
// The desktop and phone backend: SDL2 events into the InputSystem.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_touch.h>

#include <map>

struct SDL_Window;

namespace engine {

class InputSystem;

class SdlInput {
public:
    // `window` gives the size that flips y to a bottom-left origin and scales fingers to pixels;
    // without one, the size set with set_window_size is used.
    explicit SdlInput(InputSystem& input, SDL_Window* window = nullptr);

    void set_window_size(int w, int h);
    // Translates one event. Window close (or SDL_QUIT) asks the world to quit; focus loss lifts
    // everything; going to the background (or minimized, or unfocused on desktop) saves the store.
    // False for events it has no use for.
    bool handle(const SDL_Event& e);
    // Handles every pending event.
    void poll();

private:
    int finger_index(SDL_FingerID id, bool create);
    void refresh_size();

    InputSystem& input_;
    SDL_Window* window_;
    int width_ = 0, height_ = 0;
    // SDL finger ids are large and platform-made; the game sees small ones.
    std::map<SDL_FingerID, int> fingers_;
};

}  // namespace engine
