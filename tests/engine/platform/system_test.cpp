#include "engine/platform/system.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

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
        "https://example.com/a b",
        "https://example.com/\"quoted\"",
        "https://example.com/it's",
        "https://example.com/`id`",
        "https://example.com/a|b",
        "https://example.com/<script>",
        "https://example.com/a\\b",
        "https://example.com/{x}",
        "https://example.com/^",
        "https://example.com/\nsecond",
        "https://example.com/\r",
        "https://example.com/\t",
        std::string("https://example.com/\0x", 22),
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://user:pass@example.com/",
        "https://example.com:port/",
        "https://example.com:123456/",
        "https://-bad.example.com/",
        "https://example.com/[x]",
        "https://ex ample.com/",
        "https://example.com/caf\xc3\xa9",
        "https://example.com/" + std::string(3000, 'a'),
    };
    for (const std::string& url : refused) {
        log::clear_captured();
        EXPECT_FALSE(open_url(url)) << "accepted: " << url;
        EXPECT_TRUE(log::contains("open_url refused", log::Level::warn)) << "no warning for: " << url;
    }
    EXPECT_TRUE(opened.empty()) << "opener reached with " << opened.front();
}

TEST_F(OpenUrlTest, PassesPlainWebUrlsThroughUnchanged) {
    const std::vector<std::string> accepted = {
        "http://example.com",
        "https://example.com/",
        "HTTPS://Example.COM/Path",
        "https://play.example.com/store/apps/details?id=com.example.game&hl=en",
        "https://example.com/search?q=a+b&lang=es;x=1#top",
        "https://example.com/privacy/%E2%9C%93?ref=menu&x=$1,(2)*!",
        "http://localhost:8080/a/b",
        "http://[::1]:8080/",
        "https://192.168.0.1/~user/page_1-2.html",
    };
    for (const std::string& url : accepted) EXPECT_TRUE(open_url(url)) << "refused: " << url_refusal_reason(url);
    EXPECT_EQ(opened, accepted);
    EXPECT_FALSE(log::contains("refused"));
}

TEST_F(OpenUrlTest, ReportsTheOpenerFailing) {
    opener_result = false;
    EXPECT_FALSE(open_url("https://example.com/"));
    EXPECT_EQ(opened.size(), 1u);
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
