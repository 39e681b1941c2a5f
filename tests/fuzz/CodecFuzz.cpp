// The text codecs: hexadecimal (the helper and the payload cipher's
// "iv:cipher" form) and Base64 (the storage cipher). Decoding any text ends in
// bytes or in the codec's own error; what is encoded decodes to itself.
#include "FuzzSupport.h"

#include "core/Helper.h"
#include "crypto/CipherError.h"
#include "crypto/Encryption.h"

#include <stdexcept>

namespace {

constexpr std::string_view KEY = "00112233445566778899aabbccddeeff0011223344556677";
constexpr std::string_view PASS_PHRASE = "fuzz pass phrase";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz::Text(data, size);

    // Hex of the helper: any text decodes or says which pair is wrong.
    try {
        auto bytes = tambrell::Helper::FromHexString(text);
        if (bytes.size() != text.size() / 2) fuzz::Finding("hex decoded to the wrong length");
    } catch (const std::invalid_argument&) {
    }
    std::vector<std::uint8_t> raw(data, data + size);
    auto hex = tambrell::Helper::ToHexString(raw);
    if (tambrell::Helper::FromHexString(hex) != raw) fuzz::Finding("hex round trip changed the bytes");

    // The payload cipher's hex form.
    (void)tambrell::Encryption::DecryptAES(text, KEY);
    // The storage cipher's Base64 form (cut short: every whole try runs the
    // key derivation).
    try {
        (void)tambrell::Encryption::Decrypt(text.substr(0, 400), PASS_PHRASE);
    } catch (const tambrell::CipherError&) {
    }

    // What the payload cipher takes (UTF-8 text) it gives back unchanged.
    if (size <= 256) {
        if (auto sealed = tambrell::Encryption::EncryptAES(text, KEY)) {
            auto back = tambrell::Encryption::DecryptAES(*sealed, KEY);
            if (!back || *back != text) fuzz::Finding("payload cipher round trip changed the text");
        }
    }
    return 0;
}
