// A stored record as the game reads it back: deciphered, read (strict, then
// lenient), checked, and written back. The first byte picks what the rest is:
// even, the stored cipher text itself; odd, the plain text, enciphered here so
// the reader behind the cipher is reached.
#include "FuzzSupport.h"

#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"
#include "crypto/CipherError.h"
#include "crypto/Encryption.h"

#include <array>

namespace {

constexpr std::string_view PASS_PHRASE = "fv0ff2lecnbrak7fijfibfc17zg6n5s1";

template <class T> void ReadBack(const std::string& plain) {
    std::optional<T> record;
    try {
        record = tambrell::ReadRecord<T>(plain);
    } catch (const tambrell::RecordReadError&) {
        return;
    }
    if (!record) return;
    auto problems = tambrell::Validate(*record);
    (void)problems;
    // What the game writes back it reads back to the same stored form.
    auto written = tambrell::ToJsonText(*record);
    std::string sealed;
    try {
        sealed = tambrell::Encryption::Encrypt(written, PASS_PHRASE);
    } catch (const tambrell::CipherError& e) {
        fuzz::Finding(std::string("a record read back cannot be enciphered: ") + e.what());
    }
    auto reread = tambrell::ReadStrict<T>(tambrell::Encryption::Decrypt(sealed, PASS_PHRASE));
    if (!reread || tambrell::ToJsonText(*reread) != written) fuzz::Finding("write-back changed the record: " + written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto rest = fuzz::Text(data + 1, size - 1);
    std::string plain;
    if (data[0] % 2 == 0) {
        try {
            plain = tambrell::Encryption::Decrypt(rest, PASS_PHRASE);
        } catch (const tambrell::CipherError&) {
            return 0;
        }
    } else {
        std::array<std::uint8_t, tambrell::Encryption::SALT_SIZE> salt{};
        std::array<std::uint8_t, tambrell::Encryption::IV_SIZE> iv{};
        std::string sealed;
        try {
            sealed = tambrell::Encryption::EncryptWithSaltAndIv(rest, PASS_PHRASE, salt, iv);
        } catch (const tambrell::CipherError&) {
            return 0; // not UTF-8: the game never stores such a text
        }
        plain = tambrell::Encryption::Decrypt(sealed, PASS_PHRASE);
        if (plain != rest) fuzz::Finding("the storage cipher did not give the text back");
    }
    ReadBack<tambrell::UserData>(plain);
    ReadBack<tambrell::DeviceData>(plain);
    return 0;
}
