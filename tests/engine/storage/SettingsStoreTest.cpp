#include "engine/storage/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/storage/Crc32.h"
#include "engine/storage/SettingsFile.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>

using engine::LogCapture;
using engine::LogLevel;
using engine::SettingsFile;
using engine::SettingsStore;
using Outcome = engine::SettingsStore::OpenReport::Outcome;
using namespace storage_test;

namespace {

/// Every byte value, so no encoding or escaping can slip through unnoticed.
std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

/// About the size of one of the game's enciphered records; `tag` makes each
/// generation distinct.
std::string Record(const std::string& tag) {
    std::string s = tag + ":";
    while (s.size() < 1000) s += AllBytes();
    s.resize(1000);
    return s + tag;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    TempFolder _folder;

    std::filesystem::path Current() const { return _folder.Path / SettingsStore::FILE_NAME; }
    std::filesystem::path Backup() const { return Current().string() + ".bak"; }

    /// Flushes two generations, so the folder holds a current file ("second")
    /// and a backup ("first").
    void FlushTwoGenerations() {
        SettingsStore store(_folder.Path);
        store.Open();
        store.Set("User", Record("first"));
        ASSERT_TRUE(store.Flush().Ok);
        store.Set("User", Record("second"));
        ASSERT_TRUE(store.Flush().Ok);
    }

    SettingsStore Reopen() {
        SettingsStore store(_folder.Path);
        store.Open();
        return store;
    }
};

TEST_F(SettingsStoreTest, MissingFolderOrFileIsAFreshStart) {
    for (const auto& dir : {_folder.Path, _folder.Path / "not" / "there"}) {
        LogCapture log;
        SettingsStore store(dir);
        const auto report = store.Open();
        EXPECT_EQ(report.What, Outcome::Fresh);
        EXPECT_TRUE(report.QuarantinePaths.empty());
        EXPECT_FALSE(store.HasKey("User"));
        EXPECT_EQ(store.Get("User"), std::nullopt);
        EXPECT_EQ(log.Count(LogLevel::Warning, "") + log.Count(LogLevel::Error, ""), 0) << log.All();
    }
}

TEST_F(SettingsStoreTest, ValuesOfAnyBytesSurviveFlushAndReopen) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"User", Record("u")},
        {"Device", "plain text"},
        {std::string("nul\0key", 7), std::string("nul\0value\0", 10)},
        {"every byte", AllBytes()},
        {"empty value", ""},
        {"", "empty key"},
        {"line\nbreaks\r\n", "=;:\n\t"},
        {"big", std::string(300000, '\xff')},
    };
    {
        SettingsStore store(_folder.Path);
        store.Open();
        for (const auto& [k, v] : entries) store.Set(k, v);
        store.Set("Device", "overwritten before the flush");
        store.Set("Device", "plain text");
        ASSERT_TRUE(store.Flush().Ok);
        // Set without a flush stays in memory.
        store.Set("User", "never flushed");
        store.Set("unflushed key", "x");
        EXPECT_EQ(store.Get("User"), "never flushed");
    }
    SettingsStore reopened(_folder.Path);
    EXPECT_EQ(reopened.Open().What, Outcome::Loaded);
    for (const auto& [k, v] : entries) {
        SCOPED_TRACE(testing::PrintToString(k));
        EXPECT_TRUE(reopened.HasKey(k));
        EXPECT_EQ(reopened.Get(k), v);
    }
    EXPECT_FALSE(reopened.HasKey("unflushed key"));
    EXPECT_FALSE(reopened.HasKey("user")); // keys are exact bytes
}

