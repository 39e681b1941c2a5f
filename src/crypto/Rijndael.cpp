#include "crypto/Rijndael.h"

#include "crypto/CipherError.h"

#include <openssl/crypto.h>

#include <cstring>
#include <string>

namespace tambrell {

namespace {

// --- tables, derived at compile time from the field GF(2^8) mod x^8+x^4+x^3+x+1 ---

constexpr std::uint8_t XTime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b != 0) {
        if (b & 1) product ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t Inverse(std::uint8_t a) {
    // a^254 = a^-1 in the multiplicative group of order 255; 0 maps to 0.
    std::uint8_t result = 1;
    std::uint8_t square = a;
    for (int e = 254; e != 0; e >>= 1) {
        if (e & 1) result = Multiply(result, square);
        square = Multiply(square, square);
    }
    return a == 0 ? 0 : result;
}

constexpr std::uint8_t RotateByte(std::uint8_t b, int n) {
    return static_cast<std::uint8_t>((b << n) | (b >> (8 - n)));
}

constexpr std::uint32_t RotateRight(std::uint32_t w, int n) {
    return (w >> n) | (w << (32 - n));
}

constexpr std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
}

struct Tables {
    std::uint8_t Sbox[256]{};
    std::uint8_t InvSbox[256]{};
    // Te[k][x]: the MixColumns column of S[x] entering at row k (k = 0..3).
    std::uint32_t Te[4][256]{};
    // Td[k][x]: the InvMixColumns column of InvS[x] entering at row k.
    std::uint32_t Td[4][256]{};
    std::uint8_t Rcon[16]{};
};

constexpr Tables MakeTables() {
    Tables t;
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t b = Inverse(static_cast<std::uint8_t>(x));
        const std::uint8_t s = static_cast<std::uint8_t>(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^
                                                         RotateByte(b, 3) ^ RotateByte(b, 4) ^ 0x63);
        t.Sbox[x] = s;
        t.InvSbox[s] = static_cast<std::uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.Sbox[x];
        const std::uint8_t i = t.InvSbox[x];
        const std::uint32_t te = Word(Multiply(s, 2), s, s, Multiply(s, 3));
        const std::uint32_t td = Word(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
        for (int k = 0; k < 4; ++k) {
            t.Te[k][x] = k == 0 ? te : RotateRight(te, 8 * k);
            t.Td[k][x] = k == 0 ? td : RotateRight(td, 8 * k);
        }
    }
    std::uint8_t r = 1;
    for (int i = 1; i < 16; ++i) {
        t.Rcon[i] = r;
        r = XTime(r);
    }
    return t;
}

constexpr Tables T = MakeTables();

static_assert(T.Sbox[0x00] == 0x63 && T.Sbox[0x53] == 0xED && T.InvSbox[0x63] == 0x00,
              "S-box does not match its definition");
static_assert(T.Rcon[11] == 0x6C && T.Rcon[14] == 0x4D, "round constants beyond AES's ten are needed for Nk = 8");

inline std::uint32_t Load(const std::uint8_t* p) {
    return Word(p[0], p[1], p[2], p[3]);
}

inline void Store(std::uint8_t* p, std::uint32_t w) {
    p[0] = static_cast<std::uint8_t>(w >> 24);
    p[1] = static_cast<std::uint8_t>(w >> 16);
    p[2] = static_cast<std::uint8_t>(w >> 8);
    p[3] = static_cast<std::uint8_t>(w);
}

inline std::uint32_t SubWord(std::uint32_t w) {
    return Word(T.Sbox[w >> 24], T.Sbox[(w >> 16) & 0xFF], T.Sbox[(w >> 8) & 0xFF], T.Sbox[w & 0xFF]);
}

inline std::uint8_t B0(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 24); }
inline std::uint8_t B1(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 16); }
inline std::uint8_t B2(std::uint32_t w) { return static_cast<std::uint8_t>(w >> 8); }
inline std::uint8_t B3(std::uint32_t w) { return static_cast<std::uint8_t>(w); }

// With eight columns, ShiftRows moves rows 1, 2 and 3 left by 1, 3 and 4 (not
// by 1, 2 and 3 as in the four-column cipher). Output column j therefore takes
// row r from column j + C_r on the way in and from column j - C_r on the way out.

