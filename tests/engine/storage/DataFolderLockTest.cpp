#include "engine/storage/DataFolderLock.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using engine::DataFolderLock;
using namespace storage_test;

namespace {

class DataFolderLockTest : public ::testing::Test {
protected:
    TempFolder _folder;
    std::filesystem::path _dataDir = _folder.Path / "data";

    std::string LockFileText() const { return ReadFile(_dataDir / DataFolderLock::FILE_NAME); }
};

TEST_F(DataFolderLockTest, CreatesMissingFoldersOwnerOnlyAndRecordsThePid) {
    const auto nested = _folder.Path / "a" / "b" / "tambrell";
    const mode_t old = ::umask(0);
    auto result = DataFolderLock::Acquire(nested);
    ::umask(old);
    ASSERT_TRUE(result.Lock) << result.Error;
    for (const auto& dir : {_folder.Path / "a", _folder.Path / "a" / "b", nested}) {
        EXPECT_EQ(Mode(dir), 0700u) << dir;
    }
    EXPECT_EQ(Mode(nested / DataFolderLock::FILE_NAME), 0600u);
    EXPECT_EQ(ReadFile(nested / DataFolderLock::FILE_NAME), std::to_string(::getpid()) + "\n");
}

TEST_F(DataFolderLockTest, SecondLockFailsNamingTheFolderUntilTheFirstIsGone) {
    auto first = DataFolderLock::Acquire(_dataDir);
    ASSERT_TRUE(first.Lock) << first.Error;

    auto second = DataFolderLock::Acquire(_dataDir);
    EXPECT_FALSE(second.Lock);
    EXPECT_EQ(second.OwnerPid, ::getpid());
    EXPECT_EQ(second.Error, "The data folder is in use by another running game (pid " + std::to_string(::getpid()) +
                                "): " + _dataDir.string());

    first.Lock.reset();
    auto third = DataFolderLock::Acquire(_dataDir);
    EXPECT_TRUE(third.Lock) << third.Error;
}

TEST_F(DataFolderLockTest, HeldByAnotherProcessUntilItIsKilled) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto held = DataFolderLock::Acquire(_dataDir);
        const char answer = held.Lock ? 'y' : 'n';
        [[maybe_unused]] auto w = ::write(ready[1], &answer, 1);
        ::pause(); // until SIGKILL: no destructor runs, the pid stays in the file
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    auto blocked = DataFolderLock::Acquire(_dataDir);
    EXPECT_FALSE(blocked.Lock);
    EXPECT_EQ(blocked.OwnerPid, child);
    EXPECT_NE(blocked.Error.find("(pid " + std::to_string(child) + "): " + _dataDir.string()), std::string::npos)
        << blocked.Error;

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(LockFileText(), std::to_string(child) + "\n"); // the stale file is still there

    auto taken = DataFolderLock::Acquire(_dataDir);
    ASSERT_TRUE(taken.Lock) << taken.Error;
    EXPECT_EQ(LockFileText(), std::to_string(::getpid()) + "\n");
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(DataFolderLockTest, FolderThatIsAFileIsAClearError) {
    WriteFile(_dataDir, "");
    auto result = DataFolderLock::Acquire(_dataDir);
    EXPECT_FALSE(result.Lock);
    EXPECT_NE(result.Error.find("is not a folder"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find(_dataDir.string()), std::string::npos) << result.Error;
}

} // namespace
