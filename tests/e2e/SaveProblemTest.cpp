// Problems with the local store reach the player: a save that cannot reach
// the disk is told once, kept in memory and retried; what had to be set aside
// at start is told with where it is and how to bring it back; a run that ends
// with progress it could not save says so in its report and its exit code.
#include "GameHarness.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "data/RecordReader.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"
#include "crypto/Encryption.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

using namespace tambrell;
using tambrell::test::GameHarness;
namespace fs = std::filesystem;

namespace {

int Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
}

int NoticesOf(PlayerPrefManager& prefs, StoreNotice::Kind kind) {
    return static_cast<int>(std::count_if(prefs.NoticesMade().begin(), prefs.NoticesMade().end(),
                                          [&](const StoreNotice& n) { return n.What == kind; }));
}

/// The player record as the disk holds it now.
UserData StoredUser(const fs::path& dir) {
    engine::SettingsStore store(dir);
    store.Open();
    auto sealed = store.Get(GetKey<UserData>());
    if (!sealed) throw std::runtime_error("no stored player record");
    auto user = ReadRecord<UserData>(Encryption::Decrypt(*sealed));
    if (!user) throw std::runtime_error("the stored player record is null");
    return *user;
}

/// Runs the game binary with `args` (no shell); `stopAfter` > 0 sends SIGTERM
/// that many seconds after the start. Returns the exit code, -1 when killed.
int RunGame(std::vector<std::string> args, double stopAfter = 0) {
    std::vector<char*> argv;
    std::string binary = TAMBRELL_GAME_BINARY;
    argv.push_back(binary.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    if (stopAfter > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(stopAfter));
        ::kill(pid, SIGTERM);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json ReadReport(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

} // namespace

TEST(SaveProblemTest, AFailingSaveIsToldOnceKeptInMemoryAndWrittenByTheNextSave) {
    GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.RunUntilSignedIn());
    auto* prefs = Manager::GetInstance()->PlayerPref;
    auto* user = DataSelf::GetInstance()->User();
    ASSERT_EQ(prefs->SaveErrors(), 0);
    EXPECT_TRUE(prefs->SaveBeforeExit()) << "a signed-in player has nothing left unsaved";

    // A directory where the store writes its next generation.
    fs::create_directory(h.DataDir() / "settings.dat.tmp");
    user->UserTotalDollar = 4242;
    EXPECT_FALSE(prefs->SaveTable<UserData>(true));
    user->CurrentStage = 9;
    EXPECT_FALSE(prefs->SaveTable<UserData>(true));
    EXPECT_EQ(prefs->SaveErrors(), 2);
    EXPECT_TRUE(prefs->HasUnsavedProgress());
    EXPECT_NE(StoredUser(h.DataDir()).UserTotalDollar, 4242) << "nothing reached the disk";
    ASSERT_EQ(NoticesOf(*prefs, StoreNotice::Kind::SaveFailed), 1) << "a run of failures is told once";
    const auto& notice = prefs->NoticesMade().back();
    EXPECT_EQ(notice.Text.rfind("your progress could not be saved: ", 0), 0u) << notice.Text;
    EXPECT_NE(notice.Text.find("Is a directory"), std::string::npos) << notice.Text;
    EXPECT_NE(notice.Text.find(h.DataDir().string()), std::string::npos) << notice.Text;
    EXPECT_EQ(notice.Values.at("{folder}"), h.DataDir().string());

    // The player sees it: the info popup opens with it, once.
    h.RunSeconds(3);
    EXPECT_EQ(Count(h.PromptsPlayed(), "Info:SaveFailed"), 1);
    EXPECT_TRUE(prefs->PendingNotices().empty());
    EXPECT_EQ(h.Run().Report()["saveErrors"], 2);

    // Once the way is clear, the next save of any record writes what was kept.
    fs::remove(h.DataDir() / "settings.dat.tmp");
    EXPECT_TRUE(prefs->SaveTable<DeviceData>(true));
    EXPECT_FALSE(prefs->HasUnsavedProgress());
    auto stored = StoredUser(h.DataDir());
    EXPECT_EQ(stored.UserTotalDollar, 4242);
    EXPECT_EQ(stored.CurrentStage, 9);

    // A later failure is a new run of failures: told again.
    fs::create_directory(h.DataDir() / "settings.dat.tmp");
    EXPECT_FALSE(prefs->SaveTable<UserData>(true));
    EXPECT_EQ(NoticesOf(*prefs, StoreNotice::Kind::SaveFailed), 2);
    EXPECT_FALSE(prefs->SaveBeforeExit()) << "still in the way at exit";
    EXPECT_EQ(prefs->SaveErrors(), 4);
    h.RunSeconds(3);
    EXPECT_EQ(Count(h.PromptsPlayed(), "Info:SaveFailed"), 2);
}

TEST(SaveProblemTest, WhatWasSetAsideAtStartIsToldOnceWithWhereAndHow) {
    struct Case {
        const char* name;
        bool wholeFile; ///< both store files unreadable; else the player record in both generations
        const char* keyText;
    };
    const Case cases[] = {
        {"both generations of the store file", true, "StoreSetAside"},
        {"a player record that does not decipher", false, "RecordSetAside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h;
        h.Boot();
        ASSERT_TRUE(h.RunUntilSignedIn());
        ASSERT_TRUE(Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true)); // a second generation
        h.Stop();
        if (c.wholeFile) {
            for (const char* name : {"settings.dat", "settings.dat.bak"})
                std::ofstream(h.DataDir() / name, std::ios::binary | std::ios::trunc) << std::string(300, '\x5a');
        } else {
            engine::SettingsStore store(h.DataDir());
            store.Open();
            for (int g = 0; g < 2; ++g) {
                store.Set("User", std::string(172, 'A'));
                ASSERT_TRUE(store.Flush().Ok);
            }
        }
        h.Boot();
        ASSERT_TRUE(h.RunUntilSignedIn());
        h.RunSeconds(3);
        auto* prefs = Manager::GetInstance()->PlayerPref;
        ASSERT_EQ(NoticesOf(*prefs, StoreNotice::Kind::SetAside), 1);
        const auto& notice = prefs->NoticesMade().front();
        EXPECT_EQ(notice.KeyText, c.keyText);
        EXPECT_EQ(Count(h.PromptsPlayed(), std::string("Info:") + c.keyText), 1);
        EXPECT_NE(notice.Text.find("tambrell-save"), std::string::npos) << notice.Text;
        EXPECT_NE(notice.Text.find(h.DataDir().string()), std::string::npos) << notice.Text;
        // The files it names are there, kept.
        std::string files = notice.Values.at("{file}");
        int named = 0;
        for (std::size_t start = 0; start < files.size(); ++named) {
            std::size_t end = std::min(files.find(", ", start), files.size());
            fs::path kept = files.substr(start, end - start);
            EXPECT_TRUE(fs::exists(kept)) << kept;
            EXPECT_NE(notice.Text.find(kept.string()), std::string::npos) << notice.Text;
            start = end + 2;
        }
        EXPECT_EQ(named, c.wholeFile ? 2 : 1) << files;
        // Told once: not again after a restart on the now sound folder.
        h.Restart();
        ASSERT_TRUE(h.RunUntilSignedIn());
        h.RunSeconds(2);
        EXPECT_TRUE(Manager::GetInstance()->PlayerPref->NoticesMade().empty());
    }
}

TEST(SaveProblemTest, ARunThatCannotSaveEndsNonZeroAndReportsItsSaveErrors) {
    std::string folder = (fs::temp_directory_path() / "tambrell-savefail-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    fs::path dir = folder;
    fs::create_directory(dir / "data");
    fs::create_directory(dir / "data" / "settings.dat.tmp");
    int code = RunGame({"--headless", "--autoplay", "--dt", "0.05", "--seconds", "12", "--log-level", "off",
                        "--data-dir", (dir / "data").string(), "--report", (dir / "report.json").string()});
    EXPECT_NE(code, 0);
    ASSERT_TRUE(fs::exists(dir / "report.json"));
    EXPECT_GT(ReadReport(dir / "report.json")["saveErrors"].get<int>(), 0);
    fs::remove_all(dir);
}

TEST(SaveProblemTest, SigtermEndsTheRunCleanlyWithItsReport) {
    std::string folder = (fs::temp_directory_path() / "tambrell-sigterm-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    fs::path dir = folder;
    // No --seconds: only the signal ends it.
    int code = RunGame({"--headless", "--dt", "0.05", "--log-level", "off", "--data-dir", (dir / "data").string(),
                        "--report", (dir / "report.json").string()},
                       3.0);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(fs::exists(dir / "report.json"));
    auto report = ReadReport(dir / "report.json");
    EXPECT_GT(report["frames"].get<long long>(), 0);
    EXPECT_EQ(report["saveErrors"], 0);
    fs::remove_all(dir);
}
