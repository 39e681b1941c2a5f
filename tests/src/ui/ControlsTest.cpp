// The player's bindings: which rebinds the rules take and which they refuse
// (and that a refused one changes nothing), what the key map then makes of
// the keys, and how a stored set that breaks the rules reads.
#include "data/ControlsData.h"
#include "data/ControlsKeyMap.h"
#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "engine/core/Log.h"
#include "ui/NavigationKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tambrell;
using engine::Key;
using Action = ControlsData::Action;
using Kind = ControlsData::Refusal::Kind;

namespace {

struct RebindCase {
    const char* what;
    Action action;
    bool pad;
    Key key;
    /// Empty: taken.
    std::optional<Kind> refused;
    Action by = Action::Confirm;
};

} // namespace

TEST(ControlsTest, RebindsTheRulesTakeAndRefuseAndARefusalChangesNothing) {
    const std::vector<RebindCase> cases = {
        {"a free key", Action::Confirm, false, Key::Space, std::nullopt},
        {"a free pad button", Action::Shot, true, Key::PadX, std::nullopt},
        {"WASD-style aim", Action::AimLeft, false, Key::A, std::nullopt},
        {"confirm and the shot may share", Action::Shot, false, Key::Return, std::nullopt},
        {"back's own Escape", Action::Back, false, Key::Escape, std::nullopt},
        {"Escape is back's alone", Action::Confirm, false, Key::Escape, Kind::Reserved},
        {"taken by confirm", Action::Back, false, Key::Return, Kind::Taken, Action::Confirm},
        {"taken by the other aim", Action::AimLeft, false, Key::Right, Kind::Taken, Action::AimRight},
        {"taken by back on the pad", Action::Shot, true, Key::PadBack, Kind::Taken, Action::Back},
        {"the arrows move the menus", Action::Confirm, false, Key::Left, Kind::Reserved},
        {"up is never bound", Action::AimLeft, false, Key::Up, Kind::Reserved},
        {"the d-pad moves the menus", Action::Back, true, Key::PadDown, Kind::Reserved},
        {"fullscreen's F11", Action::Shot, false, Key::F11, Kind::Reserved},
        {"Tab steps links", Action::Shot, false, Key::Tab, Kind::Reserved},
        {"a pad button in a key slot", Action::Confirm, false, Key::PadX, Kind::WrongDevice},
        {"a key in a pad slot", Action::Confirm, true, Key::Space, Kind::WrongDevice},
        {"a key no device sends", Action::Confirm, false, Key::Action1, Kind::WrongDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ControlsData controls;
        auto refused = controls.Rebind(c.action, c.pad, c.key);
        ASSERT_EQ(refused.has_value(), c.refused.has_value());
        if (refused) {
            EXPECT_EQ(refused->What, *c.refused);
            if (refused->What == Kind::Taken) {
                EXPECT_EQ(refused->By, c.by);
            }
            EXPECT_EQ(controls, ControlsData{});
        } else {
            EXPECT_EQ(controls.Get(c.action, c.pad), c.key);
        }
    }
}

TEST(ControlsTest, ARebindTakesEffectInTheKeysTheGameReadsAndResetBringsTheDefaultsBack) {
    struct Press {
        Key pressed;
        std::vector<Key> reads;   ///< logical keys down
        std::vector<Key> silent;  ///< logical keys not down
    };
    auto check = [](const ControlsData& controls, const std::vector<Press>& presses) {
        for (const auto& p : presses) {
            SCOPED_TRACE(std::string(engine::KeyName(p.pressed)));
            engine::Input in;
            in.SetKeyMap(KeyMapFor(controls));
            in.KeyDown(p.pressed);
            in.BeginFrame();
            for (Key k : p.reads) EXPECT_TRUE(in.GetKeyDown(k)) << engine::KeyName(k);
            for (Key k : p.silent) EXPECT_FALSE(in.GetKeyDown(k)) << engine::KeyName(k);
        }
    };
    const Key shot = NavigationKeys::SHOT, aimLeft = NavigationKeys::AIM_LEFT;
    ControlsData controls;
    // The defaults: confirm shoots on the table, the arrows and d-pad aim and move the menus.
    check(controls, {{Key::Return, {Key::Return, shot}, {}},
                     {Key::PadConfirm, {Key::PadConfirm, shot}, {}},
                     {Key::Left, {Key::Left, aimLeft}, {}},
                     {Key::PadLeft, {Key::Left, aimLeft}, {}},
                     {Key::Escape, {Key::Escape}, {shot}}});

    ASSERT_FALSE(controls.Rebind(Action::Confirm, false, Key::Space));
    ASSERT_FALSE(controls.Rebind(Action::Shot, false, Key::S));
    ASSERT_FALSE(controls.Rebind(Action::AimLeft, false, Key::A));
    ASSERT_FALSE(controls.Rebind(Action::Back, true, Key::PadY));
    check(controls, {{Key::Space, {Key::Return}, {shot}},
                     {Key::Return, {}, {Key::Return, shot}}, // bound away: does nothing now
                     {Key::S, {shot}, {Key::Return}},
                     {Key::A, {aimLeft}, {Key::Left}},
                     {Key::Left, {Key::Left}, {aimLeft}},    // still moves the menus, no longer aims
                     {Key::PadY, {Key::PadBack}, {}},
                     {Key::PadBack, {}, {Key::PadBack}}});

    controls.Reset();
    EXPECT_EQ(controls, ControlsData{});
    check(controls, {{Key::Return, {Key::Return, shot}, {}}, {Key::Space, {}, {Key::Return}}});
}

TEST(ControlsTest, StoredBindingsThatBreakTheRulesReadAsTheDefaultsWithAWarning) {
    std::vector<std::string> warnings;
    int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    struct Case {
        const char* what;
        const char* controls; ///< the stored "Controls" member
        ControlsData expected;
        bool warned;
    };
    ControlsData spaceConfirm;
    spaceConfirm.ConfirmKey = "Space";
    ControlsData padY;
    padY.BackPad = "PadY";
    const std::vector<Case> cases = {
        {"a good binding is kept", R"({"ConfirmKey":"Space"})", spaceConfirm, false},
        {"a name that is no key", R"({"ConfirmKey":"Hyperspace","BackPad":"PadY"})", padY, true},
        {"a pad button in a key slot", R"({"ShotKey":"PadX"})", ControlsData{}, true},
        {"a kept key", R"({"BackKey":"F11"})", ControlsData{}, true},
        {"two actions on one key", R"({"ConfirmKey":"Space","BackKey":"Space"})", ControlsData{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        auto device = ReadStrict<DeviceData>(std::string(R"({"BGM":0.5,"Controls":)") + c.controls + "}");
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(device->Controls.Normalize(), c.warned);
        EXPECT_EQ(device->Controls, c.expected);
        EXPECT_EQ(!warnings.empty(), c.warned);
        if (c.warned && !warnings.empty()) {
            EXPECT_NE(warnings.front().find("controls:"), std::string::npos) << warnings.front();
        }
    }
    engine::Log::RemoveListener(listener);
}
