// The options panel: the main page (two volume sliders, sign-in, language,
// fullscreen, reset progress and the ways to the other pages), the credits,
// the privacy policy in a scroll view, the data setting (the consent switch
// and the deletion of the player's data) and the controls (a row per
// action, a reset to the defaults). Every control has a selector; each page
// brings its own first focus.
#include "content/OptionsPanel.h"

#include "content/Focus.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "core/Const.h"
#include "core/LinkOpener.h"
#include "data/DataSelf.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiBuilder.h"
#include "gameplay/InterfaceMotion.h"
#include "screens/ConsentSetting.h"
#include "screens/ControlsSetting.h"
#include "screens/GameScreen.h"
#include "screens/LinkFocus.h"
#include "screens/OpenHyperlinks.h"
#include "screens/OptionUI.h"
#include "screens/PolicyUI.h"
#include "ui/ButtonBase.h"
#include "ui/MenuSelector.h"
#include "ui/TranslatedText.h"

#include <functional>
#include <tuple>

namespace tambrell::content {
namespace {

using engine::Color;
using engine::Vec2;
using engine::ui::UiBuilder;

constexpr Vec2 ROW{820, 100};
/// The main page's rows, top to bottom.
constexpr float FIRST_ROW = 0.80f;
constexpr float ROW_STEP = 0.058f;

float RowY(int row) { return FIRST_ROW - ROW_STEP * static_cast<float>(row); }

TranslatedText& Translate(UiBuilder& label, const std::string& key) {
    auto& t = label.Object().AddComponent<TranslatedText>();
    t.Key = key;
    return t;
}

UiBuilder& Font(UiBuilder& b, float lineHeight, Color c, bool fit = true) {
    b.LineHeight(lineHeight).Color(c);
    b.GetLabel()->font = DisplayFont();
    b.GetLabel()->bestFit = fit;
    b.GetLabel()->wrap = !fit;
    return b;
}

UiBuilder Heading(UiBuilder page, const std::string& key) {
    auto heading = page.Text("Title", "");
    heading.Anchors({0.08f, 0.87f}, {0.92f, 0.95f});
    Font(heading, 0.05f, palette::Gold);
    Translate(heading, key);
    return heading;
}

/// A pill button with a translated caption, a click sound and a selector.
/// `value`, when given, gets a second label at the right for the setting's value.
MenuSelector& Pill(UiBuilder parent, const std::string& name, const std::string& key, Vec2 anchor, Vec2 size,
                   Color colour, Color ink, std::function<void()> onClick, TranslatedText** value = nullptr) {
    auto button = parent.Button(name, "");
    engine::Ref<ButtonBase> sound(&button.Object().AddComponent<ButtonBase>());
    button.GetButton()->OnClick.AddListener([sound, onClick = std::move(onClick)] {
        if (auto* s = sound.Get()) s->PlayButtonClick();
        onClick();
    });
    button.Fixed(anchor, size).Color(colour).Rounded(0.5f);
    UiBuilder caption(*button.Object().Find("Text"));
    caption.Anchors({0.08f, 0.16f}, {value ? 0.6f : 0.92f, 0.84f});
    Font(caption, 0.03f, ink);
    Translate(caption, key);
    if (value) {
        auto v = button.Text("Value", "");
        v.Anchors({0.6f, 0.16f}, {0.92f, 0.84f});
        Font(v, 0.03f, palette::Gold);
        *value = &Translate(v, "");
    }
    return AddFocus(button.Object(), button.GetButton());
}

/// For keys: a selector on a text with links (its ring round `ringOn`, the
/// text itself by default) that steps through the links and opens the
/// focused one on confirm. Its button takes no pointer (a click goes to the
/// link under it).
MenuSelector& AddLinkFocus(UiBuilder text, engine::SceneObject* ringOn = nullptr, engine::ScrollView* scroll = nullptr) {
    auto keyButton = text.Node("KeyButton");
    auto& press = keyButton.Object().AddComponent<engine::Button>();
    auto& focus = AddFocus(ringOn ? *ringOn : text.Object(), &press, 0.05f);
    auto& links = text.Object().AddComponent<LinkFocus>();
    links.Text = engine::Ref(text.GetLabel());
    links.Focus = engine::Ref(&focus);
    links.ScrollView = engine::Ref(scroll);
    engine::Ref<LinkFocus> ref(&links);
    press.OnClick.AddListener([ref] {
        if (ref) ref->OpenFocused();
    });
    return focus;
}

/// A volume row: its caption and a slider. The row's own button is for keys
/// only (confirm mutes); the pointer works the slider.
struct SliderRow {
    engine::Slider* Bar;
    MenuSelector* Focus;
};

SliderRow VolumeRow(UiBuilder page, const std::string& name, const std::string& key, float y,
                    std::function<void()> onConfirm) {
    auto row = page.Button(name, "", std::move(onConfirm));
    row.Fixed({0.5f, y}, ROW).Color(palette::Deep).Rounded(0.5f);
    row.GetImage()->RaycastTarget = false;
    UiBuilder caption(*row.Object().Find("Text"));
    caption.Anchors({0.07f, 0.16f}, {0.36f, 0.84f});
    Font(caption, 0.03f, palette::Cream);
    Translate(caption, key);
    auto track = row.Panel("Slider").Anchors({0.4f, 0.36f}, {0.93f, 0.64f}).Color(palette::Night).Rounded(0.5f);
    track.GetImage()->RaycastTarget = true;
    auto fill = track.Panel("Fill").Color(palette::Sky).Rounded(0.5f);
    fill.GetImage()->RaycastTarget = false;
    auto handle = track.Node("Handle").Anchors({0, -0.7f}, {0, 1.7f}).Size({44, 0});
    auto knob = handle.Panel("Knob").Color(palette::Gold).Ellipse();
    knob.GetImage()->RaycastTarget = false;
    auto& slider = track.Object().AddComponent<engine::Slider>();
    slider.FillImage = engine::Ref(fill.GetImage());
    slider.Handle = engine::Ref(&handle.Rect());
    return {&slider, &AddFocus(row.Object(), row.GetButton())};
}

void BuildMain(UiBuilder root, OptionUI& options, GameScreen& screen) {
    engine::Ref<OptionUI> self(&options);
    engine::Ref<GameScreen> game(&screen);
    auto page = root.Node("MainContent");
    Heading(page, "Options/Title");
    auto call = [self](void (OptionUI::*method)()) {
        return [self, method] {
            if (auto* o = self.Get()) (o->*method)();
        };
    };

    auto music = VolumeRow(page, "VolumeBar", "Options/Volume", RowY(0), [self] {
        if (self) self->ToggleMute(Enum::AudioSource::BGM);
    });
    music.Bar->OnValueChanged.AddListener([self](float) {
        if (self) self->SetVolume();
    });
    music.Bar->OnRelease.AddListener(call(&OptionUI::SaveVolume));
    auto effects = VolumeRow(page, "EffectsBar", "Options/Effects", RowY(1), [self] {
        if (self) self->ToggleMute(Enum::AudioSource::SFX);
    });
    effects.Bar->OnValueChanged.AddListener([self](float) {
        if (self) self->SetEffectsVolume();
    });
    effects.Bar->OnRelease.AddListener(call(&OptionUI::SaveVolume));
    options.VolumeBar = engine::Ref(music.Bar);
    options.EffectsBar = engine::Ref(effects.Bar);
    options.VolumeFocus = engine::Ref(music.Focus);
    options.EffectsFocus = engine::Ref(effects.Focus);

    // The sign-in button and, in its place once signed in, the indicator.
    auto& login = Pill(page, "LoginButton", "Options/Login", {0.5f, RowY(2)}, ROW, palette::Felt, palette::Cream,
                       call(&OptionUI::CheckLogin));
    auto active = page.Panel("ActiveLogin").Fixed({0.5f, RowY(2)}, ROW).Color(palette::Night).Rounded(0.5f);
    active.GetImage()->RaycastTarget = false;
    auto activeText = active.Text("Text", "");
    activeText.Anchors({0.08f, 0.16f}, {0.92f, 0.84f});
    Font(activeText, 0.03f, palette::Sky);
    Translate(activeText, "Options/SignedIn");
    active.Object().SetActive(false);

    // The value names the current language in its own table.
    TranslatedText* languageValue = nullptr;
    auto& language = Pill(page, "LanguageButton", "Options/Language", {0.5f, RowY(3)}, ROW, palette::Deep,
                          palette::Cream, call(&OptionUI::NextLanguage), &languageValue);
    languageValue->Key = "Options/LanguageName";
    TranslatedText* fullscreenValue = nullptr;
    auto& fullscreen = Pill(page, "FullscreenButton", "Options/Fullscreen", {0.5f, RowY(4)}, ROW, palette::Deep,
                            palette::Cream, call(&OptionUI::ToggleFullscreen), &fullscreenValue);
    options.FullscreenValue = engine::Ref(fullscreenValue);
    auto& controls = Pill(page, "ControlsButton", "Options/Controls", {0.5f, RowY(5)}, ROW, palette::Deep,
                          palette::Cream, [self] { if (self) self->SetActiveControls(true); });

    auto& credits = Pill(page, "CreditsButton", "Options/Credits", {0.5f, RowY(6)}, ROW, palette::Deep,
                         palette::Cream, [self] { if (self) self->SetActiveCredit(true); });
    auto& policy = Pill(page, "PolicyButton", "Options/Privacy", {0.5f, RowY(7)}, ROW, palette::Deep, palette::Cream,
                        [self] { if (self) self->SetActivePolicy(true); });
    auto& data = Pill(page, "DataSetting", "Options/DataSetting", {0.5f, RowY(8)}, ROW, palette::Deep,
                      palette::Cream, [self] { if (self) self->SetActiveConsent(true); });
    auto& website = Pill(page, "WebsiteButton", "Options/Website", {0.5f, RowY(9)}, ROW, palette::Deep,
                         palette::Cream, [] { LinkOpener::Open(Const::STUDIO_WEBSITE); });
    // Red, as the delete button: it takes the progress away (after two questions).
    auto& reset = Pill(page, "ResetProgress", "Options/ResetProgress", {0.5f, RowY(10)}, ROW, palette::Ball,
                       palette::Cream, call(&OptionUI::ResetProgress));
    auto& back = Pill(page, "BackButton", "Options/Back", {0.5f, 0.1f}, {420, 120}, palette::Cream, palette::Night,
                      [game] { if (game) game->SetActiveOption(false); });

    options.LoginButton = engine::Ref(&login.Owner());
    options.ActiveLogin = engine::Ref(&active.Object());
    options.DataSetting = engine::Ref(&data.Owner());
    options.WebsiteButton = engine::Ref(&website.Owner());
    options.BackButton = engine::Ref(back.GetClickButton());
    options.MainContent = engine::Ref(&page.Object());
    std::vector<MenuSelector*> order{music.Focus, effects.Focus, &login,   &language, &fullscreen, &controls,
                                     &credits,    &policy,       &data,    &website,  &reset,      &back};
    for (auto* s : order) options.MainFocusOrder.push_back(engine::Ref(s));
    LinkColumn(order);
    AddDefaultFocus(page.Object(), *music.Focus, order);
}

void BuildCredits(UiBuilder root, OptionUI& options) {
    engine::Ref<OptionUI> self(&options);
    auto page = root.Node("CreditContent");
    Heading(page, "Options/Credits");
    auto body = page.Text("CreditsText", "");
    body.Anchors({0.1f, 0.25f}, {0.9f, 0.84f});
    Font(body, 0.024f, palette::Cream, false);
    body.GetLabel()->RaycastTarget = true;
    Translate(body, "Options/CreditsText");
    auto& links = body.Object().AddComponent<OpenHyperlinks>();
    links.Text = engine::Ref(body.GetLabel());
    auto& textFocus = AddLinkFocus(body);
    auto& back = Pill(page, "BackCredit", "Options/Back", {0.5f, 0.1f}, {420, 120}, palette::Cream, palette::Night,
                      [self] { if (self) self->SetActiveCredit(false); });
    LinkColumn({&textFocus, &back});
    AddDefaultFocus(page.Object(), back, {&textFocus, &back});
    options.BackCredit = engine::Ref(back.GetClickButton());
    options.CreditContent = engine::Ref(&page.Object());
    page.Object().SetActive(false);
}

void BuildPolicy(UiBuilder root, OptionUI& options) {
    engine::Ref<OptionUI> self(&options);
    auto page = root.Node("PolicyContent");
    Heading(page, "Options/Privacy");
    auto mark = page.Text("OfflineMark", "");
    mark.Anchors({0.08f, 0.83f}, {0.92f, 0.87f});
    Font(mark, 0.022f, palette::Gold);
    Translate(mark, "Options/OfflinePolicy");
    auto view = page.Panel("ScrollView").Anchors({0.07f, 0.19f}, {0.93f, 0.82f}).Color(palette::Deep).Rounded(0.04f);
    view.Raycast(true);
    auto& scroll = view.Object().AddComponent<engine::ScrollView>();
    auto content = view.Node("Content");
    content.Rect().AnchorMin = {0, 1};
    content.Rect().AnchorMax = {1, 1};
    content.Rect().Pivot = {0.5f, 1};
    content.Rect().SizeDelta = {0, 800};
    auto text = content.Text("Text", "");
    text.Anchors({0.04f, 0}, {0.96f, 1});
    Font(text, 0.022f, palette::Cream, false);
    text.GetLabel()->RaycastTarget = true;
    auto& sized = text.Object().AddComponent<DynamicTextSize>();
    sized.Text = engine::Ref(text.GetLabel());
    sized.Rect = engine::Ref(&content.Rect());
    auto& links = text.Object().AddComponent<OpenHyperlinks>();
    links.Text = engine::Ref(text.GetLabel());
    scroll.Content = engine::Ref(&content.Rect());
    // The ring goes round the view, on a frame of the page's: the view clips
    // whatever lies below it, a ring included.
    auto frame = page.Node("TextFrame").Anchors({0.07f, 0.19f}, {0.93f, 0.82f});
    auto& textFocus = AddLinkFocus(text, &frame.Object(), &scroll);
    // A ring's thickness is a share of its shorter side: thin on this tall one,
    // and no growing (it would cover the text's edges).
    textFocus.SelectObject->GetComponent<engine::Image>()->Outline = 0.012f;
    textFocus.UseScaleAnimation = false;

    auto& policy = page.Object().AddComponent<PolicyUI>();
    policy.OptionUI = engine::Ref(&options);
    policy.ScrollView = engine::Ref(&scroll);
    policy.Text = engine::Ref(&sized);
    policy.OfflineMark = engine::Ref(&mark.Object());
    auto& back = Pill(page, "BackPolicy", "Options/Back", {0.5f, 0.1f}, {420, 120}, palette::Cream, palette::Night,
                      [self] { if (self) self->SetActivePolicy(false); });
    LinkColumn({&textFocus, &back});
    AddDefaultFocus(page.Object(), back, {&textFocus, &back});
    text.Object().GetComponent<LinkFocus>()->Others.push_back(engine::Ref(&back));
    options.PolicyUI = engine::Ref(&policy);
    options.BackPolicy = engine::Ref(back.GetClickButton());
    options.PolicyContent = engine::Ref(&page.Object());
    page.Object().SetActive(false);
}

void BuildDataSetting(UiBuilder root, OptionUI& options) {
    engine::Ref<OptionUI> self(&options);
    auto page = root.Node("DataContent");
    Heading(page, "Options/DataSetting");
    auto& consent = page.Object().AddComponent<ConsentSetting>();
    engine::Ref<ConsentSetting> setting(&consent);

    // One switch: its two faces show the answer, a press moves it.
    auto note = page.Text("ConsentNote", "");
    note.Anchors({0.1f, 0.66f}, {0.9f, 0.8f});
    Font(note, 0.022f, palette::Sky, false);
    Translate(note, "Options/ConsentNote");
    auto& switchFocus = Pill(page, "ConsentSwitch", "Options/Consent", {0.5f, 0.6f}, ROW, palette::Deep,
                             palette::Cream, [setting] {
                                 if (!setting) return;
                                 bool on = setting->OnButton && setting->OnButton->ActiveSelf();
                                 setting->ChangeConsent(!on);
                             });
    UiBuilder sw(switchFocus.Owner());
    for (auto [name, key, colour] : {std::tuple{"OnButton", "Options/On", palette::Felt},
                                     std::tuple{"OffButton", "Options/Off", palette::Spent}}) {
        auto face = sw.Panel(name).Anchors({0.66f, 0.18f}, {0.92f, 0.82f}).Color(colour).Rounded(0.5f);
        face.GetImage()->RaycastTarget = false;
        auto label = face.Text("Text", "");
        label.Anchors({0.1f, 0.1f}, {0.9f, 0.9f});
        Font(label, 0.026f, palette::Cream);
        Translate(label, key);
        (std::string(name) == "OnButton" ? consent.OnButton : consent.OffButton) = engine::Ref(&face.Object());
    }
    UiBuilder(*switchFocus.Owner().Find("Text")).Anchors({0.08f, 0.16f}, {0.62f, 0.84f});

    auto& remove = Pill(page, "DeleteAllButton", "Options/DeleteData", {0.5f, 0.45f}, ROW, palette::Ball,
                        palette::Cream, [setting] { if (setting) setting->DeleteData(); });
    auto& back = Pill(page, "BackDataSetting", "Options/Back", {0.5f, 0.1f}, {420, 120}, palette::Cream,
                      palette::Night, [self] { if (self) self->SetActiveConsent(false); });
    consent.DeleteAllButton = engine::Ref(&remove.Owner());
    consent.BackButton = engine::Ref(&back.Owner());
    LinkColumn({&switchFocus, &remove, &back});
    AddDefaultFocus(page.Object(), switchFocus, {&switchFocus, &remove, &back});
    options.ConsentSetting = engine::Ref(&consent);
    options.BackDataSetting = engine::Ref(back.GetClickButton());
    page.Object().SetActive(false);
}

void BuildControls(UiBuilder root, OptionUI& options) {
    engine::Ref<OptionUI> self(&options);
    auto page = root.Node("ControlsContent");
    Heading(page, "Options/Controls");
    auto& setting = page.Object().AddComponent<ControlsSetting>();
    engine::Ref<ControlsSetting> ref(&setting);
    std::vector<MenuSelector*> order;
    float y = 0.78f;
    for (auto action : ControlsData::ACTIONS) {
        TranslatedText* value = nullptr;
        auto& row = Pill(page, std::string(ActionName(action)) + "Row", "Controls/" + std::string(ActionName(action)),
                         {0.5f, y}, ROW, palette::Deep, palette::Cream, [ref, action] {
                             if (ref) ref->StartCapture(action);
                         }, &value);
        // The value holds two names: the caption gets less room.
        UiBuilder(*row.Owner().Find("Text")).Anchors({0.06f, 0.16f}, {0.4f, 0.84f});
        UiBuilder(*row.Owner().Find("Value")).Anchors({0.42f, 0.16f}, {0.94f, 0.84f});
        setting.Rows.push_back({action, engine::Ref(value)});
        order.push_back(&row);
        y -= 0.07f;
    }
    auto& defaults = Pill(page, "ResetControls", "Controls/Reset", {0.5f, y}, ROW, palette::Felt, palette::Cream,
                          [ref] { if (ref) ref->ResetDefaults(); });
    order.push_back(&defaults);
    auto message = page.Text("Message", "");
    message.Anchors({0.08f, 0.2f}, {0.92f, 0.3f});
    Font(message, 0.026f, palette::Gold, false);
    setting.Message = engine::Ref(&Translate(message, "Controls/Hint"));
    auto& back = Pill(page, "BackControls", "Options/Back", {0.5f, 0.1f}, {420, 120}, palette::Cream, palette::Night,
                      [self] { if (self) self->SetActiveControls(false); });
    order.push_back(&back);
    LinkColumn(order);
    AddDefaultFocus(page.Object(), *order.front(), order);
    options.ControlsSetting = engine::Ref(&setting);
    options.BackControls = engine::Ref(back.GetClickButton());
    page.Object().SetActive(false);
}

} // namespace

void BuildOptionsPanel(engine::SceneObject& root, GameScreen& screen) {
    auto& options = root.AddComponent<OptionUI>();
    auto ui = engine::ui::Build(root);
    BuildMain(ui, options, screen);
    BuildCredits(ui, options);
    BuildPolicy(ui, options);
    BuildDataSetting(ui, options);
    BuildControls(ui, options);
    root.SetActive(false);
}

} // namespace tambrell::content
