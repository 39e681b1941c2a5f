// Kills a process that keeps flushing the settings, at random moments, and
// checks after every kill that the folder still opens to the last flush the
// process finished, or to the one it was in the middle of, never to garbage
// and never to nothing.

#include "engine/core/Log.h"
#include "engine/storage/Crc32.h"
#include "engine/storage/SettingsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

using engine::SettingsStore;
using Outcome = engine::SettingsStore::OpenReport::Outcome;

namespace {

constexpr int KILLS = 200;
/// A flush here costs a few milliseconds (two syncs); waits up to this long
/// land anywhere in the child's life: during its start, its open, the write,
/// the syncs and the renames.
constexpr int MAX_DELAY_US = 12000;

/// A record that can check itself: "<seq>|<noise>|<crc of what precedes>".
/// Its size varies so that a file cut short is not always cut at the same
/// place.
std::string MakeRecord(std::uint64_t seq, std::mt19937& rng) {
    std::string text = std::to_string(seq) + "|";
    const int length = 200 + static_cast<int>(rng() % 2000);
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(rng()));
    text += "|";
    const std::uint32_t crc = engine::Crc32::Of(text);
    return text + std::string(reinterpret_cast<const char*>(&crc), sizeof crc);
}

/// The sequence number of a record that checks out, or nothing.
std::optional<std::uint64_t> CheckRecord(const std::string& record) {
    if (record.size() < sizeof(std::uint32_t) + 2) return std::nullopt;
    const std::string text = record.substr(0, record.size() - sizeof(std::uint32_t));
    std::uint32_t crc = 0;
    std::memcpy(&crc, record.data() + text.size(), sizeof crc);
    if (engine::Crc32::Of(text) != crc) return std::nullopt;
    return std::strtoull(text.c_str(), nullptr, 10);
}

/// The child: continues from what is stored, flushing one new record after
/// another, and tells the parent each sequence number once its flush has
/// returned. Never returns.
[[noreturn]] void KeepFlushing(const std::filesystem::path& dir, int reportFd, unsigned seed) {
    std::mt19937 rng(seed);
    SettingsStore store(dir);
    store.Open();
    std::uint64_t seq = 0;
    if (auto stored = store.Get("record")) {
        auto checked = CheckRecord(*stored);
        if (!checked) ::_exit(3);
        seq = *checked;
    }
    for (;;) {
        ++seq;
        const std::string record = MakeRecord(seq, rng);
        // Two keys that must always change together.
        store.Set("record", record);
        store.Set("mirror", record);
        if (!store.Flush().Ok) ::_exit(2);
        if (::write(reportFd, &seq, sizeof seq) != sizeof seq) ::_exit(4);
    }
}

TEST(StorageCrashTest, EveryKillLeavesTheLastOrTheInFlightFlush) {
    // Every restart logs what it cleaned or recovered; only errors matter here.
    engine::Log::SetLevel(engine::LogLevel::Error);
    char pattern[] = "/tmp/tambrell-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay(0, MAX_DELAY_US);

    std::uint64_t lastReported = 0; // 0: no flush finished yet
    int inFlightSeen = 0;
    int recoveries = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const unsigned childSeed = rng();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            KeepFlushing(dir, pipeFds[1], childSeed);
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped on its own with status " << status << " (2: a flush failed, 3: bad record)";

        std::uint64_t seq = 0;
        while (::read(pipeFds[0], &seq, sizeof seq) == sizeof seq) {
            ASSERT_EQ(seq, lastReported + 1) << "flushes were reported out of order";
            lastReported = seq;
        }
        ::close(pipeFds[0]);

        SettingsStore store(dir);
        const auto report = store.Open();
        ASSERT_NE(report.What, Outcome::Quarantined) << report.Message;
        ASSERT_NE(report.What, Outcome::Failed) << report.Message;
        recoveries += report.What == Outcome::RecoveredFromBackup;
        const auto record = store.Get("record");
        if (!record) {
            // Only before the very first flush has finished (or was reported).
            ASSERT_EQ(lastReported, 0u) << "flush " << lastReported << " was reported but nothing is stored";
            continue;
        }
        const auto stored = CheckRecord(*record);
        ASSERT_TRUE(stored.has_value()) << "the stored record is garbage";
        ASSERT_EQ(store.Get("mirror"), record) << "one flush was stored only in part";
        ASSERT_TRUE(*stored == lastReported || *stored == lastReported + 1)
            << "stored " << *stored << ", last reported flush " << lastReported;
        if (*stored == lastReported + 1) {
            // The kill came after the flush had landed but before it was
            // reported: that is now the last flush.
            ++inFlightSeen;
            lastReported = *stored;
        }
    }
    std::cout << "flushes: " << lastReported << ", kills after an unreported flush: " << inFlightSeen
              << ", opens recovered from the backup: " << recoveries << "\n";
    // A run that never got a flush done would prove nothing.
    EXPECT_GE(lastReported, static_cast<std::uint64_t>(KILLS / 4));

    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
    }
    std::filesystem::remove_all(dir);
}

} // namespace