// One inner encryption round of column j: SubBytes, ShiftRows and MixColumns
// through the tables, then AddRoundKey.
#define TAMBRELL_ENC_COLUMN(dst, src, rk, j)                                                   \
    dst[j] = T.Te[0][B0(src[j])] ^ T.Te[1][B1(src[(j + 1) & 7])] ^                             \
             T.Te[2][B2(src[(j + 3) & 7])] ^ T.Te[3][B3(src[(j + 4) & 7])] ^ (rk)[j]

#define TAMBRELL_DEC_COLUMN(dst, src, rk, j)                                                   \
    dst[j] = T.Td[0][B0(src[j])] ^ T.Td[1][B1(src[(j + 7) & 7])] ^                             \
             T.Td[2][B2(src[(j + 5) & 7])] ^ T.Td[3][B3(src[(j + 4) & 7])] ^ (rk)[j]

#define TAMBRELL_ROUND(KIND, dst, src, rk)                                                     \
    do {                                                                                       \
        KIND(dst, src, rk, 0); KIND(dst, src, rk, 1); KIND(dst, src, rk, 2);                   \
        KIND(dst, src, rk, 3); KIND(dst, src, rk, 4); KIND(dst, src, rk, 5);                   \
        KIND(dst, src, rk, 6); KIND(dst, src, rk, 7);                                          \
    } while (false)

constexpr std::size_t PADDING_LIMIT = Rijndael::BLOCK_SIZE;

} // namespace

Rijndael::Rijndael(std::span<const std::uint8_t, KEY_SIZE> key) {
    constexpr int NK = static_cast<int>(KEY_SIZE / 4);
    std::uint32_t* w = _encryptKeys.data();
    for (int i = 0; i < NK; ++i) w[i] = Load(key.data() + 4 * i);
    for (int i = NK; i < SCHEDULE_WORDS; ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % NK == 0) {
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t{T.Rcon[i / NK]} << 24);
        } else if (i % NK == 4) {
            temp = SubWord(temp); // the extra step of keys longer than six words
        }
        w[i] = w[i - NK] ^ temp;
    }

    for (int round = 0; round <= ROUNDS; ++round) {
        for (int j = 0; j < NB; ++j) {
            std::uint32_t k = _encryptKeys[(ROUNDS - round) * NB + j];
            if (round != 0 && round != ROUNDS) {
                // InvMixColumns of k: InvS(S(x)) = x, so the Td tables apply it directly.
                k = T.Td[0][T.Sbox[B0(k)]] ^ T.Td[1][T.Sbox[B1(k)]] ^ T.Td[2][T.Sbox[B2(k)]] ^
                    T.Td[3][T.Sbox[B3(k)]];
            }
            _decryptKeys[round * NB + j] = k;
        }
    }
}

Rijndael::~Rijndael() {
    OPENSSL_cleanse(_encryptKeys.data(), sizeof(_encryptKeys));
    OPENSSL_cleanse(_decryptKeys.data(), sizeof(_decryptKeys));
}

void Rijndael::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    const std::uint32_t* rk = _encryptKeys.data();
    std::uint32_t s[NB];
    std::uint32_t t[NB];
    for (int j = 0; j < NB; ++j) s[j] = Load(in + 4 * j) ^ rk[j];

    // Rounds 1..13 in pairs (s -> t -> s) so the state never needs copying.
    for (int round = 1; round < ROUNDS - 1; round += 2) {
        TAMBRELL_ROUND(TAMBRELL_ENC_COLUMN, t, s, rk + round * NB);
        TAMBRELL_ROUND(TAMBRELL_ENC_COLUMN, s, t, rk + (round + 1) * NB);
    }
    TAMBRELL_ROUND(TAMBRELL_ENC_COLUMN, t, s, rk + (ROUNDS - 1) * NB);

    // The last round has no MixColumns.
    const std::uint32_t* last = rk + ROUNDS * NB;
    for (int j = 0; j < NB; ++j) {
        const std::uint32_t w = Word(T.Sbox[B0(t[j])], T.Sbox[B1(t[(j + 1) & 7])],
                                     T.Sbox[B2(t[(j + 3) & 7])], T.Sbox[B3(t[(j + 4) & 7])]);
        Store(out + 4 * j, w ^ last[j]);
    }
}

void Rijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    const std::uint32_t* rk = _decryptKeys.data();
    std::uint32_t s[NB];
    std::uint32_t t[NB];
    for (int j = 0; j < NB; ++j) s[j] = Load(in + 4 * j) ^ rk[j];

    for (int round = 1; round < ROUNDS - 1; round += 2) {
        TAMBRELL_ROUND(TAMBRELL_DEC_COLUMN, t, s, rk + round * NB);
        TAMBRELL_ROUND(TAMBRELL_DEC_COLUMN, s, t, rk + (round + 1) * NB);
    }
    TAMBRELL_ROUND(TAMBRELL_DEC_COLUMN, t, s, rk + (ROUNDS - 1) * NB);

    const std::uint32_t* last = rk + ROUNDS * NB;
    for (int j = 0; j < NB; ++j) {
        const std::uint32_t w = Word(T.InvSbox[B0(t[j])], T.InvSbox[B1(t[(j + 7) & 7])],
                                     T.InvSbox[B2(t[(j + 5) & 7])], T.InvSbox[B3(t[(j + 4) & 7])]);
        Store(out + 4 * j, w ^ last[j]);
    }
}

#undef TAMBRELL_ROUND
#undef TAMBRELL_DEC_COLUMN
#undef TAMBRELL_ENC_COLUMN

std::vector<std::uint8_t> Rijndael::EncryptCbc(std::span<const std::uint8_t> plain,
                                               std::span<const std::uint8_t, BLOCK_SIZE> iv) const {
    const std::size_t padding = BLOCK_SIZE - plain.size() % BLOCK_SIZE; // 1..32, never 0
    std::vector<std::uint8_t> out(plain.size() + padding);
    if (!plain.empty()) std::memcpy(out.data(), plain.data(), plain.size());
    std::memset(out.data() + plain.size(), static_cast<int>(padding), padding);

    // Enciphered in place, so no plain-text copy outlives this call.
    const std::uint8_t* previous = iv.data();
    for (std::size_t offset = 0; offset < out.size(); offset += BLOCK_SIZE) {
        std::uint8_t* block = out.data() + offset;
        for (std::size_t i = 0; i < BLOCK_SIZE; ++i) block[i] ^= previous[i];
        EncryptBlock(block, block);
        previous = block;
    }
    return out;
}

std::vector<std::uint8_t> Rijndael::DecryptCbc(std::span<const std::uint8_t> cipher,
                                               std::span<const std::uint8_t, BLOCK_SIZE> iv) const {
    if (cipher.empty() || cipher.size() % BLOCK_SIZE != 0) {
        throw CipherError("cipher text of " + std::to_string(cipher.size()) +
                          " bytes is not a whole non-zero number of 32-byte blocks");
    }
    std::vector<std::uint8_t> out(cipher.size());
    const std::uint8_t* previous = iv.data();
    for (std::size_t offset = 0; offset < cipher.size(); offset += BLOCK_SIZE) {
        std::uint8_t* block = out.data() + offset;
        DecryptBlock(cipher.data() + offset, block);
        for (std::size_t i = 0; i < BLOCK_SIZE; ++i) block[i] ^= previous[i];
        previous = cipher.data() + offset;
    }

    // Check the whole last block without an early exit, so the time taken does
    // not tell how many padding bytes were right.
    const std::uint8_t padding = out.back();
    unsigned bad = static_cast<unsigned>(padding == 0) | static_cast<unsigned>(padding > PADDING_LIMIT);
    const std::uint8_t* tail = out.data() + out.size() - BLOCK_SIZE;
    for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
        const bool inPadding = BLOCK_SIZE - i <= padding;
        bad |= static_cast<unsigned>(inPadding & (tail[i] != padding));
    }
    if (bad != 0) {
        OPENSSL_cleanse(out.data(), out.size());
        throw CipherError("bad padding after deciphering (wrong pass phrase or damaged text)");
    }
    out.resize(out.size() - padding);
    return out;
}

} // namespace tambrell
