/*
 * Finds, loads and caches the table of functions through which the engine reaches the window,
 * OpenGL and audio code. The first desktop() call opens the shared library, checks its entry point
 * and version, and publishes the table in an atomic pointer; later calls read that pointer without
 * taking the mutex. The outcome, failure included, stays in one process-wide Loader until
 * set_desktop_module_path() resets it.
 */
#include "engine/platform/desktop.h"

#include "engine/render/backend.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace engine {

namespace {

constexpr const char* kSoname = "libcandlelight_desktop.so";

struct Loader {
    std::mutex mutex;
    std::atomic<const DesktopApi*> api{nullptr};
    bool tried = false;
    std::string error;
    std::string path;  // set by tests
};

Loader& loader() {
    static Loader* l = new Loader();  // threads may still ask while the process ends
    return *l;
}

// Null with the reason in `error`.
const DesktopApi* open_module(const std::string& path, std::string& error) {
    // RTLD_NOW resolves the module's symbols here, so an unresolved one fails the load with a
    // reason instead of ending the process at some later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        error = "cannot load the desktop module: " + std::string(e ? e : path);
        return nullptr;
    }
    // Never closed: what it made (the window, the GL driver's threads) lives to the end.
    using Entry = const DesktopApi* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "candlelight_desktop_api"));
    const DesktopApi* api = entry ? entry() : nullptr;
    if (!api) {
        error = "the desktop module " + path + " has no entry point";
        return nullptr;
    }
    // The table's layout may differ between versions, so no function pointer is read before this
    // matches.
    if (api->version != kDesktopApiVersion) {
        error = "the desktop module " + path + " is from another build";
        return nullptr;
    }
    return api;
}

const DesktopApi* load(const std::string& forced, std::string& error) {
    if (!forced.empty()) return open_module(forced, error);
    const std::string beside = desktop_module_path();
    if (const DesktopApi* api = open_module(beside, error)) return api;
    // Without a directory to look in, the path was already the bare soname, and a second try would
    // repeat the first.
    if (beside == kSoname) return nullptr;
    std::string by_soname_error;  // the first reason is the one that tells
    const DesktopApi* api = open_module(kSoname, by_soname_error);
    if (api) error.clear();
    return api;
}

}  // namespace

std::string desktop_module_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&desktop_module_path), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        std::size_t slash = self.rfind('/');
        // The slash is kept: /opt/x/libfoo.so gives /opt/x/ plus the soname.
        if (slash != std::string::npos) return self.substr(0, slash + 1) + kSoname;
    }
    return kSoname;
}

const DesktopApi* desktop() {
    Loader& l = loader();
    if (const DesktopApi* api = l.api.load(std::memory_order_acquire)) return api;
    std::lock_guard lock(l.mutex);
    // Checked under the mutex, so threads that arrive together load once; a failed load is not
    // retried either.
    if (!l.tried) {
        l.tried = true;
        l.error.clear();
        l.api.store(load(l.path, l.error), std::memory_order_release);
    }
    return l.api.load(std::memory_order_relaxed);
}

const DesktopApi* desktop_if_loaded() { return loader().api.load(std::memory_order_acquire); }

std::string desktop_error() {
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    return l.error;
}

void set_desktop_module_path(std::string path) {
    Loader& l = loader();
    std::lock_guard lock(l.mutex);
    l.path = std::move(path);
    l.tried = false;
    l.error.clear();
    l.api.store(nullptr, std::memory_order_release);
}

std::unique_ptr<RenderBackend> make_gl_backend(int width, int height, unsigned framebuffer, std::string* error) {
    if (const DesktopApi* d = desktop()) return d->make_gl_backend(width, height, framebuffer, error);
    if (error) *error = desktop_error();
    return nullptr;
}

}  // namespace engine
