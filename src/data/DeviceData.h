#pragma once
// The device record: volume, language, server token and the consent answer.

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

    float BGM = 0.0f; ///< volume of all channels, 0..1
    float SFX = 0.0f; ///< stored, not read by the game
    /// Platform system-language number; its member name names the localization language.
    std::int32_t Language = 0;
    std::string ServerToken;
    /// Absent until the player has answered the consent question.
    std::optional<bool> IsConsentData;

    /// Empty record, for reading the stored form; SetDefault makes a device's first record.
    DeviceData() = default;
    void SetDefault();

    bool operator==(const DeviceData&) const = default;

    static const FieldTable<DeviceData>& Fields();
};

} // namespace tambrell
