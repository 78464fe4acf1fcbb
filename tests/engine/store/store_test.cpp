/*
 * Drives a key-value store kept in a SQLite file from the outside: what the setters take must come
 * back from a second Store opened on the same path. The tests put a clean close, a SIGKILL, a
 * damaged or foreign file, a lock held elsewhere or a full disk between the two. The fixture gives
 * each test its own directory and clears the captured log, which serves as a second output to
 * check. Where a process has to die or hold a lock, a forked child reports over a pipe when it is
 * ready, and the parent acts only after that.
 */
#include "engine/store/store.h"

#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "support/full_disk.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for comparisons before and after an open. A file that cannot
// be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lists the files the store has renamed out of its way, known by the ".corrupt-" in their names.
// The directory order is unspecified, so callers with more than one result must sort.
std::vector<fs::path> aside_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
}

// Runs raw SQL on a file with the SQLite the engine already loaded, to build
// databases the store itself would never write.
void run_sql(const fs::path& file, const char* sql) {
    // decltype only borrows the function's type, so the test needs no link-time reference to
    // SQLite; the address is looked up at run time among the libraries already loaded.
    auto open = reinterpret_cast<decltype(&sqlite3_open)>(dlsym(RTLD_DEFAULT, "sqlite3_open"));
    auto exec = reinterpret_cast<decltype(&sqlite3_exec)>(dlsym(RTLD_DEFAULT, "sqlite3_exec"));
    auto close = reinterpret_cast<decltype(&sqlite3_close)>(dlsym(RTLD_DEFAULT, "sqlite3_close"));
    ASSERT_TRUE(open && exec && close) << "SQLite not loaded";
    sqlite3* db = nullptr;
    ASSERT_EQ(open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = exec(db, sql, nullptr, nullptr, &err);
    // The message is copied and the handle closed before the assertion, since a failing ASSERT
    // returns at once and would leave the database open.
    std::string msg = err ? err : "";
    close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

class store : public ::testing::Test {
protected:
    void SetUp() override {
        // Being static, the counter outlives each fixture object, so repeated runs of one test in
        // a process still get fresh directories; the process id separates processes.
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("candlelight-store-" + std::to_string(getpid()) + "-" +
                                            std::to_string(counter++) + "-" + info->name());
        fs::create_directories(dir_);
        file_ = dir_ / "store.sqlite3";
        log::set_console(false);
        log::clear_captured();
    }
    void TearDown() override {
        // The current store is global to the process, so it is cleared here to keep one test's
        // store from reaching the next.
        Store::set_current(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs `work` in a forked child that then waits to be killed with SIGKILL,
    // as a crash would end it. Returns once the child is gone.
    void run_child_then_kill(const std::function<void(Store&)>& work) {
        int fds[2];
        // The pipe is made before the fork so that both processes hold it. One byte from the child
        // means `work` has finished.
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            {
                // The store is deliberately left open: the kill must hit it mid-life.
                auto* store = new Store(file_);
                work(*store);
                char ok = 'k';
                // _exit ends the child without running destructors or exit handlers, so it neither
                // commits the store nor runs the test runner's shutdown.
                if (write(fds[1], &ok, 1) != 1) _exit(2);
            }
            // pause() returns after a handled signal, so it is looped: the child must not fall
            // back into the test code.
            for (;;) pause();
        }
        // The parent has to drop its own write end, or the read below would never see end of file
        // if the child died before writing.
        close(fds[1]);
        char got = 0;
        ssize_t n = read(fds[0], &got, 1);
        close(fds[0]);
        kill(pid, SIGKILL);
        int status = 0;
        // The child is reaped before `n` is checked, so a failed child leaves no zombie, and after
        // a kill its file locks are gone before the caller reopens the store.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(n, 1) << "child failed before it was killed";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(store, SavedValuesSurviveReopening) {
    // The length is given because building from the literal alone would stop at the NUL and leave
    // just "a".
    const std::string with_nul("a\0b", 3);
    {
        Store s(file_);
        s.set_int("int", -42);
        s.set_int("max", INT_MAX);
        s.set_int("min", INT_MIN);
        s.set_float("float", 0.1f);
        s.set_float("inf", std::numeric_limits<float>::infinity());
        // SQLite turns a NaN bound as a real into NULL, so getting NaN back is not a given. NaN
        // also compares unequal to itself, hence isnan after the reopen.
        s.set_float("nan", std::nanf(""));
        s.set_string("str", "candle");
        s.set_string("empty", "");
        s.set_string("nul", with_nul);
        EXPECT_EQ(s.get_int("int"), -42);  // readable before any save
        EXPECT_TRUE(s.save());
        EXPECT_FALSE(s.has_pending());
    }
    Store s(file_);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.get_int("int"), -42);
    EXPECT_EQ(s.get_int("max"), INT_MAX);
    EXPECT_EQ(s.get_int("min"), INT_MIN);
    EXPECT_EQ(s.get_float("float"), 0.1f);
    EXPECT_EQ(s.get_float("inf"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(s.get_float("nan")));
    EXPECT_EQ(s.get_string("str"), "candle");
    // has_key tells a stored empty string from a missing key, and the non-empty default on the
    // next line would show if the two were confused.
    EXPECT_TRUE(s.has_key("empty"));
    EXPECT_EQ(s.get_string("empty", "default"), "");
    EXPECT_EQ(s.get_string("nul"), with_nul);
    EXPECT_FALSE(s.has_key("missing"));
    EXPECT_EQ(s.get_int("missing", 7), 7);
    EXPECT_FALSE(log::contains("store:", log::Level::warn));
}

TEST_F(store, DestructorCommitsPendingWrites) {
    {
        Store s(file_);
        s.set_int("quit", 1);
        // save() is not called, so the value found by the second Store can only have been written
        // when the first one was destroyed.
        EXPECT_TRUE(s.has_pending());
    }
    Store s(file_);
    EXPECT_EQ(s.get_int("quit"), 1);
}

TEST_F(store, KilledProcessKeepsEverythingSaved) {
    // No destructor runs in the killed child, so the values found afterwards got to the file
    // through save() alone.
    run_child_then_kill([](Store& s) {
        s.set_int("level", 3);
        s.set_string("name", "first");
        s.save();
    });
    {
        Store s(file_);
        EXPECT_EQ(s.get_int("level"), 3);
        EXPECT_EQ(s.get_string("name"), "first");
    }
    // Backgrounding commits too.
    run_child_then_kill([](Store& s) {
        s.set_int("coins", 12);
        s.on_background();
    });
    Store s(file_);
    EXPECT_EQ(s.get_int("coins"), 12);
    // The level written by the first child is still there, so the second commit added to the file
    // and did not replace it.
    EXPECT_EQ(s.get_int("level"), 3);
}

TEST_F(store, KilledProcessLosesOnlyUnsavedWrites) {
    run_child_then_kill([](Store& s) {
        s.set_int("kept", 1);
        s.set_int("changed", 1);
        s.set_int("deleted", 1);
        s.save();
        s.set_int("unsaved", 2);
        s.set_int("changed", 2);
        s.delete_key("deleted");
        // Reads in the same process must already see the pending set and delete. If they do not,
        // the child exits before sending its byte and the parent's assertion on the read fails.
        if (s.get_int("unsaved") != 2 || s.has_key("deleted")) _exit(3);
    });
    Store s(file_);
    EXPECT_EQ(s.get_int("kept"), 1);
    // The last saved state counts: 1 was saved, 2 was still pending at the kill, and the pending
    // delete below is lost in the same way.
    EXPECT_EQ(s.get_int("changed"), 1);
    EXPECT_EQ(s.get_int("deleted"), 1);
    EXPECT_FALSE(s.has_key("unsaved"));
}

// `make` puts one kind of unusable file at the path it is given; the test then opens a Store
// there.
struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

TEST_F(store, UnusableFileIsMovedAsideAndStoreStartsEmpty) {
    const BadFile cases[] = {
        {"garbage", [](const fs::path& p) { write_file(p, std::string(5000, '\x9c') + "not a database"); }},
        {"foreign schema",
         [](const fs::path& p) {
             run_sql(p, "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO users VALUES (1, 'x')");
         }},
        {"our id, wrong table",
         [](const fs::path& p) {
             // Here the header ids are set and the table name is kv, so it is the extra column
             // that has to give the file away.
             run_sql(p, "PRAGMA application_id = 1128549460; PRAGMA user_version = 1; "
                        "CREATE TABLE kv (key TEXT, type TEXT, value TEXT, extra INT NOT NULL)");
         }},
        {"damaged page",
         [](const fs::path& p) {
             {
                 Store s(p);
                 // 300 values of 100 bytes come to 30,000 bytes before keys and overhead, enough
                 // to pass the size check below.
                 for (int i = 0; i < 300; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
                 s.save();
             }
             std::string bytes = read_file(p);
             ASSERT_GT(bytes.size(), 3u * 4096u);
             // Overwrites bytes 4096 to 12287, which is the second and third 4096-byte block. The
             // first block, with the SQLite header, stays intact, so the file still looks like a
             // database at first sight.
             std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xee');
             write_file(p, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(file_);
        // The bytes are read before the store opens, because opening renames the file. The log is
        // cleared after `make`, since the damaged page case opens a Store itself.
        const std::string original = read_file(file_);
        log::clear_captured();
        {
            Store s(file_);
            EXPECT_TRUE(s.persistent());
            EXPECT_FALSE(s.has_key("key0"));
            EXPECT_FALSE(s.has_key("id"));
            EXPECT_TRUE(log::contains("moved it to", log::Level::error));
            EXPECT_TRUE(log::contains(file_.string(), log::Level::error));
            auto aside = aside_files(dir_);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(read_file(aside[0]), original) << "moved file must be kept as it was";
            EXPECT_TRUE(aside[0].filename().string().starts_with("store.sqlite3.corrupt-"));
            s.set_string("after", "works");
            EXPECT_TRUE(s.save());
        }
        log::clear_captured();
        // The replacement has to be a sound store: reopening it finds the new value, logs no
        // warning and moves nothing else aside.
        Store again(file_);
        EXPECT_EQ(again.get_string("after"), "works");
        EXPECT_FALSE(log::contains("store:", log::Level::warn));
        EXPECT_EQ(aside_files(dir_).size(), 1u);
    }
}

TEST_F(store, APathThatIsNotARegularFileIsLeftAloneAndTheGameRunsWithoutSaving) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: not possible here
        fs::file_type type;
    };
    const Case cases[] = {
        {"directory", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory},
        {"fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo},
        // What /dev/null is, made where renaming it would do no harm.
        {"character device",
         [](const fs::path& p) { return geteuid() == 0 && mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         fs::file_type::character},
        {"link to a directory",
         [&](const fs::path& p) {
             // The target is made first so that the link resolves: fs::status follows links and
             // then reports a directory, the type expected for this case.
             fs::create_directory(dir_ / "elsewhere");
             fs::create_directory_symlink(dir_ / "elsewhere", p);
             return true;
         },
         fs::file_type::directory},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (!c.make(file_)) continue;
        ++made;
        log::clear_captured();
        {
            Store s(file_);
            EXPECT_FALSE(s.persistent());
            EXPECT_TRUE(log::contains("is not a regular file", log::Level::error));
            EXPECT_TRUE(log::contains(file_.string(), log::Level::error));
            s.set_int("in-memory", 4);  // the game goes on, without saving
            EXPECT_EQ(s.get_int("in-memory"), 4);
            // save() reports failure here, unlike on the \":memory:\" fallback store, where it
            // succeeds.
            EXPECT_FALSE(s.save());
        }
        EXPECT_EQ(fs::status(file_).type(), c.type);
        EXPECT_TRUE(aside_files(dir_).empty());
    }
    // Directory, fifo and link need no special rights, so at least three of the four cases must
    // have run; otherwise the loop could pass by skipping.
    EXPECT_GE(made, 3);
}

namespace {
// Page size and first freelist trunk page from a database file's header.
std::pair<std::size_t, std::uint32_t> page_size_and_freelist(const std::string& bytes) {
    // Reads `n` bytes as a big-endian number: 0x10 0x00 gives 4096. The cast to unsigned char
    // keeps bytes of 0x80 and above from being sign-extended into the higher bits.
    auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    std::size_t page = be(16, 2);
    // 65536 does not fit in the two-byte field, so the SQLite format writes it as 1.
    if (page == 1) page = 65536;
    return {page, be(32, 4)};
}
}  // namespace

TEST_F(store, ADamagedStoreKeepsTheRowsThatStillRead) {
    // Rows on whole pages, the damage elsewhere (a freelist page): every row is kept.
    {
        Store s(file_);
        for (int i = 0; i < 300; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
        // Saved before the deletes so that the rows take up real pages in the file. Removing 260
        // of the 300 then frees whole pages, which SQLite puts on its freelist.
        ASSERT_TRUE(s.save());
        for (int i = 40; i < 300; ++i) s.delete_key("key" + std::to_string(i));
        s.set_float("sensibilidad", 2.5f);
        s.set_int("consent", 1);
        ASSERT_TRUE(s.save());
    }
    std::string bytes = read_file(file_);
    auto [page, trunk] = page_size_and_freelist(bytes);
    // Zero would mean an empty freelist, and page 1 holds the file header, so a usable trunk page
    // is number 2 or higher.
    ASSERT_GT(trunk, 1u) << "the deletes must leave free pages";
    // Pages are numbered from 1, so page 5 of 4096 bytes starts at 4 * 4096 = 16384. The 16 bytes
    // cover the trunk's link to the next one and its entry count, and touch no live row.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>((trunk - 1) * page), 16, '\xee');
    write_file(file_, bytes);
    log::clear_captured();
    {
        Store s(file_);
        EXPECT_TRUE(s.persistent());
        EXPECT_TRUE(log::contains("moved it to", log::Level::error));
        // 42 is key0 to key39 plus the float and the int.
        EXPECT_TRUE(log::contains("salvaged 42 readable entries", log::Level::error));
        for (int i = 0; i < 40; ++i) EXPECT_EQ(s.get_string("key" + std::to_string(i)), std::string(100, 'v')) << i;
        // A deleted key must not return through the salvage, even if its old bytes still lie in a
        // free page.
        EXPECT_FALSE(s.has_key("key40"));
        EXPECT_EQ(s.get_float("sensibilidad"), 2.5f);
        EXPECT_EQ(s.get_int("consent"), 1);
        auto aside = aside_files(dir_);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_file(aside[0]), bytes) << "the damaged file is kept as it was";
    }
    // The salvage was saved into a whole new store.
    log::clear_captured();
    Store again(file_);
    EXPECT_EQ(again.get_int("consent"), 1);
    EXPECT_EQ(again.get_string("key39"), std::string(100, 'v'));
    EXPECT_FALSE(log::contains("store:", log::Level::warn));
    EXPECT_EQ(aside_files(dir_).size(), 1u);
}

TEST_F(store, AStoreLockedByAnotherProcessIsWaitedForBriefly) {
    { Store s(file_); s.set_int("kept", 9); ASSERT_TRUE(s.save()); }
    const std::string before = read_file(file_);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The store above is already closed here: an open SQLite connection must not be carried across
    // a fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        auto open = reinterpret_cast<decltype(&sqlite3_open)>(dlsym(RTLD_DEFAULT, "sqlite3_open"));
        auto exec = reinterpret_cast<decltype(&sqlite3_exec)>(dlsym(RTLD_DEFAULT, "sqlite3_exec"));
        sqlite3* db = nullptr;
        if (!open || !exec || open(file_.c_str(), &db) != SQLITE_OK) _exit(2);
        // EXCLUSIVE takes the lock at once and not at the first write, so it is already held when
        // the byte goes out to the parent.
        if (exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        char ok = 'k';
        if (write(fds[1], &ok, 1) != 1) _exit(4);
        for (;;) pause();
    }
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1) << "the locking child failed";
    close(fds[0]);
    log::clear_captured();
    auto start = std::chrono::steady_clock::now();
    bool persistent = true;
    {
        Store s(file_);
        persistent = s.persistent();
    }
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The child is killed and reaped before the checks, which releases its lock for the reopen on
    // the last line.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_FALSE(persistent);
    EXPECT_TRUE(log::contains("in use by another process", log::Level::error));
    EXPECT_TRUE(log::contains("running without saving", log::Level::error));
    // The open has to give up within 0.8 s in all, so a held lock cannot stall start-up for long.
    EXPECT_LT(waited, 0.5 + 0.3) << "start-up waited " << waited << " s for the lock";
    // A locked file is not a damaged one: it must not be moved aside, and its bytes must stay as
    // they were.
    EXPECT_TRUE(aside_files(dir_).empty());
    EXPECT_EQ(read_file(file_), before);
    EXPECT_EQ(Store(file_).get_int("kept"), 9);  // and free again once the other process is gone
}

TEST_F(store, SecondCorruptFileDoesNotOverwriteTheFirst) {
    write_file(file_, "first garbage");
    { Store s(file_); }
    write_file(file_, "second garbage");
    { Store s(file_); }
    auto aside = aside_files(dir_);
    // The two opens follow each other closely, so the name of the second moved file must differ
    // even when hardly any time has passed.
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{read_file(aside[0]), read_file(aside[1])};
    // Directory order is unspecified; sorting puts "first garbage" ahead of "second garbage".
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first garbage");
    EXPECT_EQ(contents[1], "second garbage");
}

TEST_F(store, AwkwardKeysAndValuesRoundTrip) {
    // The texts include quotes, SQL, LIKE wildcards, a parameter marker, the empty string and
    // non-ASCII letters. "Key" and "key" differ in case alone and must stay two keys.
    const std::vector<std::string> texts = {
        "it's",        "\"quoted\"",       "100%",        "%s%n%d",   "a_b%",     "'; DROP TABLE kv; --",
        "SELECT * FROM kv", "NULL",       "",            "?1",        "ключ",     "鍵の名前",
        "🕯️ candle",   "tab\there\nline", "Key",         "key",       "back\\slash",
    };
    {
        Store s(file_);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Keys are paired with the list read backwards, so each text serves once as a key and
            // once as a value. The "n:" prefix gives the integers keys of their own, so they do
            // not replace the strings.
            s.set_string(texts[i], texts[texts.size() - 1 - i]);
            s.set_int("n:" + texts[i], static_cast<int>(i));
        }
        s.set_string("ab", "stays");
        // Taken as LIKE patterns, "a%" would match both "ab" and "a_b%", and "_b" would match
        // "ab"; the checks after the reopen show that both keys are still there.
        s.delete_key("a%");  // no pattern matching
        s.delete_key("_b");
        ASSERT_TRUE(s.save());
    }
    Store s(file_);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(s.get_string(texts[i]), texts[texts.size() - 1 - i]) << "key [" << texts[i] << "]";
        EXPECT_EQ(s.get_int("n:" + texts[i], -1), static_cast<int>(i)) << "key [" << texts[i] << "]";
    }
    EXPECT_EQ(s.get_string("ab"), "stays");
    // "a_b%" is at index 4 of 17, so its value is the text at index 16 - 4 = 12.
    EXPECT_EQ(s.get_string("a_b%"), texts[texts.size() - 1 - 4]);
}

TEST_F(store, TypeMismatchReadsTheDefault) {
    // The same checks run on unsaved values and again after a reopen, so pending and stored
    // entries must follow the same type rules.
    auto check = [](const Store& s) {
        EXPECT_EQ(s.get_int("i"), 5);
        EXPECT_EQ(s.get_float("i", 1.5f), 1.5f);
        EXPECT_EQ(s.get_string("i", "d"), "d");
        EXPECT_EQ(s.get_float("f"), 2.5f);
        EXPECT_EQ(s.get_int("f", 7), 7);
        EXPECT_EQ(s.get_string("f", "d"), "d");
        // Text that looks like a number must stay text in the file: it is neither stored as a
        // number nor readable as one.
        EXPECT_EQ(s.get_string("s"), "12");
        EXPECT_EQ(s.get_int("s", 9), 9);
        EXPECT_EQ(s.get_float("s", 0.5f), 0.5f);
        EXPECT_EQ(s.get_string("retyped"), "now text");
        EXPECT_EQ(s.get_int("retyped", -1), -1);
    };
    {
        Store s(file_);
        s.set_int("i", 5);
        s.set_float("f", 2.5f);
        s.set_string("s", "12");
        s.set_int("retyped", 1);
        s.set_string("retyped", "now text");
        check(s);
        s.save();
    }
    Store s(file_);
    check(s);
}

TEST_F(store, DeletesPersistAfterSave) {
    {
        Store s(file_);
        s.set_int("a", 1);
        s.set_int("b", 2);
        s.set_int("c", 3);
        s.save();
        s.delete_key("b");
        // Deleting a key that was never set must not disturb the deletes and values around it.
        s.delete_key("never-existed");
        EXPECT_FALSE(s.has_key("b"));
        s.save();
    }
    {
        Store s(file_);
        EXPECT_EQ(s.get_int("a"), 1);
        EXPECT_FALSE(s.has_key("b"));
        EXPECT_EQ(s.get_int("c"), 3);
        // When the wipe comes, b is still pending while a and c are already in the file; both
        // kinds must go.
        s.set_int("b", 20);
        s.delete_all();
        EXPECT_FALSE(s.has_key("a"));
        s.set_int("d", 4);  // written after the wipe: must survive it
        s.save();
    }
    {
        Store s(file_);
        EXPECT_FALSE(s.has_key("a"));
        EXPECT_FALSE(s.has_key("b"));
        EXPECT_FALSE(s.has_key("c"));
        EXPECT_EQ(s.get_int("d"), 4);
        s.delete_key("d");
        s.set_int("d", 40);  // deleted then set before the save: the set wins
    }
    Store s(file_);
    EXPECT_EQ(s.get_int("d"), 40);
}

// A store that cannot be made for want of room leaves nothing behind: an empty file would be
// taken for a damaged store at the next start and moved aside.
TEST_F(store, AStoreMadeOnAFullDiskLeavesNoFileBehind) {
    struct Case {
        const char* name;
        bool damaged_before;  // a damaged store is there, moved aside, and a new one is made
    };
    for (Case c : {Case{"no store yet", false}, Case{"a damaged store", true}}) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        if (c.damaged_before) write_file(file_, "not a database, not even close");
        // Both findings are folded into one string, so the comparison after the call checks them
        // together.
        std::string answer = test_support::on_a_full_disk([&] {
            Store s(file_);
            return std::string(s.persistent() ? "saves" : "in memory") +
                   (log::contains("running without saving", log::Level::error) ? ", said so" : "");
        });
        EXPECT_EQ(answer, "in memory, said so");
        EXPECT_FALSE(fs::exists(file_)) << fs::file_size(file_) << " bytes left";
        // += appends to a temporary copy without a separator, giving store.sqlite3-journal, the
        // name of SQLite's rollback journal. file_ itself is unchanged.
        EXPECT_FALSE(fs::exists(fs::path(file_) += "-journal"));
        // The damaged file has already been moved when making the new store fails, and it must
        // stay there under its new name.
        EXPECT_EQ(aside_files(dir_).size(), c.damaged_before ? 1u : 0u);
        // With room again, the store is made.
        Store s(file_);
        EXPECT_TRUE(s.persistent());
    }
}

// A save that finds no room fails, and keeps its writes for the next save.
TEST_F(store, ASaveOnAFullDiskFailsAndTheNextOneWithRoomKeepsItsWrites) {
    { Store made(file_); }
    std::string answer = test_support::on_a_full_disk([&] {
        // The store is opened with room and loses it just before the save, so the failure tested
        // is that of the save and not of the open.
        test_support::room();
        Store s(file_);
        s.set_int("juego", 5);
        test_support::no_room();
        std::string out = s.save() ? "saved" : "failed";
        out += s.has_pending() ? ", kept" : ", dropped";
        test_support::room();
        // Nothing is set again before this second save, so the value it writes must be the one
        // kept from the failed attempt.
        out += s.save() ? ", then saved" : ", then failed";
        return out;
    });
    EXPECT_EQ(answer, "failed, kept, then saved");
    Store s(file_);
    EXPECT_EQ(s.get_int("juego"), 5);
}

TEST_F(store, OpeningCreatesMissingDirectories) {
    // Neither a nor b exists yet, so the open has to create two levels of directories.
    const fs::path nested = dir_ / "a" / "b" / "store.sqlite3";
    {
        Store s(nested);
        s.set_int("x", 1);
        EXPECT_TRUE(s.save());
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    EXPECT_EQ(Store(nested).get_int("x"), 1);
}

TEST_F(store, DefaultPathFollowsXdgDataHome) {
    // The value is copied because later setenv calls may invalidate the pointer from getenv.
    // nullopt keeps an unset variable apart from an empty one, so it can be put back as unset.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");

    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Store::default_path(), fs::path("/data/xdg/candlelight/store.sqlite3"));
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_EQ(Store::default_path(), fs::path("/home/player/.local/share/candlelight/store.sqlite3"));
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(Store::default_path(), fs::path("/home/player/.local/share/candlelight/store.sqlite3"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Store::default_path(), fs::path("/home/player/.local/share/candlelight/store.sqlite3"));

    // The environment belongs to the whole process, so the old values are restored for the tests
    // that follow.
    if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (home) setenv("HOME", home->c_str(), 1); else unsetenv("HOME");
}

TEST_F(store, CurrentStoreFallsBackToMemory) {
    Store::set_current(nullptr);
    Store& fallback = Store::current();
    EXPECT_EQ(fallback.path(), fs::path(":memory:"));
    fallback.set_int("scratch", 1);
    EXPECT_EQ(Store::current().get_int("scratch"), 1);
    EXPECT_TRUE(Store::current().save());

    {
        Store installed(file_);
        Store::set_current(&installed);
        EXPECT_EQ(&Store::current(), &installed);
        Store::current().set_int("via-current", 5);
    }  // destroying the installed store uninstalls it
    // The in-memory store was kept while another was installed, so current() returns the same
    // object as before.
    EXPECT_EQ(&Store::current(), &fallback);
    EXPECT_EQ(Store(file_).get_int("via-current"), 5);

    // After this call `fallback` refers to a destroyed store and must not be used; the next
    // current() makes a new, empty one.
    Store::set_current(nullptr);  // drops the in-memory one too
    EXPECT_FALSE(Store::current().has_key("scratch"));
}

// A store still opening elsewhere is waited for by the first current() that finds none, and only
// by that one; installing or uninstalling a store first drops the wait.
TEST_F(store, AStoreStillOpeningArrivesAtTheFirstCurrentThatNeedsIt) {
    enum class Before { nothing, install, uninstall, drop_wait };
    struct Case {
        const char* name;
        Before before;
        bool arrive_installs;
        int calls;            // times the wait ran
        bool gets_the_store;  // else the in-memory one
    } cases[] = {
        {"installed when first asked", Before::nothing, true, 1, true},
        {"nothing came: in memory", Before::nothing, false, 1, false},
        {"installed before: never waited", Before::install, true, 0, true},
        {"uninstalled before: never waited", Before::uninstall, true, 0, false},
        {"wait dropped", Before::drop_wait, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store::set_current(nullptr);
        Store opened(file_);
        int calls = 0;
        // The callback holds references to `calls` and `opened`, both local to this pass of the
        // loop, so it must have run or been dropped before the pass ends.
        Store::await_current([&] {
            ++calls;
            if (c.arrive_installs) Store::set_current(&opened);
        });
        if (c.before == Before::install) Store::set_current(&opened);
        if (c.before == Before::uninstall) Store::set_current(nullptr);
        if (c.before == Before::drop_wait) Store::await_current(nullptr);
        // Registering the wait, or dropping it, must not run it; that is left to current().
        EXPECT_EQ(calls, 0);
        Store& first = Store::current();
        Store& again = Store::current();
        EXPECT_EQ(&first, &again);
        // Checked after two current() calls: a count of 1 shows that the wait was used up by the
        // first, even when it brought no store.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(&first == &opened, c.gets_the_store);
        if (!c.gets_the_store) {
            EXPECT_EQ(first.path(), fs::path(":memory:"));
        }
        Store::set_current(nullptr);
    }
}

}  // namespace
}  // namespace engine
