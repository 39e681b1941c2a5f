#pragma once
// The options panel's controls page: one row per action (confirm, back, the
// aim both ways, the shot) showing its key and pad button, and a reset to
// the defaults.
//
// Pressing a row starts a capture: the next key or pad button pressed is
// bound to that action (a key to its key, a pad button to its pad button);
// Escape cancels. While a capture runs no key does anything else (the input
// reads no logical keys), so the key pressed for it never also moves the
// focus or leaves the page. A binding the rules refuse (ControlsData) changes
// nothing and says why on the page; every capture ends with a line saying
// what happened. A binding takes effect at once and is stored (flushed) with
// the device record.

#include "data/ControlsData.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tambrell {

class TranslatedText;

class ControlsSetting : public engine::Component {
public:
    struct Row {
        ControlsData::Action Action = ControlsData::Action::Confirm;
        /// "key / pad button".
        engine::Ref<TranslatedText> Value;
    };

    // Set in the scene.
    std::vector<Row> Rows;
    /// The line under the rows: the capture's prompt and its outcome.
    engine::Ref<TranslatedText> Message;

    void Show();
    void Close();
    void StartCapture(ControlsData::Action action);
    void ResetDefaults();

    bool IsCapturing() const { return _capturing.has_value(); }
    /// The message's localization key now ("" when none shows).
    std::string MessageKey() const;

    /// How a key reads on the page ("Return", "Pad A", "D-pad left").
    static std::string KeyLabel(engine::Key key);

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    void EndCapture();
    void Bound(ControlsData::Action action);
    void Say(const std::string& key, ControlsData::Action action, engine::Key pressed,
             std::optional<ControlsData::Action> other = std::nullopt);
    void RefreshRows();

    std::optional<ControlsData::Action> _capturing;
    /// The frame the capture started: the key that pressed the row is still
    /// down in it.
    std::uint64_t _captureFrame = 0;
};

} // namespace tambrell
