/*
 * Keeps int, float and string entries by key in memory and persists them in one SQLite table.
 * Opening a store checks its file and loads the readable rows into values_; a file that is bad
 * rather than merely locked is moved aside, and rows salvaged from it go into a new one. Getters
 * read values_ alone, while changes go to both values_ and pending_ and reach the file when save()
 * runs, at the latest from the destructor. With no usable database db_ stays null and the store
 * works in memory. A global pointer, backed by an in-memory fallback, hands out the current store.
 */
#include "engine/store/store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>
#include <thread>

#include "engine/core/log.h"

namespace engine {
namespace {

// Marks the file as ours, so a database some other program left at the path is
// recognised as foreign rather than written into.
constexpr int kApplicationId = 0x43444c54;  // "CDLT"
// A file with any other version is rejected and moved aside without salvage, so raising this
// number discards existing entries unless check_and_load() learns to convert them first.
constexpr int kSchemaVersion = 1;

// check_and_load() compares the column names, types and key positions with a literal string, so a
// change here needs the same change there. ANY in a STRICT table keeps each value in the storage
// class it was bound with, which the loader relies on to match it against the type column.
constexpr const char* kCreateSchema =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value ANY) "
    "STRICT, WITHOUT ROWID";

// Not owned: set_current() just stores the pointer, and a store that is destroyed while current
// clears it.
Store* g_current = nullptr;
// Never freed at exit on purpose: it holds nothing durable, and freeing it from a
// static destructor could run after the log is gone.
Store* g_fallback = nullptr;
std::function<void()> g_arrive;  // see await_current()

// Ties a prepared statement to a scope, so the early returns below finalize it too. Finalizing a
// null statement does nothing, which covers a failed prepare.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // The null test matters because SQLite reports success with no statement for SQL that holds
    // only blanks or comments.
    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int prepare_rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// Extended result codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff gives 5, SQLITE_BUSY. Callers use the answer to tell a locked file, which must be
// left where it is, from a bad one.
bool is_busy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The text is fetched before its length, so that the byte count refers to the UTF-8 form just
// produced. Using the count keeps embedded zero bytes; a NULL column gives an empty string.
std::string column_text(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    if (!p) return {};
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, col)));
}

// Local time to the second, in 15 characters. Two calls within a second give the same text, so
// move_aside() still has to look for a free name.
std::string timestamp_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Appends to the file name itself, where operator/ would add a path component: "a.sqlite3" with
// "-wal" becomes "a.sqlite3-wal".
std::filesystem::path with_suffix(const std::filesystem::path& p, const char* suffix) {
    std::filesystem::path out = p;
    out += suffix;
    return out;
}

// The names SQLite gives the files it keeps beside a database, for its rollback journal and its
// write-ahead log.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

}  // namespace

// The result of open_file() is dropped on purpose of the design: a store that could not open its
// file is still usable, with db_ null and save() returning false once something is pending.
Store::Store(std::filesystem::path path) : path_(std::move(path)) { open_file(); }

// Saving comes first because it needs the open handle.
Store::~Store() {
    save();
    if (g_current == this) g_current = nullptr;
    close_db();
}

