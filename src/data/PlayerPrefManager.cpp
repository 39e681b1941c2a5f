#include "data/PlayerPrefManager.h"

#include "data/DataSelf.h"
#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"
#include "crypto/Encryption.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace tambrell {

std::string PlayerPrefManager::FolderText() const {
    // The player may have started the game from anywhere: a relative folder
    // would say nothing to them.
    std::error_code ec;
    auto dir = std::filesystem::absolute(GetEngine().GetPlatform().DataDir, ec);
    return (ec ? GetEngine().GetPlatform().DataDir : dir).string();
}

engine::SettingsStore* PlayerPrefManager::Store() const {
    auto& storage = GetEngine().GetPlatform().Storage;
    if (!storage) throw std::logic_error("the stored settings are not open");
    return storage.get();
}

template <class T> std::optional<T> PlayerPrefManager::Read(const std::string& stored, const std::string& key) const {
    std::string text = Encryption::Decrypt(stored);
    auto record = ReadRecord<T>(text); // the literal null: no record
    if (!record) return record;
    auto problems = Validate(*record);
    if (!problems.empty()) throw std::runtime_error("the stored \"" + key + "\" record is not valid: " + problems.front());
    return record;
}

template <class T> std::optional<T> PlayerPrefManager::LoadTable() {
    const std::string key = GetKey<T>();
    auto* store = Store();
    NoticeStoreSetAside();
    auto stored = store->Get(key);
    if (!stored) return std::nullopt;
    std::string reason;
    try {
        return Read<T>(*stored, key);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    engine::Log::Warning("stored record \"{}\" cannot be read ({}); trying the previous generation", key, reason);
    if (auto backup = store->GetFromBackup(key); backup && *backup != *stored) {
        try {
            auto record = Read<T>(*backup, key);
            store->Set(key, *backup);
            engine::Log::Warning("stored record \"{}\" recovered from the previous generation", key);
            return record;
        } catch (const std::exception& e) {
            reason += "; previous generation: " + std::string(e.what());
        }
    }
    auto file = Quarantine(key, *stored, reason);
    auto folder = FolderText();
    StoreNotice notice;
    notice.What = StoreNotice::Kind::SetAside;
    notice.KeyText = "RecordSetAside";
    notice.Values = {{"{file}", file.string()}, {"{folder}", folder}, {"{key}", key}};
    notice.Text = fmt::format("Your saved \"{}\" record could not be read and was set aside in {}; nothing was "
                              "deleted and the game starts fresh. To bring it back, close the game and run "
                              "tambrell-save open < {} > {}.json (with --config naming the pass phrase it was "
                              "sealed with), then tambrell-save put {} --data-dir {} < {}.json",
                              key, file.string(), file.string(), key, key, folder, key);
    AddNotice(std::move(notice));
    return std::nullopt;
}

void PlayerPrefManager::NoticeStoreSetAside() {
    if (_openNoticed) return;
    _openNoticed = true;
    using Outcome = engine::SettingsStore::OpenReport::Outcome;
    const auto& opened = Store()->LastOpen();
    if (opened.What != Outcome::Quarantined && opened.What != Outcome::Failed) return;
    auto folder = FolderText();
    std::string files;
    for (const auto& path : opened.QuarantinePaths) files += (files.empty() ? "" : ", ") + path.string();
    StoreNotice notice;
    notice.What = StoreNotice::Kind::SetAside;
    if (opened.What == Outcome::Quarantined) {
        notice.KeyText = "StoreSetAside";
        notice.Text = fmt::format("The saved data in {} could not be read and was set aside as {}; nothing was "
                                  "deleted and the game starts fresh. With the game closed, tambrell-save check "
                                  "--data-dir {} shows what the folder holds",
                                  folder, files, folder);
    } else {
        // Nothing could be moved: the unreadable files are where they were,
        // and no save is written over them (each save then fails and says so).
        notice.KeyText = "StoreUnreadable";
        notice.Text = fmt::format("The saved data in {} could not be read and is left as it is: {}. With the game "
                                  "closed, tambrell-save check --data-dir {} shows what is damaged",
                                  folder, opened.Message, folder);
        files = opened.Message;
    }
    notice.Values = {{"{file}", files}, {"{folder}", folder}};
    AddNotice(std::move(notice));
}

std::optional<std::filesystem::path> PlayerPrefManager::KeepResetBackup(std::string& error) {
    auto* store = Store();
    if (auto flushed = store->Flush(); !flushed.Ok) {
        error = flushed.Error;
        return std::nullopt;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const auto folder = store->FilePath().parent_path();
    // Two resets within a second keep two files.
    std::filesystem::path file = folder / (std::string(RESET_BACKUP_PREFIX) + stamp);
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = folder / (std::string(RESET_BACKUP_PREFIX) + stamp + "-" + std::to_string(n));
    if (auto kept = store->WriteCopy(file); !kept.Ok) {
        error = kept.Error;
        return std::nullopt;
    }
    return file;
}

void PlayerPrefManager::AddNotice(StoreNotice notice) {
    engine::Log::Warning("notice for the player: {}", notice.Text);
    _noticesMade.push_back(notice);
    _notices.push_back(std::move(notice));
}

void PlayerPrefManager::OnUpdate() {
    // One per frame: a shown notice holds the popup until it is closed.
    if (_notices.empty() || !_sink) return;
    if (_sink(_notices.front())) _notices.pop_front();
}

void PlayerPrefManager::SaveFailed(const std::string& reason) {
    ++_saveErrors;
    _unsaved = true;
    if (_failing) return;
    _failing = true;
    auto folder = FolderText();
    StoreNotice notice;
    notice.What = StoreNotice::Kind::SaveFailed;
    notice.KeyText = "SaveFailed";
    notice.Values = {{"{reason}", reason}, {"{folder}", folder}};
    notice.Text = fmt::format("your progress could not be saved: {}. The game keeps it and tries again at the next "
                              "save. Data folder: {}",
                              reason, folder);
    AddNotice(std::move(notice));
}

bool PlayerPrefManager::SaveBeforeExit() {
    if (!_unsaved) return true;
    auto result = Store()->Flush();
    if (result.Ok) {
        _unsaved = false;
        _failing = false;
        return true;
    }
    ++_saveErrors;
    engine::Log::Error("progress is lost at exit: {}", result.Error);
    return false;
}

std::filesystem::path PlayerPrefManager::Quarantine(const std::string& key, const std::string& stored,
                                                    const std::string& reason) {
    auto dir = GetEngine().GetPlatform().DataDir;
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::filesystem::path file;
    for (int n = 0;; ++n) {
        file = dir / (key + ".unreadable-" + stamp + (n ? "-" + std::to_string(n) : "") + ".txt");
        if (!std::filesystem::exists(file)) break;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = false;
    if (fd >= 0) {
        written = ::write(fd, stored.data(), stored.size()) == static_cast<ssize_t>(stored.size()) && ::fsync(fd) == 0;
        ::close(fd);
    }
    if (written) {
        engine::Log::Error("stored record \"{}\" cannot be read ({}); it is kept in {} and a fresh record is made", key,
                           reason, file.string());
    } else {
        // The value stays in the store file itself until it is overwritten,
        // and the settings store keeps the previous generation of that file.
        engine::Log::Error("stored record \"{}\" cannot be read ({}) and cannot be set aside in {}; a fresh record "
                           "is made",
                           key, reason, file.string());
    }
    _quarantined.push_back(file);
    return file;
}

bool PlayerPrefManager::Write(const std::string& key, const std::string& json, bool flush) {
    auto* store = Store();
    std::string sealed;
    try {
        sealed = Encryption::Encrypt(json);
    } catch (const std::exception& e) {
        engine::Log::Error("record \"{}\" not stored: {}", key, e.what());
        SaveFailed(fmt::format("the \"{}\" record could not be sealed ({})", key, e.what()));
        return false;
    }
    store->Set(key, std::move(sealed));
    _unsaved = true;
    if (!flush) return true;
    // The store keeps every value set, flushed or not: a failed flush leaves
    // the record in memory, and the next flush writes it with the rest.
    auto result = store->Flush();
    if (!result.Ok) {
        SaveFailed(result.Cause.empty() ? result.Error : result.Cause);
        return false;
    }
    _unsaved = false;
    _failing = false;
    return true;
}

template <> bool PlayerPrefManager::SaveTable<UserData>(bool isSave) {
    if (!_dataSelf) _dataSelf = DataSelf::GetInstance();
    if (!_dataSelf) return false;
    auto* user = _dataSelf->User();
    return Write(GetKey<UserData>(), user ? ToJsonText(*user) : std::string("null"), isSave);
}

template <> bool PlayerPrefManager::SaveTable<DeviceData>(bool isSave) {
    if (!_dataSelf) _dataSelf = DataSelf::GetInstance();
    if (!_dataSelf) return false;
    auto* device = _dataSelf->Device();
    return Write(GetKey<DeviceData>(), device ? ToJsonText(*device) : std::string("null"), isSave);
}

template std::optional<UserData> PlayerPrefManager::LoadTable<UserData>();
template std::optional<DeviceData> PlayerPrefManager::LoadTable<DeviceData>();

} // namespace tambrell
