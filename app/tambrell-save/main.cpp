// tambrell-save: looks at, checks and repairs a player's stored records.
#include "app/tambrell-save/SaveTool.h"
#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* DESCRIPTION =
    "tambrell-save: the support tool for a player's stored records.\n"
    "\n"
    "The game keeps two records in the settings file of its data folder: \"User\" (progress,\n"
    "dollars, items) and \"Device\" (volume, language, consent), each as its JSON form sealed\n"
    "with the storage cipher under the pass phrase GAME_SECRET of the configuration. This tool\n"
    "shows them, checks them, seals and opens texts with that cipher, stores a corrected\n"
    "record, and brings back the progress kept by the game's \"reset progress\".\n"
    "\n"
    "show and check only read: they change nothing in the folder, even when it is damaged, and\n"
    "may be run while the game is running (a flush caught half-way then shows as damage: run\n"
    "check again). put and restore-reset write like the game does (under the folder's lock,\n"
    "with a flush that keeps the previous generation as a backup) and refuse while the game\n"
    "runs on that folder.\n"
    "\n"
    "The data folder is --data-dir, else \"dataDir\" of the configuration, else\n"
    "$XDG_DATA_HOME/tambrell (or ~/.local/share/tambrell): the one the game uses.\n"
    "\n"
    "Exit codes: 0 done (check: the store is sound), 1 failed or damage found, 2 bad command line.";

constexpr const char* FOOTER =
    "\nExamples:\n"
    "  tambrell-save check --data-dir ~/.local/share/tambrell\n"
    "  tambrell-save show | python3 -m json.tool\n"
    "  tambrell-save show User > user.json     # edit user.json, then:\n"
    "  tambrell-save put User < user.json\n"
    "  echo -n '{\"a\":1}' | tambrell-save seal | tambrell-save open\n"
    "  tambrell-save restore-reset --data-dir ~/.local/share/tambrell   # undo \"reset progress\"\n";

void AddFolderOptions(CLI::App& command, tambrell::savetool::ToolOptions& options) {
    command.add_option("--data-dir", options.DataDir, "data folder (default: the game's)");
    command.add_option("--config", options.ConfigFiles,
                       "a settings file laid over config/tambrell.json (repeatable), e.g. with another GAME_SECRET")
        ->check(CLI::ExistingFile);
}

void AddConfigOption(CLI::App& command, tambrell::savetool::ToolOptions& options) {
    command.add_option("--config", options.ConfigFiles, "a settings file laid over config/tambrell.json (repeatable)")
        ->check(CLI::ExistingFile);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{DESCRIPTION, "tambrell-save"};
    app.footer(FOOTER);
    app.require_subcommand(1);
    app.set_version_flag("--version", "tambrell-save 0.1.0");

    tambrell::savetool::ToolOptions options;
    std::string showKey;
    std::string putKey;
    std::string restoreFrom;
    const std::vector<std::string> keys = {"User", "Device"};

    auto* show = app.add_subcommand(
        "show", "print the stored records deciphered, as one JSON object by key (only JSON on the output)");
    AddFolderOptions(*show, options);
    show->add_flag("--verbose", options.Verbose, "also name the data folder and the settings file, on the error output");
    auto* showKeyOpt = show->add_option("KEY", showKey, "only this record, as bare JSON (to edit and put back)")
                           ->check(CLI::IsMember(keys));

    auto* check = app.add_subcommand(
        "check", "verify the settings file, its backup and both records in each; exit 1 naming what is damaged");
    AddFolderOptions(*check, options);

    auto* seal = app.add_subcommand("seal", "plain text on stdin to storage cipher text (one line) on stdout");
    AddConfigOption(*seal, options);

    auto* open = app.add_subcommand("open", "storage cipher text on stdin to the plain text on stdout");
    AddConfigOption(*open, options);

    auto* put = app.add_subcommand(
        "put", "store the record JSON on stdin under KEY: every member given, read strictly, passing the record "
               "checks; an invalid record is refused and nothing changes");
    put->add_option("KEY", putKey, "User or Device")->required()->check(CLI::IsMember(keys));
    AddFolderOptions(*put, options);

    auto* restore = app.add_subcommand(
        "restore-reset", "bring back the player record (progress, dollars, items) that the game kept when the "
                         "player chose \"reset progress\": from the newest settings.dat.reset-* file of the data "
                         "folder, or from --from; the record it replaces stays in the store's previous generation");
    AddFolderOptions(*restore, options);
    auto* restoreFromOpt =
        restore->add_option("--from", restoreFrom, "this reset backup instead of the newest")->check(CLI::ExistingFile);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A stray flag before any command ends in "a subcommand is required",
        // which would hide the flag that was wrong.
        if (e.get_exit_code() != 0 && !app.remaining().empty() && app.get_subcommands().empty()) {
            std::cerr << "The following argument was not expected: " << app.remaining().front()
                      << "\nRun with --help for more information.\n";
            return 2;
        }
        int code = app.exit(e);
        return (e.get_exit_code() == 0) ? code : 2;
    }
    // What the store would log (a damaged file found by put's open, a failed
    // flush) the tool reports itself, once, on the error output.
    engine::Log::SetLevel(engine::LogLevel::Off);

    tambrell::savetool::SaveTool tool(options, std::cout, std::cerr);
    if (*show) return tool.Show(*showKeyOpt ? std::optional<std::string>(showKey) : std::nullopt);
    if (*check) return tool.Check();
    if (*seal) return tool.Seal(std::cin);
    if (*open) return tool.OpenSealed(std::cin);
    if (*put) return tool.Put(putKey, std::cin);
    if (*restore) return tool.RestoreReset(*restoreFromOpt ? std::optional<std::string>(restoreFrom) : std::nullopt);
    return 2;
}
