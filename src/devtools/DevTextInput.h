#pragma once
// A one-line text field of the developer panels: while its selector has the
// focus, the digit and letter keys type into it and Backspace takes the last
// character back. Only the developer panels use it (`--dev`).

#include "engine/core/Object.h"

#include <string>

namespace engine {
class Label;
}

namespace tambrell {

class MenuSelector;

class DevTextInput : public engine::Component {
public:
    static constexpr std::size_t MAX_LENGTH = 16;

    engine::Ref<engine::Label> Label;
    engine::Ref<MenuSelector> Focus;

    const std::string& Text() const { return _text; }
    void SetText(std::string text);

protected:
    void OnUpdate() override;

private:
    std::string _text;
};

} // namespace tambrell
