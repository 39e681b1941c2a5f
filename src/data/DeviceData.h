#pragma once
// The device record: volumes, language, server token, the consent answer
// and the desktop's display setting and bindings.

#include "data/ControlsData.h"
#include "data/RecordSchema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tambrell {

struct DeviceData {
    static constexpr std::string_view TypeName = "DeviceData";

    /// The platform's system-language number of English.
    static constexpr std::int32_t LANGUAGE_ENGLISH = 10;

    float BGM = 0.0f; ///< music volume, 0..1
    float SFX = 0.0f; ///< sound-effects volume, 0..1
    /// Platform system-language number; its member name names the localization language.
    std::int32_t Language = 0;
    std::string ServerToken;
    /// Absent until the player has answered the consent question.
    std::optional<bool> IsConsentData;
    /// Desktop: the window fills the screen. A record written before it
    /// existed reads as windowed.
    bool Fullscreen = false;
    /// Desktop: the player's keys and pad buttons. A record written before
    /// them reads with the defaults.
    ControlsData Controls;

    /// Empty record, for reading the stored form; SetDefault makes a device's first record.
    DeviceData() = default;
    void SetDefault();

    bool operator==(const DeviceData&) const = default;

    static const FieldTable<DeviceData>& Fields();
};

} // namespace tambrell
