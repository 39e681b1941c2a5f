#pragma once
// The commands of tambrell-save, the support tool for a player's stored
// records. Each command writes its result to `out` and its complaints to
// `err` and returns the process exit code: 0 when it did what was asked,
// 1 when it could not or found damage. (Bad command lines, exit 2, are
// main's business.)
//
// show and check only read: they never take the folder's lock, never open
// the store, never move or remove a file. put and restore-reset are the
// commands that write, and they write the way the game does: under the
// folder's lock, through the stored settings, with a flush.
//
// The pass phrase comes from the configuration and is never printed.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tambrell::savetool {

struct ToolOptions {
    /// --data-dir; empty: the configuration's "dataDir", else the game's default.
    std::string DataDir;
    /// --config files laid over config/tambrell.json, in order.
    std::vector<std::string> ConfigFiles;
    /// show: also name the data folder and the settings file (on the error
    /// output, so the JSON on the output stays pure).
    bool Verbose = false;
};

class SaveTool {
public:
    SaveTool(ToolOptions options, std::ostream& out, std::ostream& err);

    /// Both records deciphered, as one JSON object by key (a record that is
    /// not stored or cannot be read is left out and named on `err`). With a
    /// key, only that record's JSON (to edit and hand back to Put).
    int Show(const std::optional<std::string>& key);
    /// Verifies the settings file, its backup and the records in both.
    int Check();
    /// Plain text on `in` to storage cipher text (one line) on `out`.
    int Seal(std::istream& in);
    /// Storage cipher text on `in` (surrounding white space ignored) to the
    /// plain text on `out`, with nothing added.
    int OpenSealed(std::istream& in);
    /// Stores the record JSON on `in` under `key` after a strict read and the
    /// record checks; an invalid record changes nothing.
    int Put(const std::string& key, std::istream& in);
    /// Brings back the player record kept by the game's "reset progress":
    /// from `from`, or else the newest reset backup of the data folder. The
    /// kept record must be sound; the record it replaces stays in the store's
    /// previous generation, and the backup file stays as it is.
    int RestoreReset(const std::optional<std::string>& from);

private:
    /// Lays the configuration files; false (with a message) when one is bad.
    bool LoadSettings();
    std::string DataDir() const;

    ToolOptions _options;
    std::ostream& _out;
    std::ostream& _err;
    std::string _passPhrase;
    std::string _configDataDir;
};

} // namespace tambrell::savetool
