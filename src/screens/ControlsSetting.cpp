/*
 * Runs the key-binding page: a capture started from a row waits frame by frame for one physical
 * key, offers it to the device record's controls, and then either applies and stores the binding
 * or says why it was refused. The capture lives in two places, _capturing here and the capturing
 * flag in the input; StartCapture sets both and EndCapture clears both, so each way out of a
 * capture goes through EndCapture. Row texts are rebuilt from the record by RefreshRows, so they
 * show what is bound and not what was pressed.
 */
#include "screens/ControlsSetting.h"

#include "core/Manager.h"
#include "data/ControlsKeyMap.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "ui/TranslatedText.h"

namespace tambrell {
namespace {

using engine::Key;

DeviceData* Device() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->Device() : nullptr; }

// Falls back to the key itself when the table is not there or lacks the entry. KeyLabel relies on
// this to tell a missing name from a translated one.
std::string Translated(const std::string& key) {
    auto* data = DataSelf::GetInstance();
    auto* table = data ? data->Localization() : nullptr;
    return table && table->Table.Has(key) ? table->Table.Get(key) : key;
}

std::string ActionText(ControlsData::Action action) { return Translated("Controls/" + std::string(ActionName(action))); }

// Without a manager or its preferences nothing is written, and a new binding then holds only in
// the record in memory.
void StoreDevice() {
    auto* manager = Manager::Existing();
    if (manager && manager->PlayerPref) manager->PlayerPref->SaveTable<DeviceData>(true);
}

} // namespace

std::string ControlsSetting::KeyLabel(Key key) {
    if (key == Key::None) return "-";
    // The localization names each key ("Key/Return"); a key it does not
    // name, or a table not loaded yet, reads by the labels below.
    const std::string name(engine::KeyName(key));
    const std::string translated = Translated("Key/" + name);
    // An unchanged result means no entry was found, and the built-in labels below take over: PadX
    // without an entry reads "Pad X".
    if (translated != "Key/" + name) return translated;
    switch (key) {
    case Key::PadConfirm: return "Pad A";
    case Key::PadBack: return "Pad B";
    case Key::PadX: return "Pad X";
    case Key::PadY: return "Pad Y";
    case Key::PadLeftShoulder: return "Pad LB";
    case Key::PadRightShoulder: return "Pad RB";
    case Key::PadStart: return "Pad Start";
    case Key::PadSelect: return "Pad Back";
    case Key::PadLeft: return "D-pad left";
    case Key::PadRight: return "D-pad right";
    case Key::PadUp: return "D-pad up";
    case Key::PadDown: return "D-pad down";
    default: return name;
    }
}

void ControlsSetting::Show() {
    Owner().SetActive(true);
    RefreshRows();
    if (Message) Message->SetKey("Controls/Hint");
}

void ControlsSetting::Close() {
    // Ended while the page is still up; a second EndCapture from OnDisable finds no capture and
    // returns at once.
    EndCapture();
    Owner().SetActive(false);
}

std::string ControlsSetting::MessageKey() const { return Message ? Message->Key : ""; }

void ControlsSetting::RefreshRows() {
    auto* device = Device();
    if (!device) return;
    for (auto& row : Rows) {
        if (!row.Value) continue;
        row.Value->Values["{key}"] = KeyLabel(device->Controls.Get(row.Action, false));
        row.Value->Values["{pad}"] = KeyLabel(device->Controls.Get(row.Action, true));
        row.Value->SetKey("Controls/Binding");
    }
}

void ControlsSetting::Say(const std::string& key, ControlsData::Action action, Key pressed,
                          std::optional<ControlsData::Action> other) {
    // The placeholder values are filled in before the key is set, so the text the key selects has
    // them ready.
    if (!Message) return;
    Message->Values["{action}"] = ActionText(action);
    Message->Values["{key}"] = KeyLabel(pressed);
    Message->Values["{other}"] = other ? ActionText(*other) : "";
    Message->SetKey(key);
}

void ControlsSetting::StartCapture(ControlsData::Action action) {
    // Without a record there is nothing to bind to, so no capture starts and the keys keep
    // working.
    if (!Device()) return;
    // Another row pressed with the pointer while one waits: the capture
    // moves to it, and the first row shows its binding again.
    EndCapture();
    // Set only after EndCapture above, which would clear it and would also put the waiting row's
    // text back to its binding.
    _capturing = action;
    _captureFrame = GetEngine().GetTime().FrameCount();
    GetEngine().GetInput().SetCapturing(true);
    // The row waiting for its key says so, beside the line below.
    for (auto& row : Rows)
        if (row.Action == action && row.Value) row.Value->SetKey("Controls/Waiting");
    Say("Controls/Press", action, Key::None);
}

void ControlsSetting::EndCapture() {
    if (!_capturing) return;
    _capturing.reset();
    GetEngine().GetInput().SetCapturing(false);
    RefreshRows();
}

void ControlsSetting::ResetDefaults() {
    // Pressed with the pointer while a row waits for its key.
    EndCapture();
    auto* device = Device();
    if (!device) return;
    device->Controls.Reset();
    ApplyControls(device->Controls);
    StoreDevice();
    RefreshRows();
    if (Message) Message->SetKey("Controls/ResetDone");
}

void ControlsSetting::OnUpdate() {
    if (!_capturing) return;
    auto& input = GetEngine().GetInput();
    // A capture started in frame 100 reads its first key in frame 101; otherwise the press that
    // chose the row would be bound at once.
    if (GetEngine().GetTime().FrameCount() <= _captureFrame) return;
    Key pressed = input.FirstPhysicalKeyDown();
    if (pressed == Key::None) return;
    // Copied out first, because EndCapture empties _capturing and the messages below still need
    // the action.
    auto action = *_capturing;
    EndCapture();
    // Escape is caught before Rebind, so a capture can never bind it.
    if (pressed == Key::Escape) {
        Say("Controls/Cancelled", action, pressed);
        return;
    }
    auto* device = Device();
    if (!device) return;
    // The kind of key pressed picks the slot: a pad button replaces the action's pad button and
    // leaves its keyboard key alone, and the other way round.
    const bool pad = engine::IsPadKey(pressed);
    if (auto refused = device->Controls.Rebind(action, pad, pressed)) {
        engine::Log::Info("controls: {} refused for {}", engine::KeyName(pressed), ActionName(action));
        if (refused->What == ControlsData::Refusal::Kind::Taken) Say("Controls/Taken", action, pressed, refused->By);
        else Say("Controls/Reserved", action, pressed);
        return;
    }
    engine::Log::Info("controls: {} {} is now {}", ActionName(action), pad ? "pad button" : "key",
                      engine::KeyName(pressed));
    ApplyControls(device->Controls);
    StoreDevice();
    // EndCapture already refreshed the rows, but with the old binding; this second pass shows the
    // new one.
    RefreshRows();
    Say("Controls/Bound", action, pressed);
}

void ControlsSetting::OnDisable() {
    // The panel hid mid-capture (the window closed, the page was left by
    // the pointer): the keys must work again.
    EndCapture();
}

} // namespace tambrell
