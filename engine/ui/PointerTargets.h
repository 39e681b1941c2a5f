#pragma once
// The components that can take the pointer (Images and Labels), per engine,
// kept as they are enabled and disabled: a hit test looks at these alone, not
// at every object of every scene (the table's balls, walls and lights were
// most of what the old walk visited). Whether one is a raycast target right
// now is its own public field, read at the test.

#include <cstddef>
#include <vector>

namespace engine {

class Component;
class Engine;

class PointerTargets {
public:
    /// The enabled targets of `engine`, in no particular order; null when it
    /// has none.
    static const std::vector<Component*>* Of(const Engine& engine);

    /// A target's membership: joins on enable, leaves on disable, and leaves
    /// when the component goes (a member of the component, so no path ends
    /// with a dangling entry).
    class Slot {
    public:
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { Leave(); }
        void Join(Component& target);
        void Leave();

    private:
        const Engine* _engine = nullptr;
        Component* _target = nullptr;
        std::size_t _index = 0;
        friend class PointerTargets;
    };
};

} // namespace engine
