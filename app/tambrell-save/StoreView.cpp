#include "app/tambrell-save/StoreView.h"

#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"
#include "engine/core/JsonText.h"
#include "engine/storage/SettingsStore.h"
#include "crypto/CipherError.h"
#include "crypto/Encryption.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tambrell::savetool {
namespace {

std::string JoinProblems(const std::vector<std::string>& problems) {
    std::string out;
    for (auto& p : problems) out += (out.empty() ? "" : " ") + p;
    return out;
}

template <class T> RecordFinding InspectAs(std::string_view stored, std::string_view passPhrase) {
    using State = RecordFinding::State;
    RecordFinding finding;
    std::string text;
    try {
        text = Encryption::Decrypt(stored, passPhrase);
    } catch (const std::exception& e) {
        finding.What = State::Undecipherable;
        finding.Problem = std::string("does not decipher: ") + e.what();
        return finding;
    }

    try {
        // Replacement of bad UTF-8 cannot happen here (the cipher checks it),
        // but a support tool must not throw while showing damage.
        finding.PrettyJson = engine::ParseOrderedJsonText(text).dump(2, ' ', false, Json::error_handler_t::replace);
    } catch (const engine::JsonTextError& e) {
        finding.What = State::NotJson;
        finding.Problem = std::string("deciphers, but the text is not JSON: ") + e.what();
        return finding;
    }

    std::optional<T> record;
    try {
        record = ReadStrict<T>(text);
    } catch (const std::exception& strict) {
        finding.What = State::NotStrict;
        finding.Problem = std::string("does not read as ") + std::string(T::TypeName) + ": " + strict.what();
        // Whether the game would still get a record out of it decides how
        // urgent the damage is for the player.
        try {
            ReadLenient<T>(text);
            finding.Problem += " (the game's lenient reader still takes it)";
        } catch (const std::exception&) {
            finding.Problem += " (the game's lenient reader rejects it too)";
        }
        return finding;
    }
    if (!record) {
        finding.What = State::NoRecord;
        return finding;
    }
    if (auto problems = Validate(*record); !problems.empty()) {
        finding.What = State::Invalid;
        finding.Problem = "reads, but is not a sound " + std::string(T::TypeName) + ": " + JoinProblems(problems);
    }
    return finding;
}

} // namespace

StoredFile ReadStoredFile(const std::filesystem::path& path) {
    StoredFile file;
    file.Path = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            file.What = StoredFile::State::Unreadable;
            file.Problem = std::string("it cannot be opened: ") + std::strerror(errno);
        }
        return file;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            file.What = StoredFile::State::Unreadable;
            file.Problem = std::string("it cannot be read: ") + std::strerror(errno);
            ::close(fd);
            return file;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    auto decoded = engine::SettingsFile::Decode(bytes);
    if (!decoded.Value) {
        file.What = StoredFile::State::Unreadable;
        file.Problem = std::move(decoded.Problem);
        return file;
    }
    file.What = StoredFile::State::Good;
    file.Entries = std::move(*decoded.Value);
    return file;
}

const StoredFile* StoreView::Loadable() const {
    if (Current.What == StoredFile::State::Good) return &Current;
    if (Backup.What == StoredFile::State::Good) return &Backup;
    return nullptr;
}

StoreView ReadStoreView(const std::filesystem::path& dataDir) {
    // Only for its file names: a store that is never opened touches nothing.
    const engine::SettingsStore names(dataDir);
    StoreView view;
    view.Folder = dataDir;
    std::error_code ec;
    view.FolderExists = std::filesystem::is_directory(dataDir, ec);
    view.Current = ReadStoredFile(names.FilePath());
    view.Backup = ReadStoredFile(names.BackupPath());
    view.Temporary = names.TemporaryPath();
    view.TemporaryPresent = std::filesystem::exists(std::filesystem::symlink_status(view.Temporary, ec));
    return view;
}

const std::vector<std::string>& RecordKeys() {
    static const std::vector<std::string> keys = {GetKey<UserData>(), GetKey<DeviceData>()};
    return keys;
}

RecordFinding InspectRecord(std::string_view key, std::string_view stored, std::string_view passPhrase) {
    if (key == GetKey<UserData>()) return InspectAs<UserData>(stored, passPhrase);
    if (key == GetKey<DeviceData>()) return InspectAs<DeviceData>(stored, passPhrase);
    RecordFinding finding;
    finding.What = RecordFinding::State::NotStrict;
    finding.Problem.append(1, '"').append(key).append("\" is not the key of a record of the game");
    return finding;
}

} // namespace tambrell::savetool
