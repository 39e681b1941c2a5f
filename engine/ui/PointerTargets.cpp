#include "engine/ui/PointerTargets.h"

#include "engine/core/Object.h"

#include <unordered_map>

namespace engine {
namespace {

/// Each target keeps its index in its slot, so leaving is a swap with the
/// last entry. An engine's entry goes when its last target leaves (a scene's
/// teardown disables every component), so a later engine at the same address
/// starts empty.
struct Registry {
    std::vector<Component*> Targets;
    std::vector<PointerTargets::Slot*> Slots;
};

std::unordered_map<const Engine*, Registry>& Registries() {
    static std::unordered_map<const Engine*, Registry> registries;
    return registries;
}

} // namespace

const std::vector<Component*>* PointerTargets::Of(const Engine& engine) {
    auto& all = Registries();
    auto it = all.find(&engine);
    return it == all.end() ? nullptr : &it->second.Targets;
}

void PointerTargets::Slot::Join(Component& target) {
    if (_engine) return;
    _engine = &target.GetEngine();
    _target = &target;
    Registry& r = Registries()[_engine];
    _index = r.Targets.size();
    r.Targets.push_back(&target);
    r.Slots.push_back(this);
}

void PointerTargets::Slot::Leave() {
    if (!_engine) return;
    auto& all = Registries();
    auto it = all.find(_engine);
    _engine = nullptr;
    if (it == all.end()) return;
    Registry& r = it->second;
    std::size_t last = r.Targets.size() - 1;
    if (_index != last) {
        r.Targets[_index] = r.Targets[last];
        r.Slots[_index] = r.Slots[last];
        r.Slots[_index]->_index = _index;
    }
    r.Targets.pop_back();
    r.Slots.pop_back();
    if (r.Targets.empty()) all.erase(it);
}

} // namespace engine
