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
// record" so a fresh one is made.
//
// Saving never fails silently. A save that cannot reach the disk (full,
// read-only, a directory in the way) is counted, the record stays in memory
// (the store holds it, so the next save writes it again), and the player is
// told once per run of failures, until a save succeeds again. What was set
// aside at start (a store file neither of whose generations could be read, a
// record that did not decipher) is told once as well. Notices wait in a queue
// until a sink is set and will take them (the popup service, once it is up
// and no other popup is open).

#include "engine/core/Object.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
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

/// Something the player must be told about the stored records.
struct StoreNotice {
    enum class Kind {
        SaveFailed, ///< a save did not reach the disk; Values: "{reason}", "{folder}"
        SetAside,   ///< unreadable data was moved aside at start; Values: "{file}", "{folder}"
    };
    Kind What = Kind::SaveFailed;
    /// The key under "PopupTitle/" and "Popup/" in the translation tables.
    std::string KeyText;
    /// Placeholder -> value for the translated message.
    std::map<std::string, std::string> Values;
    /// The whole message in English, as logged.
    std::string Text;
};

class PlayerPrefManager : public engine::Component {
public:
    /// Takes a notice to show; false when it cannot be shown now (it is
    /// offered again on a later frame).
    using NoticeSink = std::function<bool(const StoreNotice&)>;

    /// The stored record of type T (UserData or DeviceData), or nothing when
    /// none is stored or it was unreadable (quarantined).
    template <class T> std::optional<T> LoadTable();
    /// Stores the record DataSelf holds for T's key; with isSave the store is
    /// flushed to disk at once. False when it did not reach the disk (without
    /// isSave: when it could not even be sealed); the failure is then already
    /// handled here: logged, counted in SaveErrors, told to the player, and
    /// the record kept in memory so that the next flushing save retries it.
    /// What was stored on disk before stays.
    template <class T> bool SaveTable(bool isSave);

    /// Saves that failed during this run.
    int SaveErrors() const { return _saveErrors; }
    /// True while a record changed in memory has not reached the disk (a save
    /// without flush, or one whose flush failed).
    bool HasUnsavedProgress() const { return _unsaved; }
    /// At exit: flushes whatever has not reached the disk yet (the retry of a
    /// failed save). True when nothing is left unsaved.
    bool SaveBeforeExit();

    /// Files that keep the store as it stood before a reset of the player's
    /// progress: this prefix, then the UTC time ("20261225T021100Z"), so the
    /// newest sorts last. tambrell-save restore-reset brings one back.
    static constexpr const char* RESET_BACKUP_PREFIX = "settings.dat.reset-";
    /// Flushes the store, then keeps it as a reset backup in the data folder
    /// (durably, before anything is reset). The file; nothing, with `error`
    /// saying why, when either step failed.
    std::optional<std::filesystem::path> KeepResetBackup(std::string& error);
    /// Where notices go; the notices waiting are offered from the next frame.
    void SetNoticeSink(NoticeSink sink) { _sink = std::move(sink); }
    /// Notices not yet taken by a sink, oldest first.
    const std::deque<StoreNotice>& PendingNotices() const { return _notices; }
    /// Every notice made during this run, shown or not (tests, the report).
    const std::vector<StoreNotice>& NoticesMade() const { return _noticesMade; }
    const std::vector<std::filesystem::path>& QuarantineFiles() const { return _quarantined; }

protected:
    void OnUpdate() override;

private:
    engine::SettingsStore* Store() const;
    /// The data folder as the player is told it: absolute.
    std::string FolderText() const;
    /// Deciphers and reads `stored` as T (nothing for a stored null); throws
    /// with the reason.
    template <class T> std::optional<T> Read(const std::string& stored, const std::string& key) const;
    std::filesystem::path Quarantine(const std::string& key, const std::string& stored, const std::string& reason);
    bool Write(const std::string& key, const std::string& json, bool flush);
    /// Counts a failed save and tells the player at the first of a run of them.
    void SaveFailed(const std::string& reason);
    /// Once per process run: what the store's own open set aside.
    void NoticeStoreSetAside();
    void AddNotice(StoreNotice notice);

    DataSelf* _dataSelf = nullptr;
    NoticeSink _sink;
    std::deque<StoreNotice> _notices;
    std::vector<StoreNotice> _noticesMade;
    std::vector<std::filesystem::path> _quarantined;
    int _saveErrors = 0;
    bool _unsaved = false;
    /// Set from a failed save until one succeeds: a run of failures is told once.
    bool _failing = false;
    bool _openNoticed = false;
};

} // namespace tambrell
