// The stored settings file: any bytes decode to entries or to a problem, and
// entries that decode encode back to the same entries.
#include "FuzzSupport.h"

#include "engine/storage/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = engine::SettingsFile::Decode(fuzz::Text(data, size));
    if (!decoded.Value) {
        if (decoded.Problem.empty()) fuzz::Finding("refused without a problem");
        return 0;
    }
    auto again = engine::SettingsFile::Decode(engine::SettingsFile::Encode(*decoded.Value));
    if (!again.Value || *again.Value != *decoded.Value) fuzz::Finding("encode/decode changed the entries");
    return 0;
}