// Leaves db_ null, which the rest of the class reads as "memory only", so calling it twice is
// harmless.
void Store::close_db() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Returns true when the check passed, false when the store runs without its file. Each failure is
// logged here or in move_aside(), so the caller need not report it.
bool Store::open_file() {
    const bool memory = path_ == ":memory:";
    std::error_code ec;
    if (!memory && path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
        if (ec)
            log::error("store: cannot create directory {}: {}", path_.parent_path().string(), ec.message());
    }
    // Taken before SQLite can create the file, since afterwards a new file and an old one look
    // alike. symlink_status does not follow links, so a dangling link counts as existing and is
    // then refused by the status check below.
    const bool existed = !memory && std::filesystem::exists(std::filesystem::symlink_status(path_, ec));
    if (existed) {
        // SQLite would read a device or fail on a directory, and a bad store is renamed: only
        // ever do either to a regular file.
        auto st = std::filesystem::status(path_, ec);
        if (ec || !std::filesystem::is_regular_file(st)) {
            log::error("store: {} is not a regular file; running without saving", path_.string());
            return false;
        }
    }

    Values salvaged;
    // One attempt to open, check and load. On failure the handle is closed and values_ emptied, so
    // a second attempt starts clean; only `why`, `busy` and `salvaged` carry anything out.
    auto try_open = [&](std::string& why, bool& busy) {
        int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it holds the
            // message; the handle is null only when it could not be allocated.
            why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            busy = is_busy(rc);
            close_db();
            return false;
        }
        if (check_and_load(why, busy, salvaged)) return true;
        close_db();
        values_.clear();
        return false;
    };

    std::string why;
    bool busy = false;
    if (try_open(why, busy)) return true;

    // This test precedes the move: a locked store may be perfectly good, and renaming it would
    // pull it from under the process using it.
    if (busy) {
        log::error("store: {} is in use by another process ({}); running without saving", path_.string(), why);
        return false;
    }
    // Nothing was at the path before, so whatever lies there now came from this attempt and can be
    // deleted instead of being kept as a damaged store.
    if (!existed) {
        log::error("store: cannot create {} ({}); running without saving", path_.string(), why);
        remove_created();
        return false;
    }
    if (!move_aside(why)) {
        // Keep what read for this run, even though it cannot be saved.
        values_ = std::move(salvaged);
        return false;
    }
    // Set apart from `salvaged`, which the second attempt may fill again; the entries are then
    // still there to serve reads if that attempt fails.
    Values kept = std::move(salvaged);
    salvaged.clear();
    std::string why_again;
    if (!try_open(why_again, busy)) {
        log::error("store: cannot create {} ({}); running without saving", path_.string(), why_again);
        // If the new file is locked, another process has it open, so it is not ours to delete.
        if (!busy) remove_created();
        values_ = std::move(kept);
        return false;
    }
    if (!kept.empty()) {
        // Goes through set() so that the entries become pending as well; assigning values_
        // directly would show them to readers but never write them to the new file. If this save
        // fails they stay pending for the next one.
        for (auto& [key, value] : kept) set(key, value);
        const bool saved = save();
        log::error("store: salvaged {} readable entries of {} into a new store{}", kept.size(), path_.string(),
                   saved ? "" : " (not yet saved)");
    }
    return true;
}

