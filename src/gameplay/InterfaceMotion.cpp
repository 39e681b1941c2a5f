#include "gameplay/InterfaceMotion.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

float FrameTime(const engine::Component& c) { return static_cast<float>(c.GetEngine().GetTime().DeltaTime()); }

/// Alpha of the object's image, else of its label.
struct Alpha {
    engine::Image* Image = nullptr;
    engine::Label* Label = nullptr;
    explicit Alpha(engine::SceneObject* o) {
        if (!o) return;
        Image = o->GetComponent<engine::Image>();
        if (!Image) Label = o->GetComponent<engine::Label>();
    }
    bool Any() const { return Image || Label; }
    float Get() const { return Image ? Image->Alpha() : Label ? Label->Alpha() : 0; }
    void Set(float a) const {
        if (Image) Image->SetAlpha(a);
        else if (Label) Label->SetAlpha(a);
    }
};

} // namespace

// --- TransitionAnimation -------------------------------------------------------

void TransitionAnimation::OnCreate() {
    if (auto* r = Rect.Get()) _origin = r->AnchoredPosition;
}

void TransitionAnimation::Play() {
    engine::Vec2 step = Type == Direction::Up     ? engine::Vec2{0, Distance}
                        : Type == Direction::Down ? engine::Vec2{0, -Distance}
                        : Type == Direction::Right ? engine::Vec2{Distance, 0}
                                                   : engine::Vec2{-Distance, 0};
    StartRoutine(Slide(_origin + step));
}

void TransitionAnimation::ResetAnimation() {
    if (auto* r = Rect.Get()) r->AnchoredPosition = _origin;
}

engine::Routine TransitionAnimation::Slide(engine::Vec2 target) {
    float t = 0;
    while (true) {
        auto* r = Rect.Get();
        if (!r) co_return;
        if (t >= Duration) {
            r->AnchoredPosition = target;
            co_return;
        }
        r->AnchoredPosition = _origin + (target - _origin) * std::clamp(t / Duration, 0.0f, 1.0f);
        co_await engine::NextFrame{};
        t += FrameTime(*this);
    }
}

// --- TweenColorAlpha -----------------------------------------------------------

void TweenColorAlpha::Play() {
    Alpha(Graphic.Get()).Set(From);
    _playing = true;
}

void TweenColorAlpha::OnUpdate() {
    Alpha graphic(Graphic.Get());
    if (!_playing || !graphic.Any()) return;
    float alpha = graphic.Get();
    if (std::abs(alpha - To) <= 0.01f) {
        graphic.Set(To);
        _playing = false;
        return;
    }
    graphic.Set(alpha + FrameTime(*this) * (To - alpha) * Speed);
}

// --- TypingText ------------------------------------------------------------------

std::size_t TypingText::Utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1; // four-byte sequences are surrogate pairs
    }
    return units;
}

std::string TypingText::Partial(const std::string& text, std::size_t units) {
    std::size_t at = 0, counted = 0;
    while (at < text.size()) {
        auto c = static_cast<unsigned char>(text[at]);
        std::size_t width = c >= 0xF0 ? 2 : 1;
        if (counted + width > units) break;
        counted += width;
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(0, at) + HIDDEN_TAG + text.substr(at) + "</color>";
}

void TypingText::Progress(const std::string& completeText, std::function<void()> onComplete) {
    if (_routine) StopRoutine(_routine);
    _routine = {};
    _completeText = completeText;
    _onComplete = std::move(onComplete);
    if (auto* label = Text.Get()) label->text = std::string(HIDDEN_TAG) + completeText + "</color>";
    _routine = StartRoutine(Type());
}

engine::Routine TypingText::Type() {
    const std::size_t length = Utf16Length(_completeText);
    for (std::size_t i = 0; i < length; ++i) {
        if (auto* label = Text.Get()) label->text = Partial(_completeText, i);
        co_await engine::WaitSeconds{SecondPerLetter};
    }
    _routine = {};
    Complete();
}

void TypingText::Finish() {
    if (!_routine) return;
    StopRoutine(_routine);
    _routine = {};
    Complete();
}

void TypingText::Complete() {
    if (auto* label = Text.Get()) label->text = _completeText;
    auto callback = std::exchange(_onComplete, nullptr);
    if (callback) callback();
}

// --- DynamicTextSize -------------------------------------------------------------

void DynamicTextSize::SyncSize() {
    auto* label = Text.Get();
    auto* rect = Rect.Get();
    if (!label || !rect) return;
    auto w = static_cast<float>(GetEngine().ScreenWidth()), h = static_cast<float>(GetEngine().ScreenHeight());
    engine::UiFrame frame = engine::UiLayout::Of(rect->Owner(), w, h);
    if (frame.Scale <= 0) return;
    // The rectangle's height in pixels is its anchors' span plus its size
    // delta; only the delta is ours to change.
    float preferred = label->PreferredHeight(w, h);
    rect->SizeDelta.y += (preferred - frame.Area.height) / frame.Scale;
}

void DynamicTextSize::SetText(const std::string& text) {
    if (auto* label = Text.Get()) label->text = text;
}

// --- Container ---------------------------------------------------------------------

Container::Factors Container::FactorsFor(float aspect) {
    // Both are 1 on a 9:16 portrait window (aspect 0.5625). The gap factor
    // reaches 0 at an aspect of 1.5625 and goes negative beyond, which would
    // fold the row onto itself on a landscape window: both stay above a floor.
    if (!std::isfinite(aspect) || aspect <= 0) aspect = 0.5625f;
    return {std::max(MIN_FACTOR, 0.4375f + aspect), std::max(MIN_FACTOR, 1.5625f - aspect)};
}

void Container::SynchronizeSize() {
    if (Children.empty() || !Children.front()) return;
    _screenWidth = GetEngine().ScreenWidth();
    _screenHeight = GetEngine().ScreenHeight();
    if (_screenWidth <= 0 || _screenHeight <= 0) return;
    auto& first = *Children.front();
    if (!_hasBase) {
        _baseCell = first.SizeDelta;
        _hasBase = true;
    }
    Factors f = FactorsFor(static_cast<float>(_screenWidth) / static_cast<float>(_screenHeight));
    engine::Vec2 margin = Margin * f.Grow;
    engine::Vec2 padding = Padding * f.Shrink;
    engine::Vec2 cell = _baseCell * f.Grow;
    auto n = static_cast<float>(Children.size());

    if (auto* own = Owner().GetComponent<engine::RectTransform>()) {
        own->SizeDelta.x = 2 * margin.x + cell.x * n + padding.x * (n - 1) - 2 * cell.x * first.Pivot.x;
        own->SizeDelta.y = cell.y + padding.y + 2 * margin.y;
    }
    for (std::size_t i = 0; i < Children.size(); ++i) {
        auto* child = Children[i].Get();
        if (!child) continue;
        child->AnchoredPosition.x = (cell.x + padding.x) * static_cast<float>(i) + margin.x;
        child->SizeDelta = cell;
    }
}

void Container::OnUpdate() {
    if (GetEngine().ScreenWidth() != _screenWidth || GetEngine().ScreenHeight() != _screenHeight) SynchronizeSize();
}

} // namespace tambrell
