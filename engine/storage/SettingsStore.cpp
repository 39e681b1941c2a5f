#include "engine/storage/SettingsStore.h"

#include "engine/core/Log.h"

#include <fmt/ranges.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace engine {
namespace {

constexpr mode_t FILE_MODE = 0600;

std::string ErrnoText(int err) { return std::strerror(err); }

struct ReadResult {
    enum class State { Missing, Read, Failed };
    State What = State::Missing;
    std::string Bytes;
    std::string Problem; ///< for Failed
};

ReadResult ReadWholeFile(const std::filesystem::path& path) {
    ReadResult result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return result;
        result.What = ReadResult::State::Failed;
        result.Problem = "it cannot be opened: " + ErrnoText(errno);
        return result;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.What = ReadResult::State::Failed;
            result.Problem = "it cannot be read: " + ErrnoText(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        result.Bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.What = ReadResult::State::Read;
    return result;
}

/// Returns an empty text on success, else what failed.
std::string WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrnoText(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

/// Makes the folder's entries (created, renamed, removed names) durable.
std::string SyncFolder(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoText(errno);
    std::string problem;
    if (::fsync(fd) != 0) problem = ErrnoText(errno);
    ::close(fd);
    return problem;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

/// Moves `path` aside to "<name>.damaged-<UTC time>" (with a counter when
/// that name is taken). Returns the new path, or nothing and sets `problem`.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string& problem) {
    const std::string base = path.string() + ".damaged-" + UtcStamp();
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path target = n == 1 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) return target;
        problem = fmt::format("it could not be moved to {}: {}", target.string(), ErrnoText(errno));
        return std::nullopt;
    }
    problem = "no free name to move it to";
    return std::nullopt;
}

struct Candidate {
    std::filesystem::path Path;
    ReadResult Read;
    std::optional<SettingsFile::Entries> Entries;
    std::string Problem; ///< why it is unreadable, when present but not good

    bool Present() const { return Read.What != ReadResult::State::Missing; }
    bool Good() const { return Entries.has_value(); }
};

Candidate Examine(std::filesystem::path path) {
    Candidate c{std::move(path), {}, std::nullopt, {}};
    c.Read = ReadWholeFile(c.Path);
    if (c.Read.What == ReadResult::State::Failed) {
        c.Problem = c.Read.Problem;
    } else if (c.Read.What == ReadResult::State::Read) {
        auto decoded = SettingsFile::Decode(c.Read.Bytes);
        c.Entries = std::move(decoded.Value);
        c.Problem = std::move(decoded.Problem);
    }
    return c;
}

} // namespace

SettingsStore::SettingsStore(std::filesystem::path dataDir)
    : _dataDir(std::move(dataDir)), _filePath(_dataDir / FILE_NAME) {}

std::filesystem::path SettingsStore::BackupPath() const { return _filePath.string() + ".bak"; }
std::filesystem::path SettingsStore::TemporaryPath() const { return _filePath.string() + ".tmp"; }

