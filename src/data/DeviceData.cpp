#include "data/DeviceData.h"

namespace tambrell {

void DeviceData::SetDefault() {
    BGM = 1.0f;
    SFX = 1.0f;
    Language = LANGUAGE_ENGLISH;
    ServerToken.clear();
    IsConsentData.reset();
    Fullscreen = false;
    Controls.Reset();
}

const FieldTable<DeviceData>& DeviceData::Fields() {
    static const FieldTable<DeviceData> fields = {
        MakeField("BGM", &DeviceData::BGM),
        MakeField("SFX", &DeviceData::SFX),
        MakeEnumerationField("Language", &DeviceData::Language),
        MakeField("ServerToken", &DeviceData::ServerToken),
        MakeField("IsConsentData", &DeviceData::IsConsentData),
        MakeField("Fullscreen", &DeviceData::Fullscreen),
        MakeField("Controls", &DeviceData::Controls),
    };
    return fields;
}

} // namespace tambrell