// Checks in order of trust needed: the file reads, its ids match, its table has the right shape,
// and only then are rows loaded. Returns false with `why` and `busy` set; `salvaged` is filled
// only for a damaged file that passed the id, version and shape checks.
bool Store::check_and_load(std::string& why, bool& busy, Values& salvaged) {
    // Start-up must not stall on a store another copy of the game holds: one deadline for
    // every statement of the check, where a plain busy timeout would wait again for each.
    struct Deadline {
        sqlite3* db;
        std::chrono::steady_clock::time_point until;
        ~Deadline() { sqlite3_busy_timeout(db, lock_wait_ms); }  // saves later wait as long, each
    } deadline{db_, std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms)};
    // Returning 1 makes SQLite try the lock again, and 0 makes it give up with a busy error. The
    // end time is fixed once, so time spent waiting in one statement is taken from the next.
    sqlite3_busy_handler(
        db_,
        [](void* p, int) -> int {
            const auto* d = static_cast<const Deadline*>(p);
            if (std::chrono::steady_clock::now() >= d->until) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 1;
        },
        &deadline);
    // Rollback journal with synchronous=FULL: each commit fsyncs the journal and the
    // database, so a save survives a power cut as well as a killed process. Saves are
    // rare (settings, checkpoints), so the extra syncs cost nothing that matters, and
    // the store stays one file that is easy to move aside when it goes bad.
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Returns false so that a caller can set both outputs and leave in one statement. Passing
    // SQLITE_CORRUPT marks a failure as not busy, which sends open_file() on to move the file
    // aside.
    auto fail = [&](int rc, std::string text) {
        busy = is_busy(rc);
        why = std::move(text);
        return false;
    };
    auto errmsg = [&] { return std::string(sqlite3_errmsg(db_)); };

    // A garbage file opens fine; the first read is what fails. A file that fails the check
    // may still be ours with rows that read: those are salvaged below.
    std::string damage;
    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.prepare_rc(), errmsg());
        int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, errmsg());
        std::string result = column_text(check.get(), 0);
        if (result != "ok") {
            // Keeps the finding on one log line, and the cut below keeps a long one short.
            for (char& ch : result)
                if (ch == '\n') ch = ' ';
            if (result.size() > 160) result = result.substr(0, 160) + "...";
            damage = "quick_check: " + result;
        }
    }

    // Runs a query that yields a single integer; no row at all counts as a failure.
    auto pragma_int = [&](const char* sql, int& out) {
        Statement s(db_, sql);
        if (!s.ok()) return fail(s.prepare_rc(), errmsg());
        int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return fail(rc, errmsg());
        out = sqlite3_column_int(s.get(), 0);
        return true;
    };
    int app_id = 0, version = 0, objects = 0;
    if (!pragma_int("PRAGMA application_id", app_id)) return false;
    if (!pragma_int("PRAGMA user_version", version)) return false;
    if (!pragma_int("SELECT count(*) FROM sqlite_schema", objects)) return false;

    // No tables, both ids 0 and no damage means a blank database, whether just created or already
    // there. Anything else must prove to be ours.
    if (objects == 0 && app_id == 0 && version == 0 && damage.empty()) {
        // The table and both ids are committed together. A table without its application id would
        // be rejected as foreign at the next start.
        std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateSchema +
                          "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Code and message are read before the ROLLBACK, which would replace them with its own
            // result.
            int rc = sqlite3_extended_errcode(db_);
            std::string msg = errmsg();
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail(rc, msg);
        }
    } else {
        // A damaged file that is not plainly ours is not salvaged: say what the check found.
        if (app_id != kApplicationId)
            return fail(SQLITE_CORRUPT, damage.empty() ? "not a candlelight store (foreign application id)" : damage);
        if (version != kSchemaVersion) return fail(SQLITE_CORRUPT, "unknown store version " + std::to_string(version));
        Statement cols(db_, "SELECT name, type, pk FROM pragma_table_info('kv') ORDER BY cid");
        if (!cols.ok()) return fail(cols.prepare_rc(), errmsg());
        std::string shape;
        int rc;
        // Builds "name type pk;" for each column, where pk is the column's place in the primary
        // key, or 0. A file without a kv table yields an empty shape and fails the comparison.
        while ((rc = sqlite3_step(cols.get())) == SQLITE_ROW)
            shape += column_text(cols.get(), 0) + " " + column_text(cols.get(), 1) + " " +
                     std::to_string(sqlite3_column_int(cols.get(), 2)) + ";";
        if (rc != SQLITE_DONE) return fail(rc, errmsg());
        if (shape != "key TEXT 1;type TEXT 0;value ANY 0;") return fail(SQLITE_CORRUPT, "wrong table shape: " + shape);
        // Only now that the file is known to be ours, and whole, may we change it.
        if (damage.empty() && sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(sqlite3_extended_errcode(db_), errmsg());
    }

    Statement rows(db_, "SELECT key, type, value FROM kv");
    if (!rows.ok()) return fail(rows.prepare_rc(), errmsg());
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        std::string key = column_text(s, 0);
        std::string type = column_text(s, 1);
        int storage = sqlite3_column_type(s, 2);
        // The type column and the storage class must agree. An integer outside the int range, such
        // as 3000000000, is not truncated: it falls through to the warning and its row stays in
        // the file.
        if (type == "int" && storage == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                values_[std::move(key)] = static_cast<int>(v);
                continue;
            }
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            // Integer storage is accepted as well, so a stored 2 loads as 2.0f.
            values_[std::move(key)] = static_cast<float>(sqlite3_column_double(s, 2));
            continue;
        } else if (type == "float" && storage == SQLITE_NULL) {
            // SQLite stores NaN as NULL.
            values_[std::move(key)] = std::numeric_limits<float>::quiet_NaN();
            continue;
        } else if (type == "string" && storage == SQLITE_TEXT) {
            values_[std::move(key)] = column_text(s, 2);
            continue;
        }
        log::warn("store: skipping unreadable entry '{}' (type '{}') in {}", key, type, path_.string());
    }
    // Damage shows up either in quick_check or as a scan that breaks off; both ways the rows read
    // so far are handed over. A scan stopped by a lock is left to the next test, so that it is
    // reported as busy and nothing gets moved.
    if (!damage.empty() || (rc != SQLITE_DONE && !is_busy(rc))) {
        if (damage.empty()) damage = errmsg();
        salvaged = std::move(values_);
        values_.clear();
        return fail(SQLITE_CORRUPT, damage);
    }
    if (rc != SQLITE_DONE) return fail(rc, errmsg());

    if (sqlite3_db_readonly(db_, "main") == 1) {
        // Keep what it holds, but never write a file we were not allowed to.
        log::error("store: {} is read-only; changes will not be saved", path_.string());
        close_db();
    }
    return true;
}

