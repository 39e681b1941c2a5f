// The records' JSON text through every reader: strict, lenient, the store's
// read; whatever is read writes back to a text that reads to the same form.
#include "FuzzSupport.h"

#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"

namespace {

template <class T> void WriteBack(const T& record) {
    auto written = tambrell::ToJsonText(record);
    std::optional<T> reread;
    try {
        reread = tambrell::ReadStrict<T>(written);
    } catch (const tambrell::RecordReadError& e) {
        fuzz::Finding(std::string("a written record does not read back: ") + e.what() + ": " + written);
    }
    if (!reread || tambrell::ToJsonText(*reread) != written) fuzz::Finding("write-back changed the record: " + written);
}

template <class T> void Read(std::string_view text) {
    try {
        if (auto r = tambrell::ReadStrict<T>(text)) WriteBack(*r);
    } catch (const tambrell::RecordReadError&) {
    }
    try {
        WriteBack(tambrell::ReadLenient<T>(text));
    } catch (const tambrell::RecordReadError&) {
    }
    try {
        if (auto r = tambrell::ReadRecord<T>(text)) {
            (void)tambrell::Validate(*r);
            WriteBack(*r);
        }
    } catch (const tambrell::RecordReadError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz::Text(data, size);
    Read<tambrell::UserData>(text);
    Read<tambrell::DeviceData>(text);
    return 0;
}
