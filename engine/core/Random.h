#pragma once
// Seeded random numbers. One generator per engine, seeded from --seed, so a
// headless run with a seed repeats itself to the frame.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) : _gen(seed), _seed(seed) {}

    void Seed(std::uint64_t seed) { _gen.seed(seed); _seed = seed; }
    std::uint64_t GetSeed() const { return _seed; }

    /// [min, max) for floats.
    float Range(float min, float max) {
        if (!(max > min)) return min;
        return std::uniform_real_distribution<float>(min, max)(_gen);
    }
    /// [min, max) for integers, as the game's tables expect (max exclusive).
    int Range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(_gen);
    }
    /// [0, 1).
    float Value() { return Range(0.0f, 1.0f); }
    std::uint64_t Next() { return _gen(); }

    /// Same seed and same draws since: the next numbers will be the same.
    friend bool operator==(const Random&, const Random&) = default;

private:
    std::mt19937_64 _gen;
    std::uint64_t _seed;
};

} // namespace engine