// Called only when the path was empty before the attempt, or after the old file was moved away, so
// no earlier data can be lost.
void Store::remove_created() {
    // SQLite makes the file before it writes the first page: a disk that took the file but not
    // the page leaves an empty one, which the next start would find and move aside as damaged.
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path_, ec))) fs::remove(path_, ec);
    for (const char* c : kCompanions)
        if (fs::path p = with_suffix(path_, c); fs::is_regular_file(fs::symlink_status(p, ec))) fs::remove(p, ec);
}

// Renames the bad store and its companions to a free name. Returns false, with the path left as it
// was, if it is not a regular file or the rename fails; a symbolic link is refused too, even if
// its target is a regular file.
bool Store::move_aside(std::string_view why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path_, ec))) {
        log::error("store: {} is not a usable store ({}) and not a regular file to move aside; running without saving",
                   path_.string(), why);
        return false;
    }
    const fs::path base = with_suffix(path_, (".corrupt-" + timestamp_now()).c_str());
    fs::path target = base;
    // The companion names must be free as well, because rename replaces an existing file. The
    // number is added to `base` each time, so the tries end in "-1", "-2" and so on, not "-1-2".
    for (int n = 1;; ++n) {
        bool taken = fs::exists(fs::symlink_status(target, ec));
        for (const char* c : kCompanions) taken = taken || fs::exists(fs::symlink_status(with_suffix(target, c), ec));
        if (!taken) break;
        target = with_suffix(base, ("-" + std::to_string(n)).c_str());
    }
    fs::rename(path_, target, ec);
    if (ec) {
        log::error("store: {} is not a usable store ({}) and cannot be moved aside ({}); running without saving",
                   path_.string(), why, ec.message());
        return false;
    }
    // A journal belongs to the file it was written for: keep them together.
    for (const char* c : kCompanions) {
        fs::path from = with_suffix(path_, c);
        if (fs::is_regular_file(fs::symlink_status(from, ec))) fs::rename(from, with_suffix(target, c), ec);
    }
    log::error("store: {} is not a usable store ({}); moved it to {} and starting empty", path_.string(), why,
               target.string());
    return true;
}

bool Store::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

