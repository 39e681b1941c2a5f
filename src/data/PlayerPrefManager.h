#pragma once
// The local store of the game's two records: each is written as its JSON form,
// enciphered with the storage cipher, under a key made from its type name
// ("User", "Device"), in the engine's stored settings.
//
// Reading is strict, then lenient. A stored value that cannot be deciphered
// or read (or that breaks the record's invariants) is not allowed to stop the
// game: the previous flushed generation is tried, and when that fails too the
// unreadable value is moved aside into a quarantine file in the data folder
// (kept, never deleted), an error names the file, and the caller sees "no
// record" so a fresh one is made. The player is told once (Notices).

#include "engine/core/Object.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SettingsStore;
}

namespace tambrell {

class DataSelf;
struct UserData;
struct DeviceData;

class PlayerPrefManager : public engine::Component {
public:
    /// The stored record of type T (UserData or DeviceData), or nothing when
    /// none is stored or it was unreadable (quarantined).
    template <class T> std::optional<T> LoadTable();
    /// Stores the record DataSelf holds for T's key; with isSave the store is
    /// flushed to disk at once. False (with a logged error) when it could not
    /// be stored; what was stored before stays.
    template <class T> bool SaveTable(bool isSave);

    /// Messages for the player about records that had to be quarantined, each
    /// to be shown once; Take empties the list.
    std::vector<std::string> TakeNotices();
    const std::vector<std::filesystem::path>& QuarantineFiles() const { return _quarantined; }

private:
    engine::SettingsStore* Store() const;
    /// Deciphers and reads `stored` as T (nothing for a stored null); throws
    /// with the reason.
    template <class T> std::optional<T> Read(const std::string& stored, const std::string& key) const;
    std::filesystem::path Quarantine(const std::string& key, const std::string& stored, const std::string& reason);
    bool Write(const std::string& key, const std::string& json, bool flush);

    DataSelf* _dataSelf = nullptr;
    std::vector<std::string> _notices;
    std::vector<std::filesystem::path> _quarantined;
};

} // namespace tambrell
