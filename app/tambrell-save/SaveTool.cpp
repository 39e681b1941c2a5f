#include "app/tambrell-save/SaveTool.h"

#include <nlohmann/json.hpp>

#include "app/lib/GameRun.h"
#include "app/tambrell-save/StoreView.h"
#include "core/Settings.h"
#include "data/DeviceData.h"
#include "data/PlayerPrefManager.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/core/JsonText.h"
#include "engine/storage/SettingsStore.h"
#include "crypto/Encryption.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

namespace tambrell::savetool {
namespace {

/// What `show` prints instead of the server token: a secret is never shown.
/// `put` given this text keeps the token that is stored.
constexpr std::string_view HIDDEN_TOKEN = "(hidden)";

std::string HideSecrets(const std::string& prettyJson) {
    auto j = nlohmann::ordered_json::parse(prettyJson, nullptr, false);
    if (!j.is_object() || !j.contains("ServerToken") || !j["ServerToken"].is_string() ||
        j["ServerToken"].get<std::string>().empty())
        return prettyJson;
    j["ServerToken"] = HIDDEN_TOKEN;
    return j.dump(2);
}

std::string ReadAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}; }

std::string_view Trim(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n";
    const auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(SPACE);
    return text.substr(first, last - first + 1);
}

std::string Quoted(std::string_view key) {
    std::string text(1, '"');
    text.append(key).push_back('"');
    return text;
}

/// The record on `text` read strictly as T and checked; on success its stored
/// JSON form (as the game writes it), else the reasons it is refused.
///
/// Stricter than the game's reader, which ignores members that name no field
/// and leaves absent fields at the empty record's values: a record typed by
/// hand with a misspelt or forgotten member would otherwise be stored with
/// that field silently zero (a muted game, a lost dollar count).
template <class T> std::optional<std::string> ReadForStoring(std::string_view text, std::vector<std::string>& problems) {
    try {
        const Json json = ParseRecordText(text);
        if (json.is_object()) {
            const auto& fields = T::Fields();
            for (auto& [name, value] : json.items()) {
                bool known = false;
                for (auto& f : fields) known = known || f.Name == name;
                if (!known) problems.push_back("member " + Quoted(name) + " names no field of " + std::string(T::TypeName));
            }
            for (auto& f : fields)
                if (!json.contains(f.Name)) problems.push_back("member " + Quoted(f.Name) + " is missing");
            if (!problems.empty()) return std::nullopt;
        }
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return std::nullopt;
    }
    std::optional<T> record;
    try {
        record = ReadStrict<T>(text);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return std::nullopt;
    }
    if (!record) {
        // Storing null would make the game throw the player's progress away
        // and start a new record; that is not a repair.
        problems.push_back("the input is null, not a record");
        return std::nullopt;
    }
    problems = Validate(*record);
    if (!problems.empty()) return std::nullopt;
    return ToJsonText(*record);
}

std::string SoundFile(const StoredFile& file) {
    const auto n = file.Entries.size();
    return "a sound settings file with " + std::to_string(n) + (n == 1 ? " entry" : " entries");
}

/// Fixed-width status column of check's report.
constexpr std::string_view OK = "ok       ";
constexpr std::string_view NOTE = "note     ";
constexpr std::string_view MISSING = "missing  ";
constexpr std::string_view DAMAGED = "DAMAGED  ";

} // namespace

SaveTool::SaveTool(ToolOptions options, std::ostream& out, std::ostream& err)
    : _options(std::move(options)), _out(out), _err(err) {}

bool SaveTool::LoadSettings() {
    try {
        Settings settings;
        settings.LayerShipped();
        for (auto& file : _options.ConfigFiles) settings.Layer(file);
        _passPhrase = settings.Has("GAME_SECRET") ? settings.Text("GAME_SECRET") : std::string();
        if (_passPhrase.empty())
            throw SettingsError("key \"GAME_SECRET\": expected the local store's pass phrase, got an empty text");
        _configDataDir = settings.Has("dataDir") ? settings.Text("dataDir") : std::string();
    } catch (const SettingsError& e) {
        _err << "tambrell-save: " << e.what() << "\n";
        return false;
    }
    return true;
}

std::string SaveTool::DataDir() const {
    // The same choice the game makes, so the tool looks where the game keeps
    // the player's records.
    if (!_options.DataDir.empty()) return _options.DataDir;
    if (!_configDataDir.empty()) return _configDataDir;
    return GameRun::DefaultDataDir().string();
}

