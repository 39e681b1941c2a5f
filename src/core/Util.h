#pragma once
// Small shared operations without a better home.

#include <functional>
#include <utility>

namespace tambrell {

struct Util {
    Util() = delete;

    /// Runs a stored callback at most once: the field is cleared before the
    /// callback runs, so a callback that stores a new one into the same field
    /// keeps it. Nothing happens when the field is empty.
    template <class... Params, class... Args>
    static void ExecuteCallback(std::function<void(Params...)>& callback, Args&&... args) {
        if (!callback) return;
        auto taken = std::move(callback);
        callback = nullptr;
        taken(std::forward<Args>(args)...);
    }
};

} // namespace tambrell