TEST_F(SettingsStoreTest, BackupHoldsThePreviousFlush) {
    SettingsStore store(_folder.Path);
    store.Open();
    for (const char* generation : {"one", "two", "three"}) {
        store.Set("User", Record(generation));
        ASSERT_TRUE(store.Flush().Ok);
    }
    const auto current = SettingsFile::Decode(ReadFile(Current()));
    const auto backup = SettingsFile::Decode(ReadFile(Backup()));
    ASSERT_TRUE(current.Value && backup.Value) << current.Problem << backup.Problem;
    EXPECT_EQ(current.Value->at("User"), Record("three"));
    EXPECT_EQ(backup.Value->at("User"), Record("two"));
    EXPECT_FALSE(std::filesystem::exists(store.TemporaryPath()));
}

TEST_F(SettingsStoreTest, FlushBeforeOpenIsRefusedAndReplacesNothing) {
    FlushTwoGenerations();
    const std::string current = ReadFile(Current());
    SettingsStore store(_folder.Path);
    store.Set("User", "not opened");
    const auto result = store.Flush();
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Error.find(Current().string()), std::string::npos) << result.Error;
    EXPECT_EQ(ReadFile(Current()), current);
}

TEST(SettingsFileTest, ChecksumIsTheStandardCrc32) {
    EXPECT_EQ(engine::Crc32::Of("123456789"), 0xCBF43926u);
    EXPECT_EQ(engine::Crc32::Of("6789", engine::Crc32::Of("12345")), 0xCBF43926u);
}

// --- damaged current file, good backup -------------------------------------

struct Damage {
    const char* Name;
    std::function<std::string(std::string)> Apply;
};

std::string WithVersion(std::string bytes, std::uint32_t version) {
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
    const std::uint32_t crc = engine::Crc32::Of(std::string_view(bytes).substr(SettingsFile::HEADER_SIZE),
                                                engine::Crc32::Of(std::string_view(bytes).substr(0, 24)));
    for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

const Damage DAMAGES[] = {
    {"ZeroLength", [](std::string) { return std::string(); }},
    {"InsideHeader", [](std::string b) { return b.substr(0, 10); }},
    {"TruncatedToHalf", [](std::string b) { return b.substr(0, b.size() / 2); }},
    {"LastByteCut", [](std::string b) { return b.substr(0, b.size() - 1); }},
    {"TrailingJunk", [](std::string b) { return b + "junk"; }},
    {"FlippedBitInValue", [](std::string b) { b[b.size() / 2] ^= 0x10; return b; }},
    {"FlippedBitInEntryCount", [](std::string b) { b[12] ^= 0x01; return b; }},
    {"RandomBytes",
     [](std::string b) {
         std::mt19937 rng(7);
         for (auto& c : b) c = static_cast<char>(rng());
         return b;
     }},
    {"NewerFormatVersion", [](std::string b) { return WithVersion(std::move(b), SettingsFile::VERSION + 1); }},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.Name; }

class DamagedCurrentTest : public SettingsStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCurrentTest, RecoversFromBackupAndKeepsTheDamagedFile) {
    FlushTwoGenerations();
    const std::string damaged = GetParam().Apply(ReadFile(Current()));
    WriteFile(Current(), damaged);

    LogCapture log;
    SettingsStore store(_folder.Path);
    const auto report = store.Open();
    EXPECT_EQ(report.What, Outcome::RecoveredFromBackup) << report.Message;
    EXPECT_EQ(store.Get("User"), Record("first"));
    EXPECT_EQ(log.Count(LogLevel::Warning, Current().string()), 1) << log.All();

    ASSERT_EQ(report.QuarantinePaths.size(), 1u);
    EXPECT_EQ(ReadFile(report.QuarantinePaths[0]), damaged);
    EXPECT_EQ(report.QuarantinePaths[0].parent_path(), _folder.Path);
    EXPECT_NE(report.Message.find(report.QuarantinePaths[0].string()), std::string::npos) << report.Message;

