// The player and device records: defaults, stored form, round trips and the
// invariant checks.

#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/TestUserData.h"
#include "data/UserData.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tambrell {
namespace {

bool AnyContains(const std::vector<std::string>& problems, const std::string& needle) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(needle) != std::string::npos; });
}

TEST(UserDataTest, NewPlayerStoredFormIsExact) {
    const std::string expected =
        R"({"UserId":"player@example.com","TutorialStatus":0,"LastPlaySeconds":0,"IsAlreadyRate":false,)"
        R"("UserTotalRevive":0,"UserTotalDoubleDollar":0,"UserTotalPerfectLaunch":0,"UserTotalBonusPrize":0,)"
        R"("UserTotalDollar":0,"CurrentStage":1,)"
        R"("ItemUsed":{"Ball":0,"Trail":10,"Field":13,"Spinner":16,"Fire":19,"Ice":22},)"
        R"("ItemDictionary":{"Ball0":{"ItemId":0,"IsPurchased":true},"Ball1":{"ItemId":1,"IsPurchased":false},)"
        R"("Ball2":{"ItemId":2,"IsPurchased":false},"Ball3":{"ItemId":3,"IsPurchased":false},)"
        R"("Ball4":{"ItemId":4,"IsPurchased":false},"Ball5":{"ItemId":5,"IsPurchased":false},)"
        R"("Ball6":{"ItemId":6,"IsPurchased":false},"Ball7":{"ItemId":7,"IsPurchased":false},)"
        R"("Ball8":{"ItemId":8,"IsPurchased":false},"Ball9":{"ItemId":9,"IsPurchased":false},)"
        R"("Trail1":{"ItemId":10,"IsPurchased":true},"Trail2":{"ItemId":11,"IsPurchased":false},)"
        R"("Trail3":{"ItemId":12,"IsPurchased":false},"Field1":{"ItemId":13,"IsPurchased":true},)"
        R"("Field2":{"ItemId":14,"IsPurchased":false},"Field3":{"ItemId":15,"IsPurchased":false},)"
        R"("SpinnerLauncher1":{"ItemId":16,"IsPurchased":true},"SpinnerLauncher2":{"ItemId":17,"IsPurchased":false},)"
        R"("SpinnerLauncher3":{"ItemId":18,"IsPurchased":false},"FireLauncher1":{"ItemId":19,"IsPurchased":true},)"
        R"("FireLauncher2":{"ItemId":20,"IsPurchased":false},"FireLauncher3":{"ItemId":21,"IsPurchased":false},)"
        R"("IceLauncher1":{"ItemId":22,"IsPurchased":true},"IceLauncher2":{"ItemId":23,"IsPurchased":false},)"
        R"("IceLauncher3":{"ItemId":24,"IsPurchased":false}}})";

    UserData user("player@example.com");
    EXPECT_EQ(ToJsonText(user), expected);
    EXPECT_TRUE(Validate(user).empty());
    EXPECT_FALSE(user.HasDoneTutorial());
}

TEST(UserDataTest, EmptyRecordHasNoCollectionsAndIsWrittenAsNull) {
    UserData empty;
    EXPECT_EQ(empty.CurrentStage, 0);
    EXPECT_TRUE(empty.ItemUsed.empty());
    EXPECT_TRUE(empty.ItemDictionary.empty());
    EXPECT_EQ(ToJsonText(std::optional<UserData>{}), "null");
    EXPECT_FALSE(ReadStrict<UserData>("null").has_value());
}

TEST(UserDataTest, HasDoneTutorialOnlyForStatusOne) {
    struct Case { std::int32_t status; bool done; };
    for (auto c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{-1, false}}) {
        UserData user("u");
        user.TutorialStatus = c.status;
        EXPECT_EQ(user.HasDoneTutorial(), c.done) << "status " << c.status;
    }
    UserData user("u");
    user.FinishTutorial();
    EXPECT_EQ(user.TutorialStatus, 1);
    EXPECT_EQ(ToJsonText(user).find("HasDoneTutorial"), std::string::npos);
}

