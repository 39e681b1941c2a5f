#pragma once
// The game's stored settings: text values by text key, kept in one file in
// the data folder, that survive restarts and crashes.
//
// Set and Get work on memory; only Flush touches the disk. A flush writes a
// complete new file beside the old one and swaps it in, keeping the previous
// flushed generation as a backup, so a crash at any moment leaves either the
// newest or the one-before-newest flush readable. Open recovers a damaged
// file from that backup; files that cannot be read at all are moved aside
// (never deleted) and the store starts empty.
//
// Main thread only. The folder should be held by a DataFolderLock first: two
// processes flushing into one folder would undo each other's generations.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/SettingsFile.h"

namespace engine {

class SettingsStore {
public:
    static constexpr std::string_view FILE_NAME = "settings.dat";

    /// What Open found, so the game can tell the player once.
    struct OpenReport {
        enum class Outcome {
            Fresh,               ///< no file yet: a first start
            Loaded,              ///< the current file was good
            RecoveredFromBackup, ///< the current file was missing or damaged; the backup was loaded
            Quarantined,         ///< neither file could be read: moved aside, started empty
            Failed,              ///< a damaged file could not be moved aside; Flush is refused
        };
        Outcome What = Outcome::Fresh;
        /// Files moved aside during this open (kept in the data folder).
        std::vector<std::filesystem::path> QuarantinePaths;
        /// One line describing anything that went wrong (empty for Fresh and a
        /// clean Loaded). It names the files involved.
        std::string Message;
    };

    struct FlushResult {
        bool Ok = true;
        std::string Error; ///< names the file and the cause when !Ok
        std::string Cause; ///< the cause alone, without the file's name
    };

    explicit SettingsStore(std::filesystem::path dataDir);

    /// Reads the folder's settings into memory, replacing what was there.
    /// Call once before use; a missing folder or file is a fresh start.
    OpenReport Open();
    const OpenReport& LastOpen() const { return _lastOpen; }

    bool HasKey(std::string_view key) const;
    std::optional<std::string> Get(std::string_view key) const;
    /// Changes memory only; the value reaches the disk with the next Flush.
    void Set(std::string key, std::string value);

    /// Writes every entry to disk. On failure the files on disk are as they
    /// were before the call (the error is also logged). Refused before Open:
    /// it would replace the stored settings with whatever memory holds.
    FlushResult Flush();

    /// The value of `key` in the previous flushed generation (the backup
    /// file), read from disk; nothing when there is no readable backup or it
    /// lacks the key. Lets a caller fall back when the current value of one
    /// key turns out to be unusable.
    std::optional<std::string> GetFromBackup(std::string_view key) const;

    /// Writes what memory holds, as a settings file of its own, to `path`,
    /// durably (a temporary file synced, renamed into place, the folder
    /// synced): a copy kept beside the store that no flush ever touches.
    /// Refused before Open. An existing file at `path` is replaced.
    FlushResult WriteCopy(const std::filesystem::path& path) const;

    const std::filesystem::path& FilePath() const { return _filePath; }
    std::filesystem::path BackupPath() const;
    std::filesystem::path TemporaryPath() const;

private:
    std::filesystem::path _dataDir;
    std::filesystem::path _filePath;
    SettingsFile::Entries _entries;
    OpenReport _lastOpen;
    bool _opened = false;
    /// Set when Open left an unreadable file in place: a flush would rename it
    /// over the backup and lose it.
    std::string _flushRefusal;
};

} // namespace engine
