#pragma once
// A read-only look at a data folder's stored settings and the two records in
// them, for the support tool.
//
// Nothing here writes, moves or removes a file: the store's own Open would
// move damaged files aside and remove an unfinished flush, which must not
// happen while a player's folder is only being looked at. The files are read
// and decoded directly, the way the store itself would read them.

#include "engine/storage/SettingsFile.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tambrell::savetool {

/// One settings file (the current one or its backup) as found on disk.
struct StoredFile {
    enum class State {
        Missing,    ///< no such file
        Unreadable, ///< there, but it cannot be read or decoded (Problem says why)
        Good,
    };
    std::filesystem::path Path;
    State What = State::Missing;
    std::string Problem;
    engine::SettingsFile::Entries Entries;
};

StoredFile ReadStoredFile(const std::filesystem::path& path);

/// The settings files of one data folder, as the game would find them at start.
struct StoreView {
    std::filesystem::path Folder;
    bool FolderExists = false;
    StoredFile Current;
    StoredFile Backup;
    /// An unfinished flush; the game removes it at its next start.
    std::filesystem::path Temporary;
    bool TemporaryPresent = false;

    /// The file the game would load: the current one when it is good, else
    /// the backup when that is good; nullptr when neither is.
    const StoredFile* Loadable() const;
};

StoreView ReadStoreView(const std::filesystem::path& dataDir);

/// The keys of the game's records, in the order the tool lists them.
const std::vector<std::string>& RecordKeys();

/// What one stored record value turned out to be.
struct RecordFinding {
    enum class State {
        Sound,          ///< deciphers, reads strictly, passes the record checks
        NoRecord,       ///< the stored literal null: the game makes a new record
        Undecipherable, ///< the storage cipher rejects it
        NotJson,        ///< deciphers, but the text is not JSON
        NotStrict,      ///< JSON, but the strict reader rejects it
        Invalid,        ///< reads, but breaks the record's invariants
    };
    State What = State::Sound;
    /// The deciphered JSON, pretty-printed (empty unless it deciphered to JSON).
    std::string PrettyJson;
    /// Why it is not sound; empty for Sound and NoRecord.
    std::string Problem;

    bool Damaged() const { return What != State::Sound && What != State::NoRecord; }
};

/// Deciphers `stored` (the value under `key`, one of RecordKeys()) with
/// `passPhrase` and checks it as the record type of that key.
RecordFinding InspectRecord(std::string_view key, std::string_view stored, std::string_view passPhrase);

} // namespace tambrell::savetool
