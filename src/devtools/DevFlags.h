#pragma once
// Development aids behind command-line flags: show one of the shared popups
// over the game scene (for screenshots of each), force the language, and play
// from a chosen stage.

#include <string>
#include <string_view>

namespace tambrell {

class PopupBase;

struct DevFlags {
    DevFlags() = delete;

    /// The shared popups by asset key or short name ("PopupInfo",
    /// "info", "Consent", ...); empty when none matches.
    static std::string PopupKey(std::string_view kind);
    /// Opens that popup: with its default texts, or sample texts of a real use
    /// where the defaults are empty (info, question, reward, conflict); null
    /// while the popups are not loaded.
    static PopupBase* ShowPopup(const std::string& key);
    /// Opens it again above a popup that opened over it since.
    static void KeepOnTop(PopupBase* popup);
    /// "en"/"English", "id"/"Indonesian" (any case) -> the language's name;
    /// empty when unknown.
    static std::string LanguageName(std::string_view code);
    /// Switches the current language; false while the translations are not loaded.
    static bool ApplyLanguage(const std::string& name);
    /// The stage a run plays from (0: the player's own). Set by the run
    /// before its first frame; it lasts for that run only.
    static void SetStartStage(int stage);
    static int StartStage();
    /// Called by the sign-in as soon as the player record is loaded or
    /// created, before the first stage is set up: writes the start stage
    /// into the record's CurrentStage and stores it. Does nothing when no
    /// start stage is set or no record is held.
    static void ApplyStartStage();
    /// Whether the game scene carries the developer panels (`--dev`). Set by
    /// the run before its first frame; without it no trace of them is built.
    static void SetDevPanels(bool on);
    static bool DevPanels();
};

} // namespace tambrell
