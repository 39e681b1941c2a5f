// A server's reply as the request channel reads it: the game manager's
// envelope, its deciphered payload as each reply record, and the content
// server's reply. Refusals are WireRecordError or JsonTextError; a record
// that is read writes back to JSON that reads to the same record.
#include "FuzzSupport.h"

#include "engine/core/JsonText.h"
#include "crypto/Encryption.h"
#include "server/WireRecords.h"

namespace {

using tambrell::Json;

constexpr std::string_view KEY = "00112233445566778899aabbccddeeff";

template <class T> void ReadAs(const Json& payload) {
    try {
        auto record = T::FromJson(payload);
        auto written = record.ToJson();
        if (T::FromJson(written).ToJson() != written) fuzz::Finding("write-back changed the record: " + written.dump());
    } catch (const tambrell::WireRecordError&) {
    }
}

void ReadPayload(const Json& payload) {
    ReadAs<tambrell::ReturnData>(payload);
    ReadAs<tambrell::TimeReturnData>(payload);
    ReadAs<tambrell::TokenReturnData>(payload);
    ReadAs<tambrell::UserReturnData>(payload);
    ReadAs<tambrell::PolicyReturnData>(payload);
}

std::optional<Json> Parse(std::string_view text) {
    try {
        return engine::ParseOrderedJsonText(text);
    } catch (const engine::JsonTextError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz::Text(data, size);
    auto body = Parse(text);
    if (body) {
        // As the game manager's envelope.
        try {
            auto envelope = tambrell::ResponseEncryptedData::FromJson(*body);
            if (!envelope.data.empty()) {
                if (auto plain = tambrell::Encryption::DecryptAES(envelope.data, KEY))
                    if (auto payload = Parse(*plain)) ReadPayload(*payload);
            }
        } catch (const tambrell::WireRecordError&) {
        }
        // As the content server's reply.
        try {
            auto reply = tambrell::ResponseData::FromJson(*body);
            if (!reply.data.is_null()) ReadPayload(reply.data);
        } catch (const tambrell::WireRecordError&) {
        }
        // As a payload that deciphered.
        ReadPayload(*body);
    }
    // As cipher text of a payload: the hex and the cipher on their own.
    if (auto plain = tambrell::Encryption::DecryptAES(text, KEY)) {
        if (auto payload = Parse(*plain)) ReadPayload(*payload);
    }
    return 0;
}
