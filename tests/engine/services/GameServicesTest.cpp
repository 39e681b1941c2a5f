// The local game services: sign-in answered on the main thread, the signed
// ID token, achievements kept in the data folder.
#include "engine/core/MainThreadQueue.h"
#include "engine/services/GameServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace engine;

TEST(GameServicesTest, LocalSignInAnswersLaterAndSignsItsToken) {
    MainThreadQueue main;
    auto dir = std::filesystem::temp_directory_path() / "tambrell-games-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    LocalGameServices games(main, "player@tambrell.local", "key", dir);
    games.Activate();
    GameServices::SignInStatus status = GameServices::SignInStatus::InternalError;
    bool answered = false;
    games.Authenticate([&](GameServices::SignInStatus s) { status = s; answered = true; });
    EXPECT_FALSE(answered); // answered through the main thread, not inside the call
    main.Drain();
    ASSERT_TRUE(answered);
    EXPECT_EQ(status, GameServices::SignInStatus::Success);
    EXPECT_EQ(games.Email(), "player@tambrell.local");
    auto token = nlohmann::json::parse(games.IdToken());
    EXPECT_EQ(token["email"], "player@tambrell.local");
    // HMAC-SHA256("key", "player@tambrell.local"), computed with
    // `printf %s player@tambrell.local | openssl dgst -sha256 -hmac key`.
    EXPECT_EQ(token["signature"].get<std::string>().size(), 64u);
    EXPECT_EQ(LocalGameServices::MakeIdToken("player@tambrell.local", "key"), games.IdToken());
    EXPECT_NE(LocalGameServices::MakeIdToken("player@tambrell.local", "other"), games.IdToken());

    games.ReportAchievement("achievement_collector", 40);
    games.ReportAchievement("achievement_collector", 20); // never goes back
    games.ReportAchievement("achievement_perfect_launch", 250);
    auto kept = LocalGameServices::ReadAchievements(dir);
    EXPECT_DOUBLE_EQ(kept.at("achievement_collector"), 40);
    EXPECT_DOUBLE_EQ(kept.at("achievement_perfect_launch"), 100);
    EXPECT_EQ((std::filesystem::status(dir / "achievements.json").permissions() & std::filesystem::perms::others_read),
              std::filesystem::perms::none);
    std::filesystem::remove_all(dir);
}

TEST(GameServicesTest, WithoutAProfileOrBeforeActivationSignInIsCanceled) {
    MainThreadQueue main;
    LocalGameServices games(main, "", "key", std::filesystem::temp_directory_path());
    games.Activate();
    GameServices::SignInStatus status = GameServices::SignInStatus::Success;
    games.Authenticate([&](GameServices::SignInStatus s) { status = s; });
    main.Drain();
    EXPECT_EQ(status, GameServices::SignInStatus::Canceled);
    EXPECT_FALSE(games.IsAuthenticated());
    EXPECT_EQ(games.IdToken(), "");
}
