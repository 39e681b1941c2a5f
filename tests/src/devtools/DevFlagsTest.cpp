// The development flags' names.
#include "devtools/DevFlags.h"

#include <gtest/gtest.h>

using namespace tambrell;

// Checks that popup lookup ignores case and accepts a key with or without its "Popup" prefix, so
// "Info" and "popupinfo" both give "PopupInfo".
TEST(DevFlagsTest, PopupAndLanguageNames) {
    struct Case { const char* given; const char* key; };
    // Short names such as "pause" and "ad" need their own mapping; unknown or empty input gives an
    // empty key.
    const Case popups[] = {{"Info", "PopupInfo"},         {"popupinfo", "PopupInfo"},
                           {"pause", "PopupPauseGame"},   {"PauseGame", "PopupPauseGame"},
                           {"bonus", "BonusPrizeSettings"}, {"BonusPrizeSettings", "BonusPrizeSettings"},
                           {"CONSENT", "PopupConsent"},   {"gameover", "PopupGameOver"},
                           {"ad", "SimulatedAdvertisement"}, {"nope", ""}, {"", ""}};
    for (auto& c : popups) EXPECT_EQ(DevFlags::PopupKey(c.given), c.key) << c.given;
    EXPECT_EQ(DevFlags::LanguageName("id"), "Indonesian");
    EXPECT_EQ(DevFlags::LanguageName("EN"), "English");
    // An unlisted code yields an empty name, not a fallback to English.
    EXPECT_EQ(DevFlags::LanguageName("fr"), "");
}
