#include "data/PlayerPrefManager.h"

#include "data/DataSelf.h"
#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "server/Encryption.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace tambrell {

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
    _notices.push_back("Some saved data could not be read and was set aside in " + file.string() +
                       "; the game starts fresh.");
    return std::nullopt;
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
        return false;
    }
    store->Set(key, std::move(sealed));
    if (!flush) return true;
    auto result = store->Flush();
    return result.Ok;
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

std::vector<std::string> PlayerPrefManager::TakeNotices() { return std::exchange(_notices, {}); }

template std::optional<UserData> PlayerPrefManager::LoadTable<UserData>();
template std::optional<DeviceData> PlayerPrefManager::LoadTable<DeviceData>();

} // namespace tambrell