int SaveTool::Show(const std::optional<std::string>& key) {
    if (!LoadSettings()) return 1;
    const StoreView view = ReadStoreView(DataDir());
    if (!view.FolderExists) {
        _err << "tambrell-save show: there is no data folder " << view.Folder.string() << "\n";
        return 1;
    }
    const StoredFile* source = view.Loadable();
    const bool nothingStored =
        view.Current.What == StoredFile::State::Missing && view.Backup.What == StoredFile::State::Missing;
    // The output is JSON alone, so it can be piped (one record bare, ready to
    // edit and put back; all of them as one object by key); everything said
    // about it goes to the error output, the folder's names only on request.
    std::ostream& say = _err;
    int code = 0;

    if (_options.Verbose) say << "Data folder: " << view.Folder.string() << "\n";
    if (nothingStored) {
        if (_options.Verbose)
            say << "Settings file: " << view.Current.Path.string() << " is not there: nothing is stored yet\n";
    } else if (source == &view.Current) {
        if (_options.Verbose) say << "Settings file: " << view.Current.Path.string() << "\n";
    } else {
        code = 1;
        say << "Settings file: " << view.Current.Path.string()
            << (view.Current.What == StoredFile::State::Missing ? " is missing" : " is damaged (" + view.Current.Problem + ")")
            << "\n";
        if (source) {
            say << "Showing its backup " << source->Path.string() << ", which the game would load instead\n";
        } else if (view.Backup.What == StoredFile::State::Unreadable) {
            say << "Its backup " << view.Backup.Path.string() << " is damaged too (" << view.Backup.Problem << ")\n";
        } else {
            say << "There is no backup to stand in for it\n";
        }
    }

    auto all = nlohmann::ordered_json::object();
    for (const auto& name : RecordKeys()) {
        if (key && *key != name) continue;
        if (!source && !nothingStored) {
            say << name << ": cannot be shown, no settings file can be read\n";
            continue;
        }
        auto stored = source ? source->Entries.find(name) : engine::SettingsFile::Entries::const_iterator{};
        if (!source || stored == source->Entries.end()) {
            say << name << ": no record stored (the game makes a new one)\n";
            if (key) code = 1;
            continue;
        }
        RecordFinding finding = InspectRecord(name, stored->second, _passPhrase);
        if (finding.What == RecordFinding::State::NoRecord) {
            say << name << ": no record (stored as null; the game makes a new one)\n";
            if (key) code = 1;
            continue;
        }
        if (finding.PrettyJson.empty()) {
            say << name << ": cannot be read: it " << finding.Problem << "\n";
            code = 1;
            continue;
        }
        if (key) _out << HideSecrets(finding.PrettyJson) << "\n";
        else all[name] = nlohmann::ordered_json::parse(HideSecrets(finding.PrettyJson));
        if (finding.Damaged()) {
            say << name << ": this record " << finding.Problem << "\n";
            code = 1;
        }
    }
    if (!key) _out << all.dump(2) << "\n";
    return code;
}