TEST(UserDataTest, PlayedRecordRoundTripsWithNamedKeysAndSlotOrder) {
    UserData user("player@example.com");
    user.TutorialStatus = 1;
    user.LastPlaySeconds = 9'000'000'000'123; // beyond 32 bits
    user.IsAlreadyRate = true;
    user.UserTotalRevive = 3;
    user.UserTotalDollar = 2'147'483'647;
    user.CurrentStage = 257;
    user.ItemDictionary[ItemId::Ball7].IsPurchased = true;
    user.ItemUsed[ItemType::Ball] = ItemId::Ball7;

    std::string text = ToJsonText(user);
    EXPECT_NE(text.find(R"("Ball7":{"ItemId":7,"IsPurchased":true})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("ItemUsed":{"Ball":7,"Trail":10)"), std::string::npos) << text;

    auto back = ReadStrict<UserData>(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, user);

    // A stored slot order other than the default survives a read and a write.
    const std::string reordered = R"({"ItemUsed":{"Ice":23,"Ball":0}})";
    auto read = ReadStrict<UserData>(reordered);
    ASSERT_TRUE(read.has_value());
    EXPECT_NE(ToJsonText(*read).find(R"("ItemUsed":{"Ice":23,"Ball":0})"), std::string::npos);
}

TEST(DeviceDataTest, DefaultRecordStoredFormAndRoundTrip) {
    DeviceData device;
    device.SetDefault();
    EXPECT_EQ(ToJsonText(device),
              R"({"BGM":1.0,"SFX":1.0,"Language":10,"ServerToken":"","IsConsentData":null,"Fullscreen":false,)"
              R"("Controls":{"ConfirmKey":"Return","ConfirmPad":"PadConfirm","BackKey":"Escape","BackPad":"PadBack",)"
              R"("AimLeftKey":"Left","AimLeftPad":"PadLeft","AimRightKey":"Right","AimRightPad":"PadRight",)"
              R"("ShotKey":"Return","ShotPad":"PadConfirm"}})");
    auto back = ReadStrict<DeviceData>(ToJsonText(device));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, device);
    EXPECT_FALSE(back->IsConsentData.has_value());
    EXPECT_TRUE(Validate(device).empty());
}

TEST(DeviceDataTest, ARecordWrittenBeforeTheDisplaySettingAndBindingsReadsWithDefaultsAndKeepsTheRest) {
    auto read = ReadStrict<DeviceData>(
        R"({"BGM":0.25,"SFX":0.5,"Language":20,"ServerToken":"t","IsConsentData":false})");
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->Fullscreen);
    EXPECT_EQ(read->Controls, ControlsData{});
    EXPECT_EQ(read->BGM, 0.25f);
    EXPECT_EQ(read->SFX, 0.5f);
    EXPECT_EQ(read->Language, 20);
    EXPECT_EQ(read->IsConsentData, std::optional<bool>(false));
    EXPECT_TRUE(Validate(*read).empty());
    // Written again, it carries the new member.
    EXPECT_NE(ToJsonText(*read).find(R"("Fullscreen":false)"), std::string::npos);
    EXPECT_NE(ToJsonText(*read).find(R"("ShotKey":"Return")"), std::string::npos);
}

TEST(DeviceDataTest, VolumesAreWrittenInShortestFormAndReadBackExactly) {
    struct Case { float volume; const char* text; };
    for (auto c : {Case{0.3f, "0.3"}, Case{0.1f, "0.1"}, Case{0.7f, "0.7"}, Case{0.0f, "0.0"},
                   Case{0.123456f, "0.123456"}}) {
        DeviceData device;
        device.SetDefault();
        device.BGM = c.volume;
        device.IsConsentData = c.volume > 0.5f;
        device.ServerToken = "tok\"en";
        std::string text = ToJsonText(device);
        EXPECT_NE(text.find(std::string(R"("BGM":)") + c.text + ","), std::string::npos) << text;
        auto back = ReadStrict<DeviceData>(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, device) << text;
    }
}

