#pragma once
// A list of listeners that a control calls when something happens to it
// (a click, a new value, a drag). Listeners may add or remove listeners, or
// clear the list, while it is being invoked: the call goes to the listeners
// present when it started, less those removed meanwhile.

#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args> class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        _listeners.push_back(std::make_shared<Entry>(Entry{++_nextId, std::move(listener), true}));
        return _nextId;
    }
    void RemoveListener(int id) {
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
            if ((*it)->Id == id) {
                (*it)->Live = false;
                _listeners.erase(it);
                return;
            }
        }
    }
    void RemoveAllListeners() {
        for (auto& e : _listeners) e->Live = false;
        _listeners.clear();
    }
    std::size_t ListenerCount() const { return _listeners.size(); }

    void Invoke(Args... args) const {
        auto snapshot = _listeners;
        for (auto& e : snapshot)
            if (e->Live) e->Call(args...);
    }

private:
    struct Entry {
        int Id;
        Listener Call;
        bool Live;
    };
    std::vector<std::shared_ptr<Entry>> _listeners;
    int _nextId = 0;
};

} // namespace engine
