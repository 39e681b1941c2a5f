#include "data/RecordReader.h"

#include "engine/core/JsonText.h"

namespace tambrell {

std::string GetKey(std::string_view typeName) {
    constexpr std::string_view DATA = "Data";
    std::string key;
    while (!typeName.empty()) {
        if (typeName.starts_with(DATA)) {
            typeName.remove_prefix(DATA.size());
        } else {
            key += typeName.front();
            typeName.remove_prefix(1);
        }
    }
    return key;
}

Json ParseRecordText(std::string_view text) {
    try {
        return engine::ParseOrderedJsonText(text);
    } catch (const engine::JsonTextError& e) {
        throw RecordReadError(e.Where(), "the text is not valid JSON (" + e.Problem() + ")");
    }
}

} // namespace tambrell