int SaveTool::Check() {
    if (!LoadSettings()) return 1;
    const StoreView view = ReadStoreView(DataDir());
    if (!view.FolderExists) {
        _err << "tambrell-save check: there is no data folder " << view.Folder.string() << "\n";
        return 1;
    }
    std::vector<std::string> damaged;
    auto line = [&](std::string_view status, const std::string& thing, const std::string& text) {
        _out << status << thing << ": " << text << "\n";
        if (status == DAMAGED) damaged.push_back(thing + ": " + text);
    };
    const std::string currentName = view.Current.Path.string();
    const std::string backupName = view.Backup.Path.string();
    const bool backupGood = view.Backup.What == StoredFile::State::Good;

    _out << "Checking the data folder " << view.Folder.string() << "\n";
    switch (view.Current.What) {
    case StoredFile::State::Good:
        line(OK, currentName, SoundFile(view.Current));
        break;
    case StoredFile::State::Missing:
        if (view.Backup.What == StoredFile::State::Missing) line(OK, currentName, "not there: nothing is stored yet");
        else
            line(DAMAGED, currentName,
                 "missing while its backup is there (a flush was cut short)" +
                     std::string(backupGood ? "; the game recovers the backup at start" : ""));
        break;
    case StoredFile::State::Unreadable:
        line(DAMAGED, currentName,
             view.Current.Problem + (backupGood ? "; the game recovers the backup at start"
                                                : "; no sound backup: the game sets it aside and starts empty"));
        break;
    }
    switch (view.Backup.What) {
    case StoredFile::State::Good:
        line(OK, backupName, SoundFile(view.Backup));
        break;
    case StoredFile::State::Missing:
        line(OK, backupName, "not there (there is a backup only once a second flush has happened)");
        break;
    case StoredFile::State::Unreadable: line(DAMAGED, backupName, view.Backup.Problem); break;
    }
    if (view.TemporaryPresent)
        line(NOTE, view.Temporary.string(), "an unfinished flush (or the game is running); the game removes it at start");

    for (const StoredFile* file : {&view.Current, &view.Backup}) {
        if (file->What != StoredFile::State::Good) continue;
        for (const auto& name : RecordKeys()) {
            const std::string thing = file->Path.string() + " " + Quoted(name);
            auto stored = file->Entries.find(name);
            if (stored == file->Entries.end()) {
                line(MISSING, thing, "no record stored (the game makes a new one)");
                continue;
            }
            RecordFinding finding = InspectRecord(name, stored->second, _passPhrase);
            switch (finding.What) {
            case RecordFinding::State::Sound:
                line(OK, thing, "deciphers, reads strictly and passes the record checks");
                break;
            case RecordFinding::State::NoRecord: line(MISSING, thing, "stored as null (the game makes a new one)"); break;
            default: {
                std::string text = finding.Problem;
                if (file == &view.Current && backupGood) {
                    auto previous = view.Backup.Entries.find(name);
                    if (previous != view.Backup.Entries.end() && previous->second != stored->second &&
                        InspectRecord(name, previous->second, _passPhrase).What == RecordFinding::State::Sound)
                        text += "; the backup's record is sound and the game falls back to it";
                }
                line(DAMAGED, thing, text);
            }
            }
        }
        for (const auto& [name, value] : file->Entries) {
            bool known = false;
            for (const auto& k : RecordKeys()) known = known || k == name;
            if (!known) line(NOTE, file->Path.string() + " " + Quoted(name), "not a key of the game's records");
        }
    }

    if (damaged.empty()) {
        _out << "The store is sound: nothing is damaged.\n";
        return 0;
    }
    _out << "Damaged (" << damaged.size() << "):\n";
    for (auto& d : damaged) _out << "  " << d << "\n";
    return 1;
}

