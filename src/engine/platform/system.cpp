/*
 * Holds process-wide switches for offline mode, quitting and browser use, and takes a URL from
 * check to launch. open_url first asks url_refusal_reason, then encodes the text with
 * url_for_launch, lifts the session bus mark, and hands the result to a replacement opener or the
 * desktop layer. The encoder relies on the check having run, since it passes percent signs through
 * unchanged. The switches are atomics, so they can be read and set from different threads.
 */
#include "engine/platform/system.h"

#include "engine/core/log.h"
#include "engine/platform/desktop.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace engine {
namespace {

std::atomic<bool> g_offline{false};
std::atomic<bool> g_quit{false};
// Off until a windowed run says there is a desktop to open pages on.
std::atomic<bool> g_browser{false};
// The session bus variable was set by hold_session_bus_off().
std::atomic<bool> g_bus_held{false};
constexpr const char* kSessionBus = "DBUS_SESSION_BUS_ADDRESS";

// A function-local static, so it is constructed on first use, whatever the order of static
// initialisation.
UrlOpener& opener() {
    static UrlOpener f;
    return f;
}

// Applies to the URL as given; encoding can make the launched text up to three times longer.
constexpr std::size_t kMaxUrlLength = 2048;

// The cast matters: the <cctype> functions are undefined for negative char values, which UTF-8
// bytes can be.
bool is_unreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

// What is handed on as it stands: unreserved characters, escapes and the delimiters that give a
// URL its shape. Everything else, the shell's $ ( ) ; & ! * ' among them (the desktop launcher
// behind SDL_OpenURL is a shell script), is percent-encoded first.
bool is_kept(char c) {
    // The percent sign is kept so that an existing %20 does not become %2520.
    switch (c) {
        case ':': case '/': case '?': case '#': case '[': case ']': case '@':
        case '%': case '=': case '+': case ',':
            return true;
        default:
            return is_unreserved(c);
    }
}

bool is_control(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// Only s is lowered, so the prefix must be passed in lower case.
bool iequals_prefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool valid_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {  // IPv6 literal
        // Three characters is the least that leaves something between the brackets, so "[]" is
        // refused.
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        return true;
    }
    if (host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

bool internet_reachable() { return !g_offline.load(); }

void set_offline(bool offline) { g_offline.store(offline); }

std::string url_refusal_reason(std::string_view url) {
    if (url.empty()) return "empty URL";
    if (url.size() > kMaxUrlLength) return "URL too long";
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (is_control(c)) return "control character in URL";
        // Both hex digits must lie inside the URL: a trailing "%4" is refused before url[i + 2] is
        // read.
        if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
            return "malformed percent escape";
    }
    std::size_t scheme_end;
    if (iequals_prefix(url, "https://")) scheme_end = 8;
    else if (iequals_prefix(url, "http://")) scheme_end = 7;
    else return "only http and https URLs are opened";

    const std::string_view rest = url.substr(scheme_end);
    // Without a delimiter, find_first_of gives npos and the whole remainder is the authority.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Only the authority is searched, so an @ in a path or query is accepted.
    if (authority.find('@') != std::string_view::npos) return "credentials in URL";
    std::string_view host = authority;
    // A port follows the last colon outside an IPv6 literal.
    const std::size_t colon = authority.rfind(':');
    // In "[::1]:8080" no bracket follows the last colon, so 8080 is the port; in "[::1]" one does,
    // so that colon belongs to the address.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // Five digits at most keep the number at or below 99999, so the sum below cannot overflow.
        if (port.empty() || port.size() > 5) return "malformed port";
        int number = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return "malformed port";
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 65535) return "port out of 1..65535";
        host = authority.substr(0, colon);
    }
    if (!valid_host(host)) return "missing or malformed host";
    // Brackets belong to the host alone.
    if (rest.substr(authority.size()).find_first_of("[]") != std::string_view::npos)
        return "character not allowed in a URL";
    return {};
}

std::string url_for_launch(std::string_view url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (is_kept(c)) {
            out += c;
            continue;
        }
        // Unsigned, so the shift gives an index from 0 to 15: a space, 0x20, becomes %20, and the
        // bytes C3 A9 become %C3%A9.
        const auto u = static_cast<unsigned char>(c);
        out += '%';
        out += hex[u >> 4];
        out += hex[u & 15];
    }
    return out;
}

void set_browser_enabled(bool enabled) { g_browser.store(enabled); }

bool open_url(std::string_view url) {
    const std::string reason = url_refusal_reason(url);
    if (!reason.empty()) {
        // The refused text is not echoed: it may hold control characters.
        log::warn("open_url refused: {}", reason);
        return false;
    }
    const std::string target = url_for_launch(url);
    release_session_bus();  // the browser sees the environment the game was given
    // A replacement opener decides the result alone, even when the browser is disabled.
    if (opener()) return opener()(target);
    if (!g_browser.load()) {
        log::info("open_url: no browser in this run (headless); not opening {}", target);
        return false;
    }
    log::info("opening {}", target);
    std::string why;
    if (const DesktopApi* desktop_api = desktop()) {
        if (desktop_api->open_url(target.c_str(), &why)) return true;
    } else {
        // No desktop layer could be had, so the reason comes from its loader instead of from the
        // launch.
        why = desktop_error();
    }
    log::warn("open_url failed: {}", why);
    return false;
}

void set_url_opener(UrlOpener f) { opener() = std::move(f); }

void hold_session_bus_off() {
    // A variable that is set but empty also counts as set and is left alone.
    if (g_bus_held.load() || std::getenv(kSessionBus)) return;
    // The flag is raised only when the mark was really placed, so release never removes a value
    // someone else supplied.
    if (::setenv(kSessionBus, "disabled", 0) == 0) g_bus_held.store(true);
}

void release_session_bus() {
    // The exchange lets just one caller unset the variable; repeated calls do nothing.
    if (g_bus_held.exchange(false)) ::unsetenv(kSessionBus);
}

// The request stays set until clear_quit_request is called.
void request_quit() { g_quit.store(true); }
bool quit_requested() { return g_quit.load(); }
void clear_quit_request() { g_quit.store(false); }

}  // namespace engine