// Types are not converted: after set_int("a", 3), get_float("a", 0.5f) returns 0.5. The other
// getters follow the same rule.
int Store::get_int(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Store::get_float(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string Store::get_string(std::string_view key, std::string def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

// Only the last change to a key is kept in pending_, so many sets between two saves cost one
// write.
void Store::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
    auto p = pending_.find(key);
    if (p == pending_.end())
        pending_.emplace(std::string(key), std::move(value));
    else
        p->second = std::move(value);
}

void Store::set_int(std::string_view key, int value) { set(key, value); }
void Store::set_float(std::string_view key, float value) { set(key, value); }
void Store::set_string(std::string_view key, std::string_view value) { set(key, std::string(value)); }

// An empty optional in pending_ stands for a deletion. It is recorded even if the key is not in
// values_, since the file may hold a row for it that was skipped at loading.
void Store::delete_key(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    auto p = pending_.find(key);
    if (p == pending_.end())
        pending_.emplace(std::string(key), std::nullopt);
    else
        p->second = std::nullopt;
}

// Earlier pending changes are dropped because the wipe overrides them. Changes made after this
// call are kept, as save() empties the table before it writes them.
void Store::delete_all() {
    values_.clear();
    pending_.clear();
    clear_pending_ = true;
}

// Writes all pending changes or none. On failure pending_ and clear_pending_ are left alone, so a
// later call tries the whole set again.
bool Store::save() {
    if (!has_pending()) return true;
    if (!db_) return false;  // running in memory only; said so when it opened

    // Logs before rolling back, while the message is still that of the failed step. Autocommit is
    // on when no transaction is open, as after a failed BEGIN or when SQLite has already rolled
    // back by itself.
    auto failed = [&](const char* what) {
        log::error("store: saving {} failed at {}: {}", path_.string(), what, sqlite3_errmsg(db_));
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };

    // IMMEDIATE takes the write lock at once, so waiting for another process happens here and not
    // halfway through the changes.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failed("begin");
    if (clear_pending_ && sqlite3_exec(db_, "DELETE FROM kv", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed("delete all");
    {
        Statement upsert(db_, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)");
        Statement erase(db_, "DELETE FROM kv WHERE key = ?1");
        if (!upsert.ok() || !erase.ok()) return failed("prepare");
        for (const auto& [key, value] : pending_) {
            sqlite3_stmt* s = value ? upsert.get() : erase.get();
            // SQLITE_STATIC means SQLite does not copy the text. That holds because the strings
            // live in pending_, which is not touched until the commit is done.
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (value) {
                if (const int* i = std::get_if<int>(&*value)) {
                    sqlite3_bind_text(s, 2, "int", -1, SQLITE_STATIC);
                    sqlite3_bind_int(s, 3, *i);
                } else if (const float* f = std::get_if<float>(&*value)) {
                    sqlite3_bind_text(s, 2, "float", -1, SQLITE_STATIC);
                    // A NaN is stored as NULL, which check_and_load() turns back into NaN because
                    // the type column says "float".
                    sqlite3_bind_double(s, 3, *f);
                } else {
                    const std::string& str = std::get<std::string>(*value);
                    sqlite3_bind_text(s, 2, "string", -1, SQLITE_STATIC);
                    sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
                }
            }
            int rc = sqlite3_step(s);
            // A statement must be reset before it can be bound again for the next entry. Clearing
            // the bindings also drops the pointers into this one.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            if (rc != SQLITE_DONE) return failed("write");
        }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return failed("commit");
    pending_.clear();
    clear_pending_ = false;
    return true;
}

// With XDG_DATA_HOME=/data the result is /data/candlelight/store.sqlite3; a relative value such as
// "data" falls through to the home directory.
std::filesystem::path Store::default_path() {
    namespace fs = std::filesystem;
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid and must be ignored.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // Without HOME the user database is asked. It may have no entry for this user, in
            // which case the temporary directory is used.
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        base = (home && *home) ? fs::path(home) / ".local" / "share" : fs::temp_directory_path();
    }
    return base / "candlelight" / "store.sqlite3";
}

Store& Store::current() {
    if (g_current) return *g_current;
    if (g_arrive) {
        // Moved out and cleared before the call, so that a current() made inside it gets the
        // fallback instead of recursing, and a set_current() inside it does not destroy the
        // function while it runs.
        std::function<void()> arrive = std::move(g_arrive);
        g_arrive = nullptr;
        arrive();
        if (g_current) return *g_current;
    }
    if (!g_fallback) g_fallback = new Store(":memory:");
    return *g_fallback;
}

// Registers a function that the first current() call without a store runs once; it is expected to
// call set_current(). A later registration replaces an earlier one.
void Store::await_current(std::function<void()> arrive) { g_arrive = std::move(arrive); }

// Also cancels a waiting arrival function. Passing null frees the fallback, so references to it
// from current() end there; setting a store leaves the fallback alive but copies none of its
// entries over.
void Store::set_current(Store* store) {
    g_arrive = nullptr;
    g_current = store;
    if (!store) {
        delete g_fallback;
        g_fallback = nullptr;
    }
}

}  // namespace engine
