#include "engine/platform/app.h"
#include "engine/platform/ad_cover.h"

#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/platform/ads.h"
#include "engine/platform/desktop.h"
#include "engine/platform/language.h"
#include "engine/platform/system.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"

#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {

namespace {

std::atomic<int> g_target_fps{60};

constexpr float kHeadlessStep = 1.0f / 60.0f;

const char* kUsage =
    "usage: candlelight [options]\n"
    "  --headless             no window, no sound; steps 1/60 s per frame as fast as it can\n"
    "  --frames N             stop after N frames (exit code 0)\n"
    "  --seed N               seed the random generator\n"
    "  --store PATH           the save file (default: the user's data directory)\n"
    "  --touch                behave as a touch device\n"
    "  --replay FILE          play scripted input from FILE\n"
    "  --scene NAME           start scene (default: menu)\n"
    "  --assets DIR           game data directory\n"
    "  --lang CODE            language, e.g. en, es, pt_BR, zh-Hant\n"
    "  --offline              behave as if there were no internet\n"
    "  --screenshot FRAME:PATH  write the screen at that frame to PATH\n"
    "  --help                 this text\n";

struct Options {
    bool headless = false;
    std::optional<long> frames;
    std::optional<std::uint64_t> seed;
    std::string store;
    bool touch = false;
    std::string replay;
    std::string scene = "menu";
    std::string assets;
    std::optional<std::string> lang;
    bool offline = false;
    std::optional<long> screenshot_frame;
    std::string screenshot_path;
    bool help = false;
};

template <class T> bool parse_number(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Empty on success, else what was wrong.
std::string parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string_view& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--touch") {
            o.touch = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !parse_number(v, n) || n < 0) return "--frames needs a frame count";
            o.frames = n;
        } else if (a == "--seed") {
            std::uint64_t n = 0;
            if (!value(v) || !parse_number(v, n)) return "--seed needs a non-negative integer";
            o.seed = n;
        } else if (a == "--store") {
            if (!value(v) || v.empty()) return "--store needs a path";
            o.store = v;
        } else if (a == "--replay") {
            if (!value(v) || v.empty()) return "--replay needs a file";
            o.replay = v;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return "--scene needs a scene name";
            o.scene = v;
        } else if (a == "--assets") {
            if (!value(v) || v.empty()) return "--assets needs a directory";
            o.assets = v;
        } else if (a == "--lang") {
            if (!value(v)) return "--lang needs a language code";
            o.lang = std::string(v);
        } else if (a == "--screenshot") {
            std::size_t colon;
            long n = 0;
            if (!value(v) || (colon = v.find(':')) == std::string_view::npos || !parse_number(v.substr(0, colon), n) ||
                n < 1 || colon + 1 >= v.size())
                return "--screenshot needs FRAME:PATH (frames count from 1)";
            o.screenshot_frame = n;
            o.screenshot_path = v.substr(colon + 1);
        } else {
            return "unknown option " + std::string(a);
        }
    }
    return {};
}

// False when the picture could not be written.
bool take_screenshot(const std::string& path, long frame) {
    auto& hook = screenshot_hook();
    if (!hook) {
        log::info("screenshot at frame {}: no renderer, nothing written to {}", frame, path);
        return true;
    }
    if (hook(path)) {
        log::info("screenshot at frame {} written to {}", frame, path);
        return true;
    }
    log::error("screenshot at frame {}: could not write {}", frame, path);
    return false;
}

// A terminal closed, Ctrl-C or a polite kill: end the frame loop so the store is saved.
volatile std::sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int sig) {
    if (g_stop_signal) {
        // Asked twice: the run is stuck somewhere, so end it the ordinary way.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_stop_signal = sig;
    request_quit();  // a lock-free atomic store: safe in a handler
}

class StopSignals {
public:
    StopSignals() { install(); }
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
    }
    // Again after the window opens: the video layer puts handlers of its own on some of them.
    void install() {
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &sa, installed_ ? nullptr : &old_[i]);
        installed_ = true;
    }

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction old_[std::size(kSignals)] {};
    bool installed_ = false;
};

// The window and its input are made by the desktop module and handed back to it.
struct CloseWindow {
    const DesktopApi* api = nullptr;
    void operator()(Window* w) const { api->close_window(w); }
};
struct CloseInput {
    const DesktopApi* api = nullptr;
    void operator()(SdlInput* in) const { api->close_input(in); }
};
using WindowPtr = std::unique_ptr<Window, CloseWindow>;
using InputPtr = std::unique_ptr<SdlInput, CloseInput>;

