// Shown texts follow the language.
#include "GameHarness.h"

#include "data/DataSelf.h"
#include "engine/ui/Label.h"
#include "ui/TranslatedText.h"

#include <gtest/gtest.h>

using namespace tambrell;

TEST(TranslatedTextTest, ShowsTheKeysTextAndFollowsLanguageChangesWhileEnabled) {
    test::GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.BootToGame());
    auto& table = DataSelf::GetInstance()->Localization()->Table;
    auto& o = h.Engine().CreateObject("Text");
    auto& label = o.AddComponent<engine::Label>();
    auto& text = o.AddComponent<TranslatedText>();
    text.SetKey("Popup/ExitGame");
    std::string english = label.text;
    EXPECT_FALSE(english.empty());
    EXPECT_NE(english, "Popup/ExitGame");

    ASSERT_TRUE(table.SetLanguage("Indonesian"));
    std::string indonesian = label.text;
    EXPECT_NE(indonesian, english);

    o.SetActive(false);
    table.SetLanguage("English");
    EXPECT_EQ(label.text, indonesian); // disabled: not following
    o.SetActive(true);
    EXPECT_EQ(label.text, english);    // caught up when enabled again
}
