#pragma once
// Rijndael with a 256-bit block and a 256-bit key (Nb = 8, Nk = 8, 14 rounds),
// the block cipher under the local store's records. This is not AES: AES fixes
// the block at 128 bits, and no common library offers the 256-bit block, so it
// is written here from the cipher's published definition.
//
// Table-driven (four 1 KiB lookup tables per direction, built at compile time
// from the S-box): one round of one column is four lookups and four XORs. The
// tables make the timing depend on the data; that is acceptable for records
// enciphered on the player's own device, and is the price of running at
// hundreds of MB/s without special instructions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tambrell {

class Rijndael {
public:
    static constexpr std::size_t BLOCK_SIZE = 32; ///< bytes
    static constexpr std::size_t KEY_SIZE = 32;   ///< bytes
    static constexpr int ROUNDS = 14;

    using Block = std::array<std::uint8_t, BLOCK_SIZE>;

    /// Expands the key; the caller may wipe its copy at once.
    explicit Rijndael(std::span<const std::uint8_t, KEY_SIZE> key);
    /// Wipes both key schedules.
    ~Rijndael();

    Rijndael(const Rijndael&) = delete;
    Rijndael& operator=(const Rijndael&) = delete;

    /// One block; `in` and `out` may be the same buffer.
    void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
    void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

    /// CBC with PKCS7 padding over the whole buffer: the result is always a
    /// whole number of blocks, at least one (an empty input pads to a full block).
    std::vector<std::uint8_t> EncryptCbc(std::span<const std::uint8_t> plain,
                                         std::span<const std::uint8_t, BLOCK_SIZE> iv) const;
    /// Inverse of EncryptCbc. Throws CipherError when the input is not a whole,
    /// non-zero number of blocks or the padding is not PKCS7 (the usual sign of
    /// a wrong key or a damaged text).
    std::vector<std::uint8_t> DecryptCbc(std::span<const std::uint8_t> cipher,
                                         std::span<const std::uint8_t, BLOCK_SIZE> iv) const;

private:
    static constexpr int NB = 8;                         ///< columns of the state
    static constexpr int SCHEDULE_WORDS = NB * (ROUNDS + 1);

    std::array<std::uint32_t, SCHEDULE_WORDS> _encryptKeys{};
    /// Round keys for the equivalent inverse cipher: reversed, with the inner
    /// ones run through InvMixColumns so decryption uses the same round shape.
    std::array<std::uint32_t, SCHEDULE_WORDS> _decryptKeys{};
};

} // namespace tambrell
