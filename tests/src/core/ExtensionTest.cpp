// Record cloning through the JSON form, and run-once callbacks.

#include "core/Extension.h"
#include "core/Util.h"
#include "data/DeviceData.h"
#include "data/RecordSchema.h"
#include "data/UserData.h"

#include <gtest/gtest.h>

namespace tambrell {
namespace {

/// Shaped like the server's profile reply: an outcome code and the server's
/// three player fields.
struct ProfileReply {
    std::int32_t Error = 0;
    std::string UserId;
    std::int32_t TutorialStatus = 0;
    std::int64_t LastPlaySeconds = 0;

    static const FieldTable<ProfileReply>& Fields() {
        static const FieldTable<ProfileReply> fields = {
            MakeField("Error", &ProfileReply::Error),
            MakeField("UserId", &ProfileReply::UserId),
            MakeField("TutorialStatus", &ProfileReply::TutorialStatus),
            MakeField("LastPlaySeconds", &ProfileReply::LastPlaySeconds),
        };
        return fields;
    }
};

/// Shares a member name with the player record but not its type.
struct NumericId {
    std::int32_t UserId = 5;
    static const FieldTable<NumericId>& Fields() {
        static const FieldTable<NumericId> fields = {MakeField("UserId", &NumericId::UserId)};
        return fields;
    }
};

TEST(CloneTest, ReplyIntoPlayerRecordTakesSharedFieldsOnly) {
    ProfileReply reply{0, "player@example.com", 1, 1'700'000'000};
    auto user = Extension::Clone<ProfileReply, UserData>(reply);

    UserData expected;
    expected.UserId = "player@example.com";
    expected.TutorialStatus = 1;
    expected.LastPlaySeconds = 1'700'000'000;
    EXPECT_EQ(user, expected);

    // And back: the player's device-only fields are dropped, Error keeps its default.
    UserData player("p");
    player.LastPlaySeconds = 42;
    player.UserTotalDollar = 900;
    auto back = Extension::Clone<UserData, ProfileReply>(player);
    EXPECT_EQ(back.Error, 0);
    EXPECT_EQ(back.UserId, "p");
    EXPECT_EQ(back.LastPlaySeconds, 42);
}

TEST(CloneTest, SameTypeCloneIsEqualIncludingFloats) {
    UserData user("p");
    user.ItemUsed[ItemType::Ball] = ItemId::Ball3;
    user.ItemDictionary[ItemId::Ball3].IsPurchased = true;
    EXPECT_EQ(Extension::Clone(user), user);

    DeviceData device;
    device.SetDefault();
    device.BGM = 0.3f;
    device.SFX = 0.123457f;
    device.IsConsentData = false;
    EXPECT_EQ(Extension::Clone(device), device);
}

TEST(CloneTest, MemberOfAnotherTypeFailsNamingIt) {
    try {
        Extension::Clone<NumericId, UserData>(NumericId{});
        FAIL() << "accepted";
    } catch (const RecordReadError& e) {
        EXPECT_EQ(e.Member(), "UserId");
    }
}

TEST(ExecuteCallbackTest, RunsOnceAndClearsBeforeRunning) {
    int calls = 0;
    std::function<void()> callback = [&] { ++calls; };
    Util::ExecuteCallback(callback);
    Util::ExecuteCallback(callback);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(callback);

    // Clearing happens first, so a callback that stores a successor keeps it.
    std::function<void()> chained;
    chained = [&] { chained = [&] { calls += 10; }; };
    Util::ExecuteCallback(chained);
    ASSERT_TRUE(chained);
    Util::ExecuteCallback(chained);
    EXPECT_EQ(calls, 11);
    EXPECT_FALSE(chained);
}

TEST(ExecuteCallbackTest, PassesArguments) {
    std::string seen;
    std::function<void(int)> one = [&](int v) { seen += std::to_string(v); };
    std::function<void(const std::string&, bool)> two = [&](const std::string& s, bool b) {
        seen += s + (b ? "+" : "-");
    };
    Util::ExecuteCallback(one, 7);
    Util::ExecuteCallback(two, std::string("x"), true);
    Util::ExecuteCallback(one, 8); // cleared: does nothing
    EXPECT_EQ(seen, "7x+");
}

} // namespace
} // namespace tambrell