SettingsStore::OpenReport SettingsStore::Open() {
    using Outcome = OpenReport::Outcome;
    _entries.clear();
    _flushRefusal.clear();
    OpenReport report;
    bool folderChanged = false;

    // A temporary file is a flush that never completed; whatever it holds was
    // never reported as stored, so it is not data to keep.
    if (::unlink(TemporaryPath().c_str()) == 0) {
        Log::Info("Removed the unfinished settings file {}", TemporaryPath().string());
        folderChanged = true;
    }

    Candidate current = Examine(_filePath);
    Candidate backup = Examine(BackupPath());

    std::vector<std::string> failures;
    auto quarantine = [&](const Candidate& c) {
        std::string problem;
        if (auto moved = MoveAside(c.Path, problem)) {
            report.QuarantinePaths.push_back(*moved);
            folderChanged = true;
            return moved->string();
        }
        failures.push_back(fmt::format("{} ({})", c.Path.string(), problem));
        return std::string();
    };

    if (current.Good()) {
        _entries = std::move(*current.Entries);
        report.What = Outcome::Loaded;
        if (backup.Present() && !backup.Good()) {
            // The next flush would rename the current file over it.
            const std::string moved = quarantine(backup);
            report.Message = fmt::format("The settings backup {} is unreadable ({}); {}", backup.Path.string(),
                                         backup.Problem,
                                         moved.empty() ? "it could not be moved aside" : "moved aside to " + moved);
            Log::Warning(report.Message);
        }
    } else if (!current.Present() && !backup.Present()) {
        report.What = Outcome::Fresh;
    } else if (backup.Good()) {
        _entries = std::move(*backup.Entries);
        report.What = Outcome::RecoveredFromBackup;
        if (current.Present()) {
            const std::string moved = quarantine(current);
            report.Message = fmt::format("The settings file {} is damaged ({}); recovered from the backup {}; the "
                                         "damaged file {}",
                                         _filePath.string(), current.Problem, backup.Path.string(),
                                         moved.empty() ? "could not be moved aside" : "was moved aside to " + moved);
        } else {
            // A crash between the two renames of a flush leaves just this.
            report.Message = fmt::format("The settings file {} is missing; recovered from the backup {}",
                                         _filePath.string(), backup.Path.string());
        }
        Log::Warning(report.Message);
    } else {
        report.What = Outcome::Quarantined;
        std::vector<std::string> parts;
        for (const Candidate* c : {&current, &backup}) {
            if (!c->Present()) continue;
            const std::string moved = quarantine(*c);
            parts.push_back(fmt::format("{} ({}; {})", c->Path.string(), c->Problem,
                                        moved.empty() ? "could not be moved aside" : "moved aside to " + moved));
        }
        report.Message = fmt::format("The settings could not be read and start empty: {}", fmt::join(parts, ", "));
        Log::Error(report.Message);
    }

    if (!failures.empty()) {
        report.What = Outcome::Failed;
        _flushRefusal = fmt::format("unreadable settings files are still in place: {}", fmt::join(failures, ", "));
        Log::Error("Settings will not be written to {} while {}", _filePath.string(), _flushRefusal);
    }
    if (folderChanged) {
        // Not fatal: at worst a move or removal is redone at the next start.
        if (std::string problem = SyncFolder(_dataDir); !problem.empty()) {
            Log::Warning("Could not sync the data folder {}: {}", _dataDir.string(), problem);
        }
    }
    _lastOpen = report;
    _opened = true;
    return report;
}

bool SettingsStore::HasKey(std::string_view key) const { return _entries.find(key) != _entries.end(); }

std::optional<std::string> SettingsStore::Get(std::string_view key) const {
    auto it = _entries.find(key);
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}

void SettingsStore::Set(std::string key, std::string value) { _entries[std::move(key)] = std::move(value); }

