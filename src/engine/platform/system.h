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
// relative or malformed URLs, characters a URL may not hold, credentials) is refused
// with a warning and returns false. Never goes through a shell.
bool open_url(std::string_view url);

// The check open_url applies; empty when the URL is acceptable, else the reason.
std::string url_refusal_reason(std::string_view url);

// Replaces the browser launch (SDL_OpenURL) for tests; an empty function restores it.
using UrlOpener = std::function<bool(const std::string& url)>;
void set_url_opener(UrlOpener opener);

// The frame loop ends at the next frame boundary after a request.
void request_quit();
bool quit_requested();
void clear_quit_request();

}  // namespace engine
