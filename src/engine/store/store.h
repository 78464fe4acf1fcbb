#pragma once
// Persistent key-value store (settings, progress) on one SQLite file.
//
// Every value lives in memory from the moment the store opens; reads never touch
// the disk and writes are visible at once. save() pushes all pending writes to
// the file in one transaction, so a crash loses exactly the writes made since the
// last save. A file that is not a usable store is moved aside, never overwritten.
// Not thread-safe: the game touches it from the main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace engine {

class Store {
public:
    // ":memory:" gives a store that works but keeps nothing after it closes. A path that is
    // not a regular file (a directory, a device) is never touched: the store then runs in
    // memory. A file another process holds locked is waited for at most lock_wait_ms.
    explicit Store(std::filesystem::path path);
    static constexpr int lock_wait_ms = 500;
    ~Store();  // commits pending writes
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool has_key(std::string_view key) const;
    // A value stored under another type reads as the default.
    int get_int(std::string_view key, int def = 0) const;
    float get_float(std::string_view key, float def = 0.0f) const;
    std::string get_string(std::string_view key, std::string def = "") const;

    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);
    void delete_key(std::string_view key);
    void delete_all();

    // Makes every pending write durable in one transaction. False (and logged)
    // when the file cannot be written; the writes then stay pending.
    bool save();
    // The app is being sent to the background and may be killed there.
    void on_background() { save(); }

    const std::filesystem::path& path() const { return path_; }
    // False when no file could be used at all; the store then runs in memory only.
    bool persistent() const { return db_ != nullptr; }
    bool has_pending() const { return clear_pending_ || !pending_.empty(); }

    // $XDG_DATA_HOME/candlelight/store.sqlite3, else ~/.local/share/candlelight/store.sqlite3.
    static std::filesystem::path default_path();

    // The store the game reads and writes. With none installed, an in-memory one is
    // made on first use. set_current(nullptr) uninstalls and drops that in-memory
    // one, so the next current() starts empty. A store uninstalls itself when destroyed.
    static Store& current();
    static void set_current(Store* store);
    // The store the game will get is still opening elsewhere: the first current() that finds
    // none installed calls `arrive` once, which installs it (set_current) or leaves the
    // in-memory one to be made. Dropped by set_current() and by the next await_current().
    static void await_current(std::function<void()> arrive);

private:
    using Value = std::variant<int, float, std::string>;

    using Values = std::map<std::string, Value, std::less<>>;

    bool open_file();
    // On a damaged file of ours, `salvaged` gets the entries that still read.
    bool check_and_load(std::string& why, bool& busy, Values& salvaged);
    bool move_aside(std::string_view why);
    // The file and journals this open made, when it could not make them a store.
    void remove_created();
    void close_db();
    void set(std::string_view key, Value value);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    Values values_;
    // Pending since the last save: a value to write, or nullopt for a deletion.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    bool clear_pending_ = false;  // delete_all() since the last save
};

}  // namespace engine
