#pragma once
// Engine-internal: the pairs of colliders met during one fixed step, by key,
// to their place in the step's list. Every step fills it anew with a few
// hundred pairs; open addressing in one array kept from step to step, and
// emptied at once by moving to a new generation, costs no allocation after
// the first steps, where a node-based map made and freed one per pair.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

struct PairKey {
    std::uint64_t A, B;
    bool operator==(const PairKey&) const = default;
};

class PairIndex {
public:
    /// The place stored for `key` and false, or `index` stored for it and true.
    std::pair<std::size_t, bool> TryEmplace(const PairKey& key, std::size_t index) {
        if ((_size + 1) * 2 > _slots.size()) Grow();
        std::size_t i = SlotOf(key);
        Slot& slot = _slots[i];
        if (slot.Generation == _generation) return {slot.Index, false};
        slot = {key, index, _generation};
        ++_size;
        return {index, true};
    }

    bool Contains(const PairKey& key) const {
        if (_size == 0) return false;
        return _slots[SlotOf(key)].Generation == _generation;
    }

    std::size_t Size() const { return _size; }

    void Clear() {
        _size = 0;
        if (++_generation == 0) {
            // After four billion steps: stale marks could read as current.
            for (Slot& s : _slots) s.Generation = 0;
            _generation = 1;
        }
    }

private:
    struct Slot {
        PairKey Key{0, 0};
        std::size_t Index = 0;
        std::uint32_t Generation = 0;
    };

    /// The slot holding `key`, or the empty one where it would go (there is
    /// always one: the table is kept at most half full).
    std::size_t SlotOf(const PairKey& key) const {
        std::size_t mask = _slots.size() - 1;
        std::size_t i = Mix(key) & mask;
        while (_slots[i].Generation == _generation && !(_slots[i].Key == key)) i = (i + 1) & mask;
        return i;
    }

    /// Serials are handed out in sequence, so the slot comes from bits that
    /// depend on all of both (a multiply-xorshift finish), not the low ones.
    static std::size_t Mix(const PairKey& key) {
        std::uint64_t h = key.A * 0x9E3779B97F4A7C15ull ^ (key.B + 0x632BE59BD9B4E019ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h);
    }

    void Grow() {
        std::vector<Slot> old = std::move(_slots);
        _slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        std::uint32_t live = _generation;
        _generation = 1;
        for (const Slot& s : old)
            if (s.Generation == live) _slots[SlotOf(s.Key)] = {s.Key, s.Index, _generation};
    }

    std::vector<Slot> _slots;
    std::size_t _size = 0;
    std::uint32_t _generation = 1;
};

} // namespace engine