// Runs `work` with the lines this thread logs kept in `lines` and what it throws kept in `error`;
// false when it threw.
template <class F> bool run_held(std::vector<log::Line>& lines, std::exception_ptr& error, F&& work) {
    log::hold_lines(&lines);
    bool ok = true;
    try {
        work();
    } catch (...) {
        error = std::current_exception();
        ok = false;
    }
    log::hold_lines(nullptr);
    return ok;
}

// Runs `work` on a thread (when `on_thread` and one can be had) with its log lines held; take()
// waits for it, writes them and rethrows what it threw. Else take() runs it there and then.
class HeldWork {
public:
    HeldWork(std::function<void()> work, bool on_thread) : work_(std::move(work)) {
        if (!on_thread) return;
        try {
            thread_ = std::thread([this] { run_held(lines_, error_, work_); });
        } catch (const std::system_error&) {
        }
    }
    ~HeldWork() {
        if (thread_.joinable()) thread_.join();
    }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    void take() {
        if (!thread_.joinable()) {
            work_();
            return;
        }
        thread_.join();
        for (const log::Line& l : lines_) log::write(l.level, l.text);
        lines_.clear();
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::function<void()> work_;
    std::thread thread_;
    std::vector<log::Line> lines_;
    std::exception_ptr error_;
};

// Headless, the store opens on its thread while the world is built and the start scene loads, up
// to where something first asks for it (or the scene is in). This thread's log lines are held
// meanwhile and written after the store's, as they would be had it opened first.
class LateStore {
public:
    explicit LateStore(std::function<void()> take) : take_(std::move(take)) {}
    ~LateStore() { arrive_quietly(); }
    LateStore(const LateStore&) = delete;
    LateStore& operator=(const LateStore&) = delete;

    void wait() {
        waiting_ = true;
        log::hold_lines(&lines_);
        Store::await_current([this] { arrive_quietly(); });
    }
    // Rethrows what opening the store threw.
    void arrive() {
        arrive_quietly();
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void arrive_quietly() {
        if (!waiting_) return;
        waiting_ = false;
        Store::await_current(nullptr);
        log::hold_lines(nullptr);
        try {
            take_();
        } catch (...) {
            error_ = std::current_exception();
        }
        for (const log::Line& l : lines_) log::write(l.level, l.text);
        lines_.clear();
    }

    std::function<void()> take_;
    std::vector<log::Line> lines_;
    std::exception_ptr error_;
    bool waiting_ = false;
};

// A windowed start spends most of its time bringing up the window and the GL driver; meanwhile
// this builds the world (null renderer) and loads the start scene on a thread. Its log lines are
// held and written where a start on one thread writes them: the world's after the window's line,
// the scene's after the renderer's.
class EarlyWorld {
public:
    EarlyWorld(std::optional<World>& world, const std::string& scene) : world_(world), scene_(scene) {}
    ~EarlyWorld() { join(); }
    EarlyWorld(const EarlyWorld&) = delete;
    EarlyWorld& operator=(const EarlyWorld&) = delete;