TEST(RecordKeyTest, KeyIsTypeNameWithoutData) {
    EXPECT_EQ(GetKey<UserData>(), "User");
    EXPECT_EQ(GetKey<DeviceData>(), "Device");
    EXPECT_EQ(GetKey<TestUserData>(), "TestUser");
    EXPECT_EQ(GetKey("DataData"), "");
    EXPECT_EQ(GetKey("MetaDatabase"), "Metabase");
    EXPECT_EQ(GetKey("DaDatata"), "Data"); // one pass, left to right
}

TEST(RecordValidationTest, BrokenPlayerRecordsNameEachProblem) {
    struct Case {
        const char* what;
        std::function<void(UserData&)> breakIt;
        const char* expected;
    };
    const Case cases[] = {
        {"stage 0", [](UserData& u) { u.CurrentStage = 0; }, "CurrentStage is 0"},
        {"slot missing", [](UserData& u) { u.ItemUsed.erase(ItemType::Trail); }, "no item for the slot Trail"},
        {"item missing", [](UserData& u) { u.ItemDictionary.erase(ItemId::Field2); }, "no entry for the item Field2"},
        {"equipped not owned",
         [](UserData& u) {
             u.ItemUsed[ItemType::Field] = ItemId::Field3;
         },
         "The equipped item Field3 (slot Field) is not owned"},
        {"wrong slot",
         [](UserData& u) {
             u.ItemDictionary[ItemId::IceLauncher2].IsPurchased = true;
             u.ItemUsed[ItemType::Fire] = ItemId::IceLauncher2;
         },
         "IceLauncher2 belongs to the slot Ice"},
        {"entry under another id", [](UserData& u) { u.ItemDictionary[ItemId::Ball4].ItemId = ItemId::Ball5; },
         "entry Ball4 is about the item Ball5"},
        {"no such item equipped", [](UserData& u) { u.ItemUsed[ItemType::Ball] = static_cast<ItemId>(40); },
         "holds 40 for the slot Ball, which is no item"},
    };
    for (auto& c : cases) {
        UserData user("u");
        c.breakIt(user);
        auto problems = Validate(user);
        EXPECT_TRUE(AnyContains(problems, c.expected)) << c.what << ": " << ::testing::PrintToString(problems);
    }

    // An empty record fails on every count at once.
    auto problems = Validate(UserData{});
    EXPECT_EQ(problems.size(), 1u + 6u + 25u) << ::testing::PrintToString(problems);
}

TEST(RecordValidationTest, SlotLookupCanComeFromTheTable) {
    UserData user("u");
    // A table that put Ball0 in the trail slot would make the default equipment wrong.
    auto problems = Validate(user, [](ItemId item) {
        return item == ItemId::Ball0 ? ItemType::Trail : DefaultItemSlot(item);
    });
    EXPECT_TRUE(AnyContains(problems, "Ball0 belongs to the slot Trail"));
}

TEST(RecordValidationTest, VolumesOutsideZeroToOne) {
    struct Case { float bgm; float sfx; std::size_t problems; };
    for (auto c : {Case{0.0f, 1.0f, 0}, Case{1.01f, 0.5f, 1}, Case{-0.1f, 2.0f, 2},
                   Case{std::numeric_limits<float>::quiet_NaN(), 1.0f, 1}}) {
        DeviceData device;
        device.SetDefault();
        device.BGM = c.bgm;
        device.SFX = c.sfx;
        EXPECT_EQ(Validate(device).size(), c.problems) << c.bgm << " " << c.sfx;
    }
    DeviceData device;
    device.SetDefault();
    device.BGM = 1.5f;
    EXPECT_EQ(Validate(device), std::vector<std::string>{"BGM is 1.5; a volume must be between 0 and 1."});
}

} // namespace
} // namespace tambrell