SettingsStore::FlushResult SettingsStore::Flush() {
    const std::filesystem::path tempPath = TemporaryPath();
    const std::filesystem::path backupPath = BackupPath();
    auto fail = [&](std::string what) {
        FlushResult result{false, fmt::format("Could not store the settings in {}: {}", _filePath.string(), what), what};
        Log::Error(result.Error);
        return result;
    };
    if (!_opened) return fail("the store was never opened");
    if (!_flushRefusal.empty()) return fail(_flushRefusal);

    const std::string bytes = SettingsFile::Encode(_entries);

    // 1. The new generation goes to a temporary file and is synced, so that
    //    it is complete on disk before any name points at it.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FILE_MODE);
    if (fd < 0) return fail(fmt::format("creating {} failed: {}", tempPath.string(), ErrnoText(errno)));
    std::string problem;
    // The umask may have taken bits away (or an old file may be wider).
    if (::fchmod(fd, FILE_MODE) != 0) problem = "setting its permissions failed: " + ErrnoText(errno);
    if (problem.empty()) {
        if (std::string w = WriteAll(fd, bytes); !w.empty()) problem = "writing it failed: " + w;
    }
    if (problem.empty() && ::fsync(fd) != 0) problem = "syncing it failed: " + ErrnoText(errno);
    if (::close(fd) != 0 && problem.empty()) problem = "closing it failed: " + ErrnoText(errno);
    if (!problem.empty()) {
        ::unlink(tempPath.c_str());
        return fail(fmt::format("{}: {}", tempPath.string(), problem));
    }

    // 2. The current file becomes the backup, replacing the older backup in
    //    one atomic rename. Until this rename the current file is good; from
    //    this rename until the next, the folder holds no current file but a
    //    good backup (the previous flush) beside the complete temporary file,
    //    and Open loads that backup. The older backup is dropped only at the
    //    moment the previous generation takes its place, so there is never a
    //    moment with neither a good current file nor a good backup.
    //    No current file (first flush, or one moved aside at open): the
    //    backup stays as it is.
    //    Copying or hard-linking the current file to the backup instead would
    //    close the gap without a current file, but copies cost a second sync
    //    and links are not offered by every file system a data folder may
    //    live on.
    if (::rename(_filePath.c_str(), backupPath.c_str()) != 0 && errno != ENOENT) {
        const std::string why = ErrnoText(errno);
        ::unlink(tempPath.c_str());
        return fail(fmt::format("moving it to {} failed: {}", backupPath.string(), why));
    }
    // 3. The new generation becomes current.
    if (::rename(tempPath.c_str(), _filePath.c_str()) != 0) {
        const std::string why = ErrnoText(errno);
        ::unlink(tempPath.c_str());
        return fail(fmt::format("renaming {} to it failed: {} (the previous flush is in {})", tempPath.string(),
                                why, backupPath.string()));
    }
    // 4. The renames themselves are durable only once the folder is synced.
    if (std::string why = SyncFolder(_dataDir); !why.empty()) {
        return fail(fmt::format("syncing the folder {} failed: {}", _dataDir.string(), why));
    }
    return {};
}

SettingsStore::FlushResult SettingsStore::WriteCopy(const std::filesystem::path& path) const {
    auto fail = [&](std::string what) {
        FlushResult result{false, fmt::format("Could not keep a copy of the settings in {}: {}", path.string(), what),
                           what};
        Log::Error(result.Error);
        return result;
    };
    if (!_opened) return fail("the store was never opened");
    const std::filesystem::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, FILE_MODE);
    if (fd < 0) return fail(fmt::format("creating {} failed: {}", temp.string(), ErrnoText(errno)));
    std::string problem;
    if (::fchmod(fd, FILE_MODE) != 0) problem = "setting its permissions failed: " + ErrnoText(errno);
    if (problem.empty()) {
        if (std::string w = WriteAll(fd, SettingsFile::Encode(_entries)); !w.empty()) problem = "writing it failed: " + w;
    }
    if (problem.empty() && ::fsync(fd) != 0) problem = "syncing it failed: " + ErrnoText(errno);
    if (::close(fd) != 0 && problem.empty()) problem = "closing it failed: " + ErrnoText(errno);
    if (problem.empty() && ::rename(temp.c_str(), path.c_str()) != 0) problem = "renaming it failed: " + ErrnoText(errno);
    if (!problem.empty()) {
        ::unlink(temp.c_str());
        return fail(fmt::format("{}: {}", temp.string(), problem));
    }
    auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (std::string why = SyncFolder(folder); !why.empty())
        return fail(fmt::format("syncing the folder {} failed: {}", folder.string(), why));
    return {};
}

std::optional<std::string> SettingsStore::GetFromBackup(std::string_view key) const {
    auto read = ReadWholeFile(BackupPath());
    if (read.What != ReadResult::State::Read) return std::nullopt;
    auto decoded = SettingsFile::Decode(read.Bytes);
    if (!decoded.Value) return std::nullopt;
    auto it = decoded.Value->find(key);
    if (it == decoded.Value->end()) return std::nullopt;
    return it->second;
}

} // namespace engine
