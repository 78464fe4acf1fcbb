#include "engine/platform/system.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        set_url_opener([this](const std::string& url) {
            opened.push_back(url);
            return opener_result;
        });
    }
    void TearDown() override { set_url_opener(nullptr); }

    std::vector<std::string> opened;
    bool opener_result = true;
};

TEST_F(OpenUrlTest, RefusesWhatIsNotAPlainWebUrl) {
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "data:text/html,<b>x</b>",
        "data:text/plain;base64,SGVsbG8=",
        "mailto:someone@example.com",
        "ftp://example.com/file",
        "www.example.com",
        "/relative/path",
        "../up",
        "http://",
        "http:///path",
        "https://?q=1",
        "http:example.com",
        "https://example.com/\nsecond",
        "https://example.com/\r",
        "https://example.com/\t",
        "https://example.com/\x7f",
        std::string("https://example.com/\0x", 22),
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://user:pass@example.com/",
        "https://example.com:port/",
        "https://example.com:123456/",
        "https://example.com:65536/",
        "https://example.com:99999/",
        "https://example.com:0/",
        "https://example.com:/",
        "http://[::1]:70000/",
        "https://-bad.example.com/",
        "https://example.com/[x]",
        "https://ex ample.com/",
        "https://$(id).example.com/",
        "https://example.com;rm/",
        "https://example.com/" + std::string(3000, 'a'),
    };
    for (const std::string& url : refused) {
        log::clear_captured();
        EXPECT_FALSE(open_url(url)) << "accepted: " << url;
        EXPECT_TRUE(log::contains("open_url refused", log::Level::warn)) << "no warning for: " << url;
    }
    EXPECT_TRUE(opened.empty()) << "opener reached with " << opened.front();
}

TEST_F(OpenUrlTest, HandsOnPlainWebUrlsWithEverythingElsePercentEncoded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://example.com", "http://example.com"},
        {"https://example.com/", "https://example.com/"},
        {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"},
        {"http://localhost:8080/a/b", "http://localhost:8080/a/b"},
        {"http://[::1]:65535/", "http://[::1]:65535/"},
        {"https://192.168.0.1/~user/page_1-2.html", "https://192.168.0.1/~user/page_1-2.html"},
        {"https://example.com/privacy/%E2%9C%93?ref=menu", "https://example.com/privacy/%E2%9C%93?ref=menu"},
        {"https://example.com/search?q=a+b,c=d@e#top", "https://example.com/search?q=a+b,c=d@e#top"},
        // What a shell would act on never reaches the launcher as it is.
        {"https://example.com/$(reboot)", "https://example.com/%24%28reboot%29"},
        {"https://example.com/a;rm -rf ~", "https://example.com/a%3Brm%20-rf%20~"},
        {"https://example.com/?id=game&hl=en", "https://example.com/?id=game%26hl=en"},
        {"https://example.com/`id`|sh", "https://example.com/%60id%60%7Csh"},
        {"https://example.com/it's \"quoted\"", "https://example.com/it%27s%20%22quoted%22"},
        {"https://example.com/x=$1,(2)*!", "https://example.com/x=%241,%282%29%2A%21"},
        {"https://example.com/<script>{x}^\\", "https://example.com/%3Cscript%3E%7Bx%7D%5E%5C"},
        {"https://example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9"},
    };
    std::vector<std::string> want;
    for (const auto& [url, handed] : cases) {
        EXPECT_TRUE(open_url(url)) << "refused: " << url << ": " << url_refusal_reason(url);
        EXPECT_EQ(url_for_launch(url), handed);
        want.push_back(handed);
    }
    EXPECT_EQ(opened, want);
    EXPECT_FALSE(log::contains("refused"));
}

TEST(OpenUrl, WithoutABrowserItLogsAndOpensNothing) {
    log::set_console(false);
    log::clear_captured();
    set_url_opener(nullptr);
    set_browser_enabled(false);  // as in every headless run
    EXPECT_FALSE(open_url("https://example.com/page"));
    EXPECT_TRUE(log::contains("not opening https://example.com/page"));
    EXPECT_FALSE(log::contains("opening https://example.com/page", log::Level::warn));
}

TEST_F(OpenUrlTest, ReportsTheOpenerFailing) {
    opener_result = false;
    EXPECT_FALSE(open_url("https://example.com/"));
    EXPECT_EQ(opened.size(), 1u);
}

// The bus variable a windowed run sets for its own video start: only where nobody set one, gone
// again before the browser starts and when released, the user's own left as it was.
TEST_F(OpenUrlTest, TheBrowserSeesTheSessionBusAsTheGameWasGiven) {
    const char* kBus = "DBUS_SESSION_BUS_ADDRESS";
    const char* before = std::getenv(kBus);
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    std::optional<std::string> seen_by_browser;
    set_url_opener([&](const std::string&) {
        const char* v = std::getenv(kBus);
        seen_by_browser = v ? std::optional<std::string>(v) : std::nullopt;
        return true;
    });
    for (const char* users : {static_cast<const char*>(nullptr), "unix:path=/run/user/1/bus"}) {
        SCOPED_TRACE(users ? users : "(unset)");
        if (users) ::setenv(kBus, users, 1);
        else ::unsetenv(kBus);
        hold_session_bus_off();
        const char* held = std::getenv(kBus);
        ASSERT_NE(held, nullptr);
        if (users) EXPECT_STREQ(held, users);
        else EXPECT_STREQ(held, "disabled");
        hold_session_bus_off();  // twice is once
        seen_by_browser = "not asked";
        EXPECT_TRUE(open_url("https://example.com/"));
        EXPECT_EQ(seen_by_browser, users ? std::optional<std::string>(users) : std::nullopt);
        release_session_bus();
        const char* after = std::getenv(kBus);
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt,
                  users ? std::optional<std::string>(users) : std::nullopt);
    }
    if (saved) ::setenv(kBus, saved->c_str(), 1);
    else ::unsetenv(kBus);
}

TEST(Reachability, OnlineUntilToldOffline) {
    EXPECT_TRUE(internet_reachable());
    set_offline(true);
    EXPECT_FALSE(internet_reachable());
    set_offline(false);
    EXPECT_TRUE(internet_reachable());
}

TEST(QuitRequest, StaysUntilCleared) {
    clear_quit_request();
    EXPECT_FALSE(quit_requested());
    request_quit();
    request_quit();
    EXPECT_TRUE(quit_requested());
    clear_quit_request();
    EXPECT_FALSE(quit_requested());
}

}  // namespace
}  // namespace engine