    // No thread to be had: the world is built afterwards, on this one.
    void start(const WorldConfig& cfg) {
        width_ = cfg.screen_width;
        height_ = cfg.screen_height;
        try {
            thread_ = std::thread([this, cfg] { build(cfg); });
            taken_ = true;
        } catch (const std::system_error&) {
        }
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    // The thread built the world (or tried to: see write_world_lines).
    bool taken() const { return taken_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // After join(); rethrows what building the world threw.
    void write_world_lines() {
        write(world_lines_);
        if (world_error_) std::rethrow_exception(world_error_);
    }
    // The scene's lines; true when it loaded. Rethrows what loading it threw.
    bool write_scene_lines() {
        write(scene_lines_);
        if (scene_error_) std::rethrow_exception(scene_error_);
        return scene_loaded_;
    }
    // Undoes it all unseen: the world goes, what it wrote to the log with it.
    void discard() {
        join();
        std::vector<log::Line> dropped;
        log::hold_lines(&dropped);
        world_.reset();
        log::hold_lines(nullptr);
        world_lines_.clear();
        scene_lines_.clear();
        world_error_ = scene_error_ = nullptr;
        scene_loaded_ = false;
        taken_ = false;
    }

private:
    void build(const WorldConfig& cfg) {
        if (!run_held(world_lines_, world_error_, [&] { AdCover::create(world_.emplace(cfg), ad_service()); })) return;
        run_held(scene_lines_, scene_error_, [&] {
            scene_loaded_ = world_->scenes().load_scene_now(scene_);
            if (scene_loaded_) decode_textures(*world_);
        });
    }
    // The first frame would decode them on the main thread: the pictures of the renderers that
    // are on, decoded here instead while the window is still on its way.
    static void decode_textures(const World& world) {
        for (const auto& o : world.objects()) {
            if (!o->active_in_hierarchy()) continue;
            for (const auto& c : o->components()) {
                auto* r = dynamic_cast<const Renderer*>(c.get());
                if (!r || !r->is_active_and_enabled()) continue;
                const std::shared_ptr<Material>& m = r->shared_material();
                if (m && m->texture) (void)m->texture->width();
            }
        }
    }
    static void write(std::vector<log::Line>& lines) {
        for (const log::Line& l : lines) log::write(l.level, l.text);
        lines.clear();
    }

    std::optional<World>& world_;
    const std::string& scene_;
    std::thread thread_;
    int width_ = 0, height_ = 0;
    std::vector<log::Line> world_lines_, scene_lines_;
    std::exception_ptr world_error_, scene_error_;
    bool scene_loaded_ = false;
    bool taken_ = false;
};

}  // namespace

void set_target_frame_rate(int fps) { g_target_fps = fps; }
int target_frame_rate() { return g_target_fps; }

LocalAdService& ad_service() {
    static LocalAdService service;
    return service;
}

int run_app(int argc, char** argv, bool end_process) {
    Options opt;
    if (std::string err = parse_options(argc, argv, opt); !err.empty()) {
        std::fprintf(stderr, "candlelight: %s\n%s", err.c_str(), kUsage);
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // A bad script ends the run before anything opens.
    std::optional<ReplayScript> script;
    if (!opt.replay.empty()) {
        script = load_replay_file(opt.replay);
        if (!script->ok()) {
            if (script->error_line > 0)
                log::error("replay {}: line {}: {}", opt.replay, script->error_line, script->error);
            else
                log::error("replay: {}", script->error);
            return 2;
        }
    }

    if (opt.seed) Random::seed(*opt.seed);
    if (opt.lang) set_language_override(*opt.lang);
    if (opt.offline) set_offline(true);
    clear_quit_request();
    g_stop_signal = 0;
    StopSignals stop_signals;

    // Before the first thread of the run: see hold_session_bus_off().
    struct QuietSessionBus {
        explicit QuietSessionBus(bool windowed) {
            if (windowed) hold_session_bus_off();
        }
        ~QuietSessionBus() { release_session_bus(); }
    } quiet_bus(!opt.headless);

    std::optional<Store> store_holder;
    std::filesystem::path store_path = opt.store.empty() ? Store::default_path() : std::filesystem::path(opt.store);
    // The file opens on a thread (a new one is made and made durable there): windowed, while the
    // video layer starts, taken before the window says anything; headless, see LateStore.
    HeldWork open_store([&] { store_holder.emplace(store_path); }, true);
    bool store_taken = false;
    auto take_store = [&] {
        if (store_taken) return;
        store_taken = true;
        open_store.take();
        Store::set_current(&*store_holder);
    };
    LateStore late_store(take_store);
    struct Uninstall {
        ~Uninstall() { Store::set_current(nullptr); }
    } uninstall;
    auto finish = [&](int code) {
        store_holder->save();
        return code;
    };
    // A device being opened for a world that never came is closed before the process ends.
    struct DropAudio {
        ~DropAudio() {
            if (const DesktopApi* d = desktop_if_loaded()) d->drop_prefetched_audio();
        }
    } drop_audio;

    WorldConfig cfg;
    cfg.headless = opt.headless;
    cfg.touch = opt.touch;
    cfg.assets = opt.assets;

    // Built on the start thread in a windowed run, else below.
    std::optional<World> world_holder;
    EarlyWorld early(world_holder, opt.scene);
    // SDL, the GL loader and OpenAL come with the desktop module: a windowed run loads it first
    // thing, while the store opens on its thread; a headless one only if a clip or a browser needs
    // it.
    const DesktopApi* desk = nullptr;
    WindowPtr window;
    auto window_size = [&] {
        std::pair<int, int> size{0, 0};
        desk->window_size(window.get(), &size.first, &size.second);
        return size;
    };
    if (!cfg.headless) {
        std::string why;
        desk = desktop();
        auto video_up = [&] {
            take_store();
            desk->prefetch_audio();  // first: the world's audio takes that device
            set_browser_enabled(true);
            early.start(cfg);
        };
        if (desk)
            window = WindowPtr(desk->open_window(cfg.screen_width, cfg.screen_height, "Candlelight", &why, video_up),
                               CloseWindow{desk});
        else
            why = desktop_error();
        take_store();  // no display reached
        if (!window) {
            early.discard();
            set_browser_enabled(false);
            std::fprintf(stderr,
                         "candlelight: cannot open a window (%s).\n"
                         "Without a display, run with --headless.\n",
                         why.c_str());
            return finish(1);
        }
        std::tie(cfg.screen_width, cfg.screen_height) = window_size();
        stop_signals.install();
        early.join();
        // Built for a size the window did not get: built again, the ordinary way.
        if (early.taken() && (early.width() != cfg.screen_width || early.height() != cfg.screen_height)) early.discard();
    }
    set_browser_enabled(window != nullptr);
    struct BrowserOff {
        ~BrowserOff() { set_browser_enabled(false); }
    } browser_off;
    // The world's GL objects go while the context is still there.
    struct WorldFirst {
        std::optional<World>& world;
        ~WorldFirst() { world.reset(); }
    } world_first{world_holder};

    auto build_world = [&] {
        world_holder.emplace(cfg);
        AdCover::create(*world_holder, ad_service());
    };
    if (early.taken()) {
        early.write_world_lines();
    } else {
        if (!store_taken) late_store.wait();
        build_world();
    }
    World& world = *world_holder;
    InputPtr sdl_input;
    if (window) sdl_input = InputPtr(desk->open_input(world.system<InputSystem>(), window.get()), CloseInput{desk});
    if (window && !world.system<RenderSystem>().attach_gl_context(window_size().first, window_size().second))
        std::fprintf(stderr, "candlelight: OpenGL 3.3 is not available; the window stays dark\n");
    if (!window) {
        // Nothing draws them, and nothing but the behaviours told of visibility asks what is seen.
        world.system<RenderSystem>().skip_frame_data();
        world.system<RenderSystem>().listened_only();
    }
    int drawn_w = cfg.screen_width, drawn_h = cfg.screen_height;

    bool loaded = early.taken() ? early.write_scene_lines() : world.scenes().load_scene_now(opt.scene);
    late_store.arrive();
    if (!loaded) {
        std::fprintf(stderr, "candlelight: cannot load the start scene \"%s\" from %s\n", opt.scene.c_str(),
                     world.assets().string().c_str());
        return finish(1);
    }
    if (script) world.system<ReplayPlayer>().play(std::move(*script));

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long frames = 0;
    bool screenshot_failed = false;
    while (!world.quit_requested() && !quit_requested()) {
        if (opt.frames && frames >= *opt.frames) break;
        auto frame_start = Clock::now();
        ad_service().pump(Time::realtime_since_startup());
        float dt = kHeadlessStep;
        if (window) {
            desk->poll_input(sdl_input.get());
            if (world.quit_requested()) break;
            const auto& in = world.system<InputSystem>().state();
            if (in.width != drawn_w || in.height != drawn_h) {
                drawn_w = in.width;
                drawn_h = in.height;
                world.system<RenderSystem>().resize(drawn_w, drawn_h);
            }
            dt = std::chrono::duration<float>(frame_start - last).count();
            last = frame_start;
        }
        world.step(dt);
        ++frames;
        if (opt.screenshot_frame && frames == *opt.screenshot_frame && !take_screenshot(opt.screenshot_path, frames)) {
            screenshot_failed = true;
            break;
        }
        if (window) desk->swap_window(window.get());
        // What bench/window_start.sh times the start by.
        if (frames == 1) log::info("first frame {}", window ? "presented" : "done");
        if (window) {
            int fps = target_frame_rate();
            bool last_frame = opt.frames && frames >= *opt.frames;
            if (fps > 0 && !last_frame) std::this_thread::sleep_until(frame_start + std::chrono::duration<double>(1.0 / fps));
        }
    }
    if (opt.screenshot_frame && frames < *opt.screenshot_frame)
        log::warn("screenshot: the run ended at frame {}, before frame {}", frames, *opt.screenshot_frame);
    int code = world.exit_code();
    if (screenshot_failed) code = 1;
    if (int sig = g_stop_signal) {
        log::info("signal {} ({}): saving and exiting", sig, strsignal(sig));
        code = 128 + sig;
    }
    log::info("run ended after {} frames, exit code {}", frames, code);
    if (end_process) {
        // The scene's teardown may still write to the store, so it goes first and the store is
        // saved and closed after it; the window, the GL context and the driver's threads go with
        // the process, which spares tearing them down one by one, and so do the process's tables
        // (types, caches), whose teardown would only free memory.
        sdl_input.reset();
        world_holder->keep_memory_at_teardown();
        world_holder.reset();
        store_holder.reset();
        if (!window)
            if (const DesktopApi* d = desktop_if_loaded()) d->drop_prefetched_audio();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return finish(code);
}

}  // namespace engine
