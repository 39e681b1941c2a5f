#include "engine/storage/DataFolderLock.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace engine {
namespace {

constexpr mode_t FOLDER_MODE = 0700;
constexpr mode_t FILE_MODE = 0600;

/// mkdir -p with our mode on every folder it creates (the umask may not take
/// bits away, nor may a lax umask add them). Existing folders are left alone.
std::string MakeFolders(const std::filesystem::path& dir) {
    std::filesystem::path built;
    for (const auto& part : dir) {
        built /= part;
        if (::mkdir(built.c_str(), FOLDER_MODE) == 0) {
            if (::chmod(built.c_str(), FOLDER_MODE) != 0) {
                return fmt::format("setting the permissions of {} failed: {}", built.string(), std::strerror(errno));
            }
            continue;
        }
        if (errno == EEXIST) {
            struct stat st{};
            if (::stat(built.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            return fmt::format("{} exists and is not a folder", built.string());
        }
        return fmt::format("creating {} failed: {}", built.string(), std::strerror(errno));
    }
    return {};
}

int ReadPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    int pid = 0;
    std::from_chars(text, text + n, pid);
    return pid > 0 ? pid : 0;
}

} // namespace

DataFolderLock::Result DataFolderLock::Acquire(const std::filesystem::path& dataDir) {
    Result result;
    if (dataDir.empty()) {
        result.Error = "No data folder was given";
        return result;
    }
    if (std::string problem = MakeFolders(dataDir); !problem.empty()) {
        result.Error = fmt::format("The data folder cannot be used: {}: {}", problem, dataDir.string());
        return result;
    }
    const std::filesystem::path lockPath = dataDir / FILE_NAME;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, FILE_MODE);
    if (fd < 0) {
        result.Error = fmt::format("The data folder cannot be locked: opening {} failed: {}: {}", lockPath.string(),
                                   std::strerror(errno), dataDir.string());
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            result.OwnerPid = ReadPid(fd);
            const std::string who = result.OwnerPid > 0 ? fmt::format("pid {}", result.OwnerPid) : "pid unknown";
            result.Error = fmt::format("The data folder is in use by another running game ({}): {}", who,
                                       dataDir.string());
        } else {
            result.Error = fmt::format("The data folder cannot be locked: {}: {}", std::strerror(err),
                                       dataDir.string());
        }
        ::close(fd);
        return result;
    }
    // Only the owner writes the pid, so a reader sees the current owner's or
    // (for a moment) none.
    const std::string pid = std::to_string(::getpid()) + "\n";
    ::fchmod(fd, FILE_MODE);
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock itself holds; only the pid shown to a second game is lost.
        Log::Warning("Could not write the owner's pid to {}: {}", lockPath.string(), std::strerror(errno));
    }
    result.Lock.reset(new DataFolderLock(dataDir, fd));
    return result;
}

DataFolderLock::~DataFolderLock() {
    // Clear the pid while still holding the lock, so nobody reads a stale one.
    // A failure changes nothing that matters: close releases the lock anyway.
    [[maybe_unused]] const int cleared = ::ftruncate(_fd, 0);
    ::close(_fd);
}

} // namespace engine
