#include "engine/store/store.h"

#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> aside_files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
}

// Runs raw SQL on a file with the SQLite the engine already loaded, to build
// databases the store itself would never write.
void run_sql(const fs::path& file, const char* sql) {
    auto open = reinterpret_cast<decltype(&sqlite3_open)>(dlsym(RTLD_DEFAULT, "sqlite3_open"));
    auto exec = reinterpret_cast<decltype(&sqlite3_exec)>(dlsym(RTLD_DEFAULT, "sqlite3_exec"));
    auto close = reinterpret_cast<decltype(&sqlite3_close)>(dlsym(RTLD_DEFAULT, "sqlite3_close"));
    ASSERT_TRUE(open && exec && close) << "SQLite not loaded";
    sqlite3* db = nullptr;
    ASSERT_EQ(open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = exec(db, sql, nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

class store : public ::testing::Test {
protected:
    void SetUp() override {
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
        Store::set_current(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs `work` in a forked child that then waits to be killed with SIGKILL,
    // as a crash would end it. Returns once the child is gone.
    void run_child_then_kill(const std::function<void(Store&)>& work) {
        int fds[2];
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
                if (write(fds[1], &ok, 1) != 1) _exit(2);
            }
            for (;;) pause();
        }
        close(fds[1]);
        char got = 0;
        ssize_t n = read(fds[0], &got, 1);
        close(fds[0]);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_EQ(n, 1) << "child failed before it was killed";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(store, SavedValuesSurviveReopening) {
    const std::string with_nul("a\0b", 3);
    {
        Store s(file_);
        s.set_int("int", -42);
        s.set_int("max", INT_MAX);
        s.set_int("min", INT_MIN);
        s.set_float("float", 0.1f);
        s.set_float("inf", std::numeric_limits<float>::infinity());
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
        EXPECT_TRUE(s.has_pending());
    }
    Store s(file_);
    EXPECT_EQ(s.get_int("quit"), 1);
}

TEST_F(store, KilledProcessKeepsEverythingSaved) {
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
        if (s.get_int("unsaved") != 2 || s.has_key("deleted")) _exit(3);
    });
    Store s(file_);
    EXPECT_EQ(s.get_int("kept"), 1);
    EXPECT_EQ(s.get_int("changed"), 1);
    EXPECT_EQ(s.get_int("deleted"), 1);
    EXPECT_FALSE(s.has_key("unsaved"));
}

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
             run_sql(p, "PRAGMA application_id = 1128549460; PRAGMA user_version = 1; "
                        "CREATE TABLE kv (key TEXT, type TEXT, value TEXT, extra INT NOT NULL)");
         }},
        {"damaged page",
         [](const fs::path& p) {
             {
                 Store s(p);
                 for (int i = 0; i < 300; ++i) s.set_string("key" + std::to_string(i), std::string(100, 'v'));
                 s.save();
             }
             std::string bytes = read_file(p);
             ASSERT_GT(bytes.size(), 3u * 4096u);
             std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xee');
             write_file(p, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(file_);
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
        Store again(file_);
        EXPECT_EQ(again.get_string("after"), "works");
        EXPECT_FALSE(log::contains("store:", log::Level::warn));
        EXPECT_EQ(aside_files(dir_).size(), 1u);
    }
}

TEST_F(store, SecondCorruptFileDoesNotOverwriteTheFirst) {
    write_file(file_, "first garbage");
    { Store s(file_); }
    write_file(file_, "second garbage");
    { Store s(file_); }
    auto aside = aside_files(dir_);
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents{read_file(aside[0]), read_file(aside[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], "first garbage");
    EXPECT_EQ(contents[1], "second garbage");
}

TEST_F(store, AwkwardKeysAndValuesRoundTrip) {
    const std::vector<std::string> texts = {
        "it's",        "\"quoted\"",       "100%",        "%s%n%d",   "a_b%",     "'; DROP TABLE kv; --",
        "SELECT * FROM kv", "NULL",       "",            "?1",        "ключ",     "鍵の名前",
        "🕯️ candle",   "tab\there\nline", "Key",         "key",       "back\\slash",
    };
    {
        Store s(file_);
        for (size_t i = 0; i < texts.size(); ++i) {
            s.set_string(texts[i], texts[texts.size() - 1 - i]);
            s.set_int("n:" + texts[i], static_cast<int>(i));
        }
        s.set_string("ab", "stays");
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
    EXPECT_EQ(s.get_string("a_b%"), texts[texts.size() - 1 - 4]);
}

TEST_F(store, TypeMismatchReadsTheDefault) {
    auto check = [](const Store& s) {
        EXPECT_EQ(s.get_int("i"), 5);
        EXPECT_EQ(s.get_float("i", 1.5f), 1.5f);
        EXPECT_EQ(s.get_string("i", "d"), "d");
        EXPECT_EQ(s.get_float("f"), 2.5f);
        EXPECT_EQ(s.get_int("f", 7), 7);
        EXPECT_EQ(s.get_string("f", "d"), "d");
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
        s.delete_key("never-existed");
        EXPECT_FALSE(s.has_key("b"));
        s.save();
    }
    {
        Store s(file_);
        EXPECT_EQ(s.get_int("a"), 1);
        EXPECT_FALSE(s.has_key("b"));
        EXPECT_EQ(s.get_int("c"), 3);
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

TEST_F(store, OpeningCreatesMissingDirectories) {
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
    EXPECT_EQ(&Store::current(), &fallback);
    EXPECT_EQ(Store(file_).get_int("via-current"), 5);

    Store::set_current(nullptr);  // drops the in-memory one too
    EXPECT_FALSE(Store::current().has_key("scratch"));
}

}  // namespace
}  // namespace engine
