#pragma once
// One running game owns a data folder. The owner holds an exclusive flock on
// a lock file in the folder for as long as this object lives; the file also
// names the owner's pid so a second game can say who is in the way.
//
// The lock belongs to the open file, not to the file's existence: a game that
// is killed releases it with its last descriptor, and the lock file it leaves
// behind blocks nobody. The file is therefore never removed (removing it would
// let a newcomer lock a fresh file while an old owner still holds the
// unlinked one). Locks taken twice in one process conflict as well. A forked
// child shares the lock until it execs (the descriptor closes on exec) or ends.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class DataFolderLock {
public:
    static constexpr std::string_view FILE_NAME = "tambrell.lock";

    struct Result {
        std::unique_ptr<DataFolderLock> Lock; ///< set when the folder is ours
        std::string Error;                    ///< otherwise names the folder and the cause
        int OwnerPid = 0;                     ///< the other game's pid when it is in use (0: unknown)
    };

    /// Creates the folder and any missing parents (mode 0700) and takes the
    /// lock without waiting.
    static Result Acquire(const std::filesystem::path& dataDir);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::filesystem::path& Folder() const { return _folder; }

private:
    DataFolderLock(std::filesystem::path folder, int fd) : _folder(std::move(folder)), _fd(fd) {}

    std::filesystem::path _folder;
    int _fd;
};

} // namespace engine
