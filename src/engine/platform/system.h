#pragma once
// Device services: internet reachability, opening a web page, asking the game to quit.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Reachability is a setting, not a probe: the game is online unless told otherwise
// (--offline, or a test).
bool internet_reachable();
void set_offline(bool offline);

// Opens an http:// or https:// URL in the browser. Anything else (other schemes,
// relative or malformed URLs, control characters, credentials, a port outside 1..65535)
// is refused with a warning and returns false. What is handed on is url_for_launch(url).
// Without a browser (headless runs, tests) it logs the URL and opens nothing.
bool open_url(std::string_view url);

// The check open_url applies; empty when the URL is acceptable, else the reason.
std::string url_refusal_reason(std::string_view url);
// The URL with every character but the unreserved ones, escapes and : / ? # [ ] @ = + ,
// percent-encoded: no shell or launcher sees $ ( ) ; & ' ` or a space.
std::string url_for_launch(std::string_view url);
// A windowed run turns the browser on; it is off by default.
void set_browser_enabled(bool enabled);

// Replaces the browser launch (SDL_OpenURL) for tests; an empty function restores it.
using UrlOpener = std::function<bool(const std::string& url)>;
void set_url_opener(UrlOpener opener);

// A windowed run on a display with no session bus: the video layer asks libdbus for one, which
// then forks to look for a launcher. hold_session_bus_off() marks the bus as absent in the
// environment when nobody has set one, and must be called while the process has no other thread
// (they read the environment); release_session_bus() takes the mark away again, before a program
// is started (the browser) and when the run ends.
void hold_session_bus_off();
void release_session_bus();

// The frame loop ends at the next frame boundary after a request.
void request_quit();
bool quit_requested();
void clear_quit_request();

}  // namespace engine
