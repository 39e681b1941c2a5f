#pragma once
// Resetting the player's progress from the options panel: the player record
// becomes a new player's (stage 1, the starting dollars and items), after
// the whole store has been kept as a reset backup that tambrell-save
// restore-reset brings back. Nothing is reset unless that backup is on the
// disk.
//
// The record is reset in place: the panels that hold it keep a live object.
// Kept from the old record: the account id, the tutorial's status (the
// cards are not shown again) and the rating answer; they are not progress.
// The device record (volumes, language, consent, bindings) is not touched.

#include <filesystem>
#include <optional>
#include <string>

namespace tambrell {

struct ProgressResetResult {
    /// The reset backup, when it was written (and so the reset done).
    std::optional<std::filesystem::path> Backup;
    /// Why nothing was reset.
    std::string Error;
    bool Done() const { return Backup.has_value(); }
};

ProgressResetResult ResetProgress();

} // namespace tambrell
