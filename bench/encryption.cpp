// Cost of the two ciphers: one storage round trip of a typical player record
// (a save plus a load, each one key derivation), and the raw speed of the
// 256-bit-block cipher in CBC over a large buffer.

#include "crypto/Encryption.h"
#include "crypto/Rijndael.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::string_view PASS_PHRASE = "k3y0f7h3s70r3d5av3s1n7h3g4m3xyz9";
constexpr std::string_view AES_KEY = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

std::string Record(std::size_t length) {
    std::string text = "{\"UserId\":\"p-1\",\"Items\":[";
    while (text.size() < length - 2) text += "{\"Id\":7,\"Owned\":true},";
    text.resize(length - 2);
    return text + "]}";
}

void BM_StorageRoundTrip600(benchmark::State& state) {
    const std::string record = Record(600);
    for (auto _ : state) {
        const std::string cipher = tambrell::Encryption::Encrypt(record, PASS_PHRASE);
        benchmark::DoNotOptimize(tambrell::Encryption::Decrypt(cipher, PASS_PHRASE));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 600);
}
BENCHMARK(BM_StorageRoundTrip600)->Unit(benchmark::kMicrosecond);

struct CbcFixture {
    std::vector<std::uint8_t> Key = std::vector<std::uint8_t>(32, 0x5A);
    std::vector<std::uint8_t> Iv = std::vector<std::uint8_t>(32, 0xA5);
    tambrell::Rijndael Cipher{std::span<const std::uint8_t, 32>(Key.data(), 32)};
    std::span<const std::uint8_t, 32> IvSpan() const { return std::span<const std::uint8_t, 32>(Iv.data(), 32); }
};

void BM_RijndaelCbcEncrypt(benchmark::State& state) {
    CbcFixture f;
    const std::vector<std::uint8_t> plain(static_cast<std::size_t>(state.range(0)), 0x33);
    for (auto _ : state) benchmark::DoNotOptimize(f.Cipher.EncryptCbc(plain, f.IvSpan()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RijndaelCbcEncrypt)->Arg(64 << 10);

void BM_RijndaelCbcDecrypt(benchmark::State& state) {
    CbcFixture f;
    const std::vector<std::uint8_t> cipher =
        f.Cipher.EncryptCbc(std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x33), f.IvSpan());
    for (auto _ : state) benchmark::DoNotOptimize(f.Cipher.DecryptCbc(cipher, f.IvSpan()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RijndaelCbcDecrypt)->Arg(64 << 10);

void BM_PayloadRoundTrip600(benchmark::State& state) {
    const std::string record = Record(600);
    for (auto _ : state) {
        const auto cipher = tambrell::Encryption::EncryptAES(record, AES_KEY);
        benchmark::DoNotOptimize(tambrell::Encryption::DecryptAES(*cipher, AES_KEY));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 600);
}
BENCHMARK(BM_PayloadRoundTrip600)->Unit(benchmark::kMicrosecond);

} // namespace