    // Flushing after the recovery must not give up the good backup.
    store.Set("User", Record("third"));
    ASSERT_TRUE(store.Flush().Ok);
    EXPECT_EQ(SettingsFile::Decode(ReadFile(Backup())).Value->at("User"), Record("first"));
    SettingsStore reopened(_folder.Path);
    EXPECT_EQ(reopened.Open().What, Outcome::Loaded);
    EXPECT_EQ(reopened.Get("User"), Record("third"));
    EXPECT_EQ(ReadFile(report.QuarantinePaths[0]), damaged);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCurrentTest, ::testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsStoreTest, MissingCurrentWithBackupIsRecovered) {
    // What a crash between the two renames of a flush leaves behind.
    FlushTwoGenerations();
    std::filesystem::remove(Current());
    LogCapture log;
    auto store = Reopen();
    EXPECT_EQ(store.LastOpen().What, Outcome::RecoveredFromBackup);
    EXPECT_TRUE(store.LastOpen().QuarantinePaths.empty());
    EXPECT_EQ(store.Get("User"), Record("first"));
    EXPECT_EQ(log.Count(LogLevel::Warning, Current().string()), 1) << log.All();
}

TEST_F(SettingsStoreTest, BothUnreadableAreMovedAsideAndTheStoreStartsEmpty) {
    FlushTwoGenerations();
    const std::string current = ReadFile(Current()).substr(0, 40);
    const std::string backup = "not a settings file at all";
    WriteFile(Current(), current);
    WriteFile(Backup(), backup);

    LogCapture log;
    SettingsStore store(_folder.Path);
    const auto report = store.Open();
    EXPECT_EQ(report.What, Outcome::Quarantined);
    EXPECT_FALSE(store.HasKey("User"));
    EXPECT_EQ(log.Count(LogLevel::Error, Current().string()), 1) << log.All();

    ASSERT_EQ(report.QuarantinePaths.size(), 2u);
    EXPECT_EQ(ReadFile(report.QuarantinePaths[0]), current);
    EXPECT_EQ(ReadFile(report.QuarantinePaths[1]), backup);
    EXPECT_FALSE(std::filesystem::exists(Current()));
    EXPECT_FALSE(std::filesystem::exists(Backup()));

    // A second bad start on the same second must not overwrite the first
    // quarantined copies.
    WriteFile(Current(), "again");
    const auto second = Reopen().LastOpen();
    ASSERT_EQ(second.QuarantinePaths.size(), 1u);
    EXPECT_EQ(ReadFile(second.QuarantinePaths[0]), "again");
    EXPECT_EQ(ReadFile(report.QuarantinePaths[0]), current);

    store.Set("User", Record("fresh"));
    ASSERT_TRUE(store.Flush().Ok);
    EXPECT_EQ(Reopen().Get("User"), Record("fresh"));
}

TEST_F(SettingsStoreTest, UnreadableBackupBesideAGoodCurrentIsMovedAside) {
    FlushTwoGenerations();
    WriteFile(Backup(), "damaged");
    auto store = Reopen();
    EXPECT_EQ(store.LastOpen().What, Outcome::Loaded);
    EXPECT_EQ(store.Get("User"), Record("second"));
    ASSERT_EQ(store.LastOpen().QuarantinePaths.size(), 1u);
    EXPECT_EQ(ReadFile(store.LastOpen().QuarantinePaths[0]), "damaged");
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFileIsIgnoredAndRemoved) {
    FlushTwoGenerations();
    const auto temporary = Current().string() + ".tmp";
    WriteFile(temporary, ReadFile(Current()).substr(0, 50));
    auto store = Reopen();
    EXPECT_EQ(store.LastOpen().What, Outcome::Loaded);
    EXPECT_EQ(store.Get("User"), Record("second"));
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST_F(SettingsStoreTest, FilesAreOwnerOnlyWhateverTheUmask) {
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        SettingsStore store(_folder.Path);
        store.Open();
        store.Set("User", "x");
        const bool ok = store.Flush().Ok && store.Flush().Ok;
        ::umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(Mode(Current()), 0600u);
        EXPECT_EQ(Mode(Backup()), 0600u);
        std::filesystem::remove(Current());
        std::filesystem::remove(Backup());
    }
}

