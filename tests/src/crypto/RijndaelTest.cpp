// The 256-bit-block, 256-bit-key Rijndael against published known answers, and
// its CBC/PKCS7 layer against malformed cipher texts.

#include "core/Helper.h"
#include "crypto/CipherError.h"
#include "crypto/Rijndael.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tambrell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(std::string_view text) { return Helper::FromHexString(text); }

std::span<const std::uint8_t, Rijndael::KEY_SIZE> Key(const Bytes& b) {
    return std::span<const std::uint8_t, Rijndael::KEY_SIZE>(b.data(), Rijndael::KEY_SIZE);
}

struct KnownAnswer {
    const char* Source;
    const char* Key;
    const char* Plain;
    const char* Cipher;
};

// Published single-block vectors for block and key of 256 bits:
// - Brian Gladman's worked examples for the whole Rijndael family (key and
//   plain text are the hex digits of e and pi), as also carried by the test
//   suites of several cipher libraries;
// - NESSIE's Rijndael-256-256 test vectors, set 1 (one key bit set, zero plain
//   text) and set 2 (one plain-text bit set, zero key), first four of each.
// Key and plain text are independent bytes, so a swapped ShiftRows offset, a
// wrong round constant beyond the tenth, or a key-schedule step left out all
// change every one of these answers.
const KnownAnswer KNOWN_ANSWERS[] = {
    {"Gladman", "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
    {"NESSIE set 1 #0", "8000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"},
    {"NESSIE set 1 #1", "4000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "1f00b4dd622c0b2951f25970b0ed47a65f513112daca242b5292ca314917bf94"},
    {"NESSIE set 1 #2", "2000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "2aa9f4be159f9f8777561281c1cc4fcd7435e6e855e222426c309838abd5ffee"},
    {"NESSIE set 1 #3", "1000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "b4adf28c3a85c337aa3150e3032b941aa49f12f911221dd91a62919cad447cfb"},
    {"NESSIE set 2 #0", "0000000000000000000000000000000000000000000000000000000000000000",
     "8000000000000000000000000000000000000000000000000000000000000000",
     "159a08e46e616e6e9978502010daff922eb362e77dcaaf02eaeb7354eb8b8dba"},
    {"NESSIE set 2 #1", "0000000000000000000000000000000000000000000000000000000000000000",
     "4000000000000000000000000000000000000000000000000000000000000000",
     "2756ddecd7558b198962f092d7ba3eef45d9e287380aab8e852658092aa9dfa1"},
    {"NESSIE set 2 #2", "0000000000000000000000000000000000000000000000000000000000000000",
     "2000000000000000000000000000000000000000000000000000000000000000",
     "87b829fb7b0c16c408151d323fcb8b56ebc0573747d46c2b47bfd533ed3273c9"},
    {"NESSIE set 2 #3", "0000000000000000000000000000000000000000000000000000000000000000",
     "1000000000000000000000000000000000000000000000000000000000000000",
     "db462eec713d4cc89607dca35c4fe6e8d618c8bdacd3dd1c0a1b14e6ca8c23c6"},
};

TEST(RijndaelTest, BlockCipherMatchesPublishedKnownAnswersBothWays) {
    for (const KnownAnswer& v : KNOWN_ANSWERS) {
        SCOPED_TRACE(v.Source);
        const Bytes key = Hex(v.Key);
        const Bytes plain = Hex(v.Plain);
        const Rijndael cipher(Key(key));
        Bytes out(Rijndael::BLOCK_SIZE);
        cipher.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(Helper::ToHexString(out), Helper::ToHexString(Hex(v.Cipher)));
        cipher.DecryptBlock(out.data(), out.data()); // in place
        EXPECT_EQ(Helper::ToHexString(out), Helper::ToHexString(plain));
    }
}

class RijndaelCbcTest : public ::testing::Test {
protected:
    const Bytes _key = Hex("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe");
    const Bytes _iv = Hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf");
    const Rijndael _cipher{Key(_key)};

    std::span<const std::uint8_t, Rijndael::BLOCK_SIZE> Iv() const {
        return std::span<const std::uint8_t, Rijndael::BLOCK_SIZE>(_iv.data(), Rijndael::BLOCK_SIZE);
    }

    /// A one-block cipher text that deciphers to exactly `lastBlock`, so the
    /// padding check sees a chosen final block.
    Bytes CipherOf(const Bytes& lastBlock) const {
        Bytes block(Rijndael::BLOCK_SIZE);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = lastBlock[i] ^ _iv[i];
        _cipher.EncryptBlock(block.data(), block.data());
        return block;
    }
};

TEST_F(RijndaelCbcTest, RoundTripsAndPadsToTheNextWholeBlock) {
    // Around each block boundary: 31 pads by 1, 32 by a whole block.
    for (std::size_t length : {0, 1, 31, 32, 33, 63, 64, 65, 600}) {
        SCOPED_TRACE(length);
        Bytes plain(length);
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const Bytes cipher = _cipher.EncryptCbc(plain, Iv());
        EXPECT_EQ(cipher.size(), (length / Rijndael::BLOCK_SIZE + 1) * Rijndael::BLOCK_SIZE);
        EXPECT_EQ(_cipher.DecryptCbc(cipher, Iv()), plain);
    }
}

TEST_F(RijndaelCbcTest, ChainsEachBlockOnThePreviousCipherBlock) {
    // Two equal plain blocks must encipher differently, and flipping a bit of
    // the first cipher block must garble only the first block and flip the
    // same bit of the second: the defining behaviour of CBC.
    const Bytes plain(64, 0x41);
    Bytes cipher = _cipher.EncryptCbc(plain, Iv());
    ASSERT_EQ(cipher.size(), 96u);
    EXPECT_NE(Bytes(cipher.begin(), cipher.begin() + 32), Bytes(cipher.begin() + 32, cipher.begin() + 64));

    cipher[5] ^= 0x10;
    Bytes damaged(96);
    for (std::size_t block = 0; block < 3; ++block) {
        _cipher.DecryptBlock(cipher.data() + 32 * block, damaged.data() + 32 * block);
        const std::uint8_t* previous = block == 0 ? _iv.data() : cipher.data() + 32 * (block - 1);
        for (std::size_t i = 0; i < 32; ++i) damaged[32 * block + i] ^= previous[i];
    }
    Bytes expectedSecond(32, 0x41);
    expectedSecond[5] ^= 0x10;
    EXPECT_NE(Bytes(damaged.begin(), damaged.begin() + 32), Bytes(32, 0x41));
    EXPECT_EQ(Bytes(damaged.begin() + 32, damaged.begin() + 64), expectedSecond);
}

TEST_F(RijndaelCbcTest, RejectsMalformedCipherTextWithAClearError) {
    Bytes padTwoWrong(32, 0x00);
    padTwoWrong[30] = 0x01;
    padTwoWrong[31] = 0x02;
    Bytes fullPadOneWrong(32, 0x20);
    fullPadOneWrong[0] = 0x1F;
    Bytes padTooLarge(32, 0x21);

    struct Case {
        const char* Name;
        Bytes Cipher;
        const char* Message;
    };
    const Case cases[] = {
        {"empty", Bytes{}, "not a whole non-zero number of 32-byte blocks"},
        {"31 bytes", Bytes(31, 0x11), "not a whole non-zero number of 32-byte blocks"},
        {"33 bytes", Bytes(33, 0x11), "not a whole non-zero number of 32-byte blocks"},
        {"padding byte 0", CipherOf(Bytes(32, 0x00)), "bad padding"},
        {"padding byte 33", CipherOf(padTooLarge), "bad padding"},
        {"padding 2 over 01 02", CipherOf(padTwoWrong), "bad padding"},
        {"padding 32 with its first byte wrong", CipherOf(fullPadOneWrong), "bad padding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            _cipher.DecryptCbc(c.Cipher, Iv());
            ADD_FAILURE() << "accepted";
        } catch (const CipherError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // A whole block of padding is valid and gives the empty text.
    EXPECT_TRUE(_cipher.DecryptCbc(CipherOf(Bytes(32, 0x20)), Iv()).empty());
}

} // namespace
} // namespace tambrell
