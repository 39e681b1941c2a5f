// What the one link opener lets through, and what its log keeps of a link.
#include "core/LinkOpener.h"

#include <gtest/gtest.h>

using tambrell::LinkOpener;

TEST(LinkOpenerTest, OnlyWebAndMailAddressesPassAndTheLogDropsQueries) {
    struct Case {
        const char* Url;
        bool Allowed;
        const char* Logged;
    };
    const Case cases[] = {
        {"https://tambrell.example/", true, "https://tambrell.example/"},
        {"http://tambrell.example/a?token=secret&x=1", true, "http://tambrell.example/a"},
        {"https://tambrell.example/p#section", true, "https://tambrell.example/p"},
        {"mailto:team@tambrell.example?subject=hi", true, "mailto:team@tambrell.example"},
        {"https://", false, "https://"},
        {"HTTPS://tambrell.example/", false, "HTTPS://tambrell.example/"},
        {"file:///home/player/.local/share/tambrell/analytics.jsonl", false,
         "file:///home/player/.local/share/tambrell/analytics.jsonl"},
        {"market://details?id=com.tambrell.game", false, "market://details"},
        {"javascript:alert(1)", false, "javascript:alert(1)"},
        {"https://tambrell.example/a b", false, "https://tambrell.example/a b"},
        {"https://tambrell.example/\n--help", false, "https://tambrell.example/\n--help"},
        {"-https://tambrell.example/", false, "-https://tambrell.example/"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        EXPECT_EQ(LinkOpener::IsAllowed(c.Url), c.Allowed);
        EXPECT_EQ(LinkOpener::ForLog(c.Url), c.Logged);
    }
}
