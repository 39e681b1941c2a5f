#include "engine/i18n/Localization.h"
#include "engine/i18n/SystemLanguage.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using engine::Localization;
using engine::LogCapture;
using engine::LogLevel;
using nlohmann::json;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        loc.Load("English", {{"Popup/Ok", "OK"}, {"Popup/RequestError", "Error {err}."}});
        loc.Load("Indonesian", {{"Popup/Ok", "Oke"}, {"Popup/RequestError", "Kesalahan {err}."}});
        loc.SetLanguage("English");
    }
    Localization loc;
};

TEST_F(LocalizationTest, LooksUpInTheCurrentLanguageAndShowsMissingKeysAsThemselves) {
    EXPECT_EQ(loc.Get("Popup/Ok"), "OK");
    LogCapture log;
    EXPECT_EQ(loc.Get("Popup/Nope"), "Popup/Nope");
    EXPECT_EQ(loc.Get("Popup/Nope"), "Popup/Nope");
    EXPECT_EQ(loc.Get("Popup/Other"), "Popup/Other");
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Popup/Nope\""), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Popup/Other\""), 1);

    EXPECT_EQ(Localization::Replace(loc.Get("Popup/RequestError"), "{err}", "1004"), "Error 1004.");
    EXPECT_EQ(Localization::Replace("{name} and {name}", {{"{name}", "Tambrell"}}), "Tambrell and Tambrell");
}

TEST_F(LocalizationTest, SwitchingLanguageRefreshesListenersThatMayUnregisterMidway) {
    std::vector<std::string> seen;
    int second = 0;
    int first = loc.AddRefreshListener([&] {
        seen.push_back("first:" + loc.Get("Popup/Ok"));
        loc.RemoveRefreshListener(second); // removes a later listener during the refresh
    });
    second = loc.AddRefreshListener([&] { seen.push_back("second"); });
    int self = 0;
    self = loc.AddRefreshListener([&] {
        seen.push_back("self");
        loc.RemoveRefreshListener(self); // removes itself while running
        loc.AddRefreshListener([&] { seen.push_back("late"); });
    });

    EXPECT_TRUE(loc.SetLanguage("Indonesian"));
    EXPECT_EQ(loc.CurrentLanguage(), "Indonesian");
    EXPECT_EQ(seen, (std::vector<std::string>{"first:Oke", "self"}));

    seen.clear();
    loc.Refresh();
    EXPECT_EQ(seen, (std::vector<std::string>{"first:Oke", "late"}));

    seen.clear();
    loc.RemoveRefreshListener(first);
    EXPECT_TRUE(loc.SetLanguage("Indonesian")); // no change, no refresh
    EXPECT_TRUE(seen.empty());

    LogCapture log;
    EXPECT_FALSE(loc.SetLanguage("Klingon"));
    EXPECT_EQ(loc.CurrentLanguage(), "Indonesian");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Klingon"), 1);
}

TEST(LocalizationLoad, RejectsNonTextValuesNamingFileAndKey) {
    Localization loc;
    loc.Load("English", {{"A", "a"}});
    try {
        loc.Load("English", {{"A", "changed"}, {"Popup/Ok", 5}}, "i18n/English.json");
        ADD_FAILURE() << "accepted";
    } catch (const engine::LocalizationError& e) {
        EXPECT_EQ(std::string(e.what()), "i18n/English.json: key \"Popup/Ok\": expected a text, got number");
    }
    EXPECT_THROW(loc.Load("English", json::array(), "i18n/English.json"), engine::LocalizationError);
    loc.SetLanguage("English");
    EXPECT_EQ(loc.Get("A"), "a"); // the failed loads kept the old table
}

TEST(SystemLanguageTest, NumbersAndNamesRoundTrip) {
    using engine::SystemLanguage;
    EXPECT_EQ(SystemLanguage::Name(10), "English");
    EXPECT_EQ(SystemLanguage::Name(20), "Indonesian");
    EXPECT_EQ(SystemLanguage::Name(42), "Unknown");
    EXPECT_EQ(SystemLanguage::Name(43), "");
    EXPECT_EQ(SystemLanguage::Name(-1), "");
    for (int v = 0; v < SystemLanguage::COUNT; ++v) {
        auto parsed = SystemLanguage::Parse(SystemLanguage::Name(v));
        ASSERT_TRUE(parsed) << v;
        EXPECT_EQ(static_cast<int>(*parsed), v);
    }
    EXPECT_FALSE(SystemLanguage::Parse("english"));
}

// --- the shipped language files ---------------------------------------------

json ReadLanguage(const std::string& name) {
    std::ifstream in(std::string(TAMBRELL_SOURCE_DIR) + "/assets/i18n/" + name + ".json");
    EXPECT_TRUE(in) << name;
    return json::parse(in);
}

TEST(LanguageFiles, BothLanguagesHaveTheSameKeysAndPlaceholders) {
    Localization loc;
    loc.Load("English", ReadLanguage("English"), "i18n/English.json");
    loc.Load("Indonesian", ReadLanguage("Indonesian"), "i18n/Indonesian.json");
    ASSERT_EQ(loc.Keys("English"), loc.Keys("Indonesian"));

    for (const std::string& key : loc.Keys("English")) {
        loc.SetLanguage("English");
        std::string english = loc.Get(key);
        loc.SetLanguage("Indonesian");
        std::string indonesian = loc.Get(key);
        EXPECT_FALSE(english.empty()) << key;
        EXPECT_FALSE(indonesian.empty()) << key;
        EXPECT_EQ(Localization::Placeholders(english), Localization::Placeholders(indonesian)) << key;
    }
    // The keys whose texts carry a value keep their placeholder.
    loc.SetLanguage("English");
    EXPECT_EQ(Localization::Placeholders(loc.Get("Popup/RequestError")), std::set<std::string>{"{err}"});
    EXPECT_EQ(Localization::Placeholders(loc.Get("Consent/AskConsent")), std::set<std::string>{"{name}"});
}

TEST(LanguageFiles, EveryKeyTheGameShowsIsThere) {
    Localization loc;
    loc.Load("English", ReadLanguage("English"), "i18n/English.json");
    loc.SetLanguage("English");
    std::vector<std::string> keys = {
        "Popup/Ok", "Popup/Yes", "Popup/No", "Popup/YouGet", "Popup/ExitGame", "Shop/NotEnoughMoney", "Ads/NoFill",
        "Consent/AskConsent", "Consent/OptOutQuestion"};
    // Info popups opened by key show "PopupTitle/<key>" and "Popup/<key>".
    for (const char* k : {"RequestError", "ServerLoginError", "NoConnection", "NoPlayServices", "NotLoginPlayServices",
                          "Shop/NotEnoughMoney", "Ads/NoFill"}) {
        keys.push_back(std::string("PopupTitle/") + k);
        keys.push_back(std::string("Popup/") + k);
    }
    for (const std::string& key : keys) EXPECT_TRUE(loc.Has(key)) << key;

    // Tutorial cards: the same numbered cards for touch screens and remotes.
    int cards = 0;
    while (loc.Has("Tutorial/Mobile/" + std::to_string(cards))) ++cards;
    EXPECT_GT(cards, 0);
    for (int i = 0; i < cards; ++i) EXPECT_TRUE(loc.Has("Tutorial/TV/" + std::to_string(i))) << i;
    EXPECT_FALSE(loc.Has("Tutorial/TV/" + std::to_string(cards)));
}

} // namespace
