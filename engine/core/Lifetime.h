#pragma once
// Safe references. Scene objects and components are owned by their scene and
// parents only; everyone else holds a Ref, which reads as empty once the thing
// it points to has been destroyed (at the end of the frame in which Destroy was
// asked). A routine or callback that outlives its target finds an empty Ref,
// never a dangling pointer.

#include <memory>

namespace engine {

class Lifetime {
public:
    Lifetime() : _life(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    virtual ~Lifetime() = default;

    std::weak_ptr<char> LifeToken() const { return _life; }

private:
    std::shared_ptr<char> _life;
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _target(target) {
        if (target) _life = static_cast<const Lifetime*>(target)->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return _life.expired() ? nullptr : _target; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { _target = nullptr; _life.reset(); }

private:
    T* _target = nullptr;
    std::weak_ptr<char> _life;
};

} // namespace engine