int SaveTool::Seal(std::istream& in) {
    if (!LoadSettings()) return 1;
    const std::string plain = ReadAll(in);
    try {
        _out << Encryption::Encrypt(plain, _passPhrase) << "\n";
    } catch (const std::exception& e) {
        _err << "tambrell-save seal: the input cannot be sealed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int SaveTool::OpenSealed(std::istream& in) {
    if (!LoadSettings()) return 1;
    const std::string input = ReadAll(in);
    std::string plain;
    try {
        plain = Encryption::Decrypt(Trim(input), _passPhrase);
    } catch (const std::exception& e) {
        _err << "tambrell-save open: the input is not a storage cipher text sealed with this configuration's pass "
                "phrase: "
             << e.what() << "\n";
        return 1;
    }
    _out.write(plain.data(), static_cast<std::streamsize>(plain.size()));
    return _out ? 0 : 1;
}

int SaveTool::Put(const std::string& key, std::istream& in) {
    if (!LoadSettings()) return 1;
    std::string text = ReadAll(in);
    // A device record edited from `show` carries the hidden marker: keep the
    // token that is stored (or none).
    if (key == GetKey<DeviceData>()) {
        // A text that does not parse is left to ReadForStoring, which says why.
        nlohmann::ordered_json j;
        try {
            j = engine::ParseOrderedJsonText(text);
        } catch (const engine::JsonTextError&) {
        }
        if (j.is_object() && j.contains("ServerToken") && j["ServerToken"] == HIDDEN_TOKEN) {
            std::string kept;
            const StoreView view = ReadStoreView(DataDir());
            if (const StoredFile* source = view.Loadable()) {
                auto stored = source->Entries.find(key);
                if (stored != source->Entries.end()) {
                    auto old = nlohmann::json::parse(
                        InspectRecord(key, stored->second, _passPhrase).PrettyJson, nullptr, false);
                    if (old.is_object() && old.contains("ServerToken") && old["ServerToken"].is_string())
                        kept = old["ServerToken"].get<std::string>();
                }
            }
            j["ServerToken"] = kept;
            text = j.dump();
        }
    }
    std::vector<std::string> problems;
    std::optional<std::string> json;
    if (key == GetKey<UserData>()) json = ReadForStoring<UserData>(text, problems);
    else if (key == GetKey<DeviceData>()) json = ReadForStoring<DeviceData>(text, problems);
    else problems.push_back(Quoted(key) + " is not the key of a record of the game");
    if (!json) {
        _err << "tambrell-save put: the " << Quoted(key) << " record is refused and nothing was changed:\n";
        for (auto& p : problems) _err << "  " << p << "\n";
        return 1;
    }

    std::string sealed;
    try {
        sealed = Encryption::Encrypt(*json, _passPhrase);
    } catch (const std::exception& e) {
        _err << "tambrell-save put: the record cannot be sealed: " << e.what() << "\n";
        return 1;
    }

    const std::string dir = DataDir();
    auto lock = engine::DataFolderLock::Acquire(dir);
    if (!lock.Lock) {
        _err << "tambrell-save put: " << lock.Error << "\n";
        return 1;
    }
    engine::SettingsStore store(dir);
    const auto opened = store.Open();
    if (!opened.Message.empty()) _err << "tambrell-save put: " << opened.Message << "\n";
    store.Set(key, std::move(sealed));
    const auto flushed = store.Flush();
    if (!flushed.Ok) {
        _err << "tambrell-save put: " << flushed.Error << "\n";
        return 1;
    }
    _out << "Stored the " << Quoted(key) << " record in " << store.FilePath().string() << "\n";
    return 0;
}

int SaveTool::RestoreReset(const std::optional<std::string>& from) {
    if (!LoadSettings()) return 1;
    const std::string dir = DataDir();
    std::filesystem::path file;
    if (from) {
        file = *from;
    } else {
        // The stamps in the names sort as the times do: the newest is last.
        const std::string prefix = PlayerPrefManager::RESET_BACKUP_PREFIX;
        std::vector<std::filesystem::path> kept;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) == 0 && !name.ends_with(".tmp") && it->is_regular_file()) kept.push_back(it->path());
        }
        if (kept.empty()) {
            _err << "tambrell-save restore-reset: " << dir << " holds no backup of a reset (no file named " << prefix
                 << "...); nothing was changed\n";
            return 1;
        }
        std::sort(kept.begin(), kept.end());
        file = kept.back();
    }
    const StoredFile backup = ReadStoredFile(file);
    if (backup.What != StoredFile::State::Good) {
        _err << "tambrell-save restore-reset: " << file.string() << " cannot be used: "
             << (backup.What == StoredFile::State::Missing ? "there is no such file" : backup.Problem)
             << "; nothing was changed\n";
        return 1;
    }
    const std::string key = GetKey<UserData>();
    auto value = backup.Entries.find(key);
    if (value == backup.Entries.end()) {
        _err << "tambrell-save restore-reset: " << file.string() << " holds no " << Quoted(key)
             << " record; nothing was changed\n";
        return 1;
    }
    const RecordFinding finding = InspectRecord(key, value->second, _passPhrase);
    if (finding.What != RecordFinding::State::Sound) {
        _err << "tambrell-save restore-reset: the " << Quoted(key) << " record in " << file.string()
             << " is not sound (" << (finding.Problem.empty() ? "no record" : finding.Problem)
             << "); nothing was changed\n";
        return 1;
    }

    auto lock = engine::DataFolderLock::Acquire(dir);
    if (!lock.Lock) {
        _err << "tambrell-save restore-reset: " << lock.Error << "\n";
        return 1;
    }
    engine::SettingsStore store(dir);
    const auto opened = store.Open();
    if (!opened.Message.empty()) _err << "tambrell-save restore-reset: " << opened.Message << "\n";
    store.Set(key, value->second);
    const auto flushed = store.Flush();
    if (!flushed.Ok) {
        _err << "tambrell-save restore-reset: " << flushed.Error << "\n";
        return 1;
    }
    _out << "Restored the " << Quoted(key) << " record from " << file.string() << " into " << store.FilePath().string()
         << " (the record it replaced is kept in " << store.BackupPath().string() << ")\n";
    return 0;
}

} // namespace tambrell::savetool