// --- flush failures ------------------------------------------------------------

struct FlushFailure {
    const char* Name;
    const char* Cause; ///< the system's words for it, expected in the error
    bool Unprivileged; ///< the folder is made read-only and the child drops root
    std::function<void(const std::filesystem::path& folder)> Provoke; ///< runs in the child
};

const FlushFailure FLUSH_FAILURES[] = {
    {"NoPermission", "Permission denied", true, [](const std::filesystem::path&) {}},
    {"DiskFull",
     "File too large",
     false,
     [](const std::filesystem::path&) {
         // A file-size limit fails the write the way a full disk does.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{4096, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &limit);
     }},
};

void PrintTo(const FlushFailure& f, std::ostream* os) { *os << f.Name; }

class FlushFailureTest : public SettingsStoreTest, public ::testing::WithParamInterface<FlushFailure> {};

TEST_P(FlushFailureTest, IsReportedNamingTheFileAndLeavesTheFilesIntact) {
    FlushTwoGenerations();
    const std::string current = ReadFile(Current());
    const std::string backup = ReadFile(Backup());
    // Root reads and writes regardless of modes; the child drops to "nobody".
    if (GetParam().Unprivileged) {
        std::filesystem::permissions(_folder.Path,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }

    SettingsStore store(_folder.Path);
    ASSERT_EQ(store.Open().What, Outcome::Loaded);
    const std::string error = RunInChild(
        [&] {
            GetParam().Provoke(_folder.Path);
            store.Set("User", std::string(100000, 'n'));
            const auto result = store.Flush();
            return result.Ok ? std::string("flush succeeded") : result.Error;
        },
        GetParam().Unprivileged);
    std::filesystem::permissions(_folder.Path, std::filesystem::perms::owner_all);

    EXPECT_NE(error.find(Current().string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().Cause), std::string::npos) << error;
    EXPECT_EQ(ReadFile(Current()), current);
    EXPECT_EQ(ReadFile(Backup()), backup);
    EXPECT_FALSE(std::filesystem::exists(Current().string() + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Failures, FlushFailureTest, ::testing::ValuesIn(FLUSH_FAILURES),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsStoreTest, DamagedFileThatCannotBeMovedAsideBlocksFlushing) {
    FlushTwoGenerations();
    WriteFile(Current(), "damaged");
    using std::filesystem::perms;
    // Readable by the child, but it may not rename anything in the folder.
    std::filesystem::permissions(_folder.Path, perms::owner_read | perms::owner_exec | perms::others_read |
                                                   perms::others_exec | perms::group_read | perms::group_exec);
    for (const auto& f : {Current(), Backup()}) {
        std::filesystem::permissions(f, perms::owner_read | perms::group_read | perms::others_read);
    }

    const std::string seen = RunInChild(
        [&] {
            SettingsStore store(_folder.Path);
            const auto report = store.Open();
            store.Set("User", "new");
            const auto flush = store.Flush();
            return std::to_string(static_cast<int>(report.What)) + "|" + store.Get("User").value_or("") + "|" +
                   (flush.Ok ? "ok" : flush.Error);
        },
        true);
    std::filesystem::permissions(_folder.Path, perms::owner_all);

    EXPECT_EQ(seen.substr(0, 2), std::to_string(static_cast<int>(Outcome::Failed)) + "|") << seen;
    EXPECT_NE(seen.find("|new|Could not store"), std::string::npos) << seen;
    EXPECT_NE(seen.find(Current().string()), std::string::npos) << seen;
    EXPECT_EQ(ReadFile(Current()), "damaged");
    EXPECT_EQ(SettingsFile::Decode(ReadFile(Backup())).Value->at("User"), Record("first"));
}

} // namespace
