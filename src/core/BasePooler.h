#pragma once
// A pool of copies of one scene-object asset, so that things which come and
// go many times during play (score pop-ups, sparks, trails, inventory
// entries) are made once and reused instead of made and destroyed each time.
//
// The pool's component sits on the object that parents every copy. Copies are
// made in batches of m_size: one batch at creation and one more each time the
// free list runs dry; the pool never shrinks and never destroys a copy itself
// (they go with the pool's object, at a scene change for instance). A copy is
// inactive while it is free; GetObject hands it out still inactive, and the
// caller places and activates it.
//
// Each use is a small subclass that only fixes T (the component the copies
// carry). Main thread only.

#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tambrell {

template <class T> class BasePooler : public engine::Component {
public:
    // Set in the scene.
    /// The asset copied; its build must give the copy a T component.
    std::shared_ptr<const engine::PrefabAsset> m_template;
    /// Copies made at creation and each time the pool runs dry; at least 1.
    int m_size = 1;

    /// A free copy, moved to the handed-out list; inactive. Grows the pool by
    /// one batch first when no copy is free. Throws std::logic_error naming
    /// the pool when there is still none to take (m_size below 1, or no
    /// usable template).
    T* GetObject();
    /// Gives a copy back: it returns under the pool's object at local position
    /// zero, inactive, at the end of the free list (so it is the next one out).
    void ReturnObject(T* pooledObject);
    /// The handed-out copies: the pool's own list, not a copy, so it follows
    /// later takes and returns. An entry reads as empty when its copy was
    /// destroyed elsewhere (under a new parent that went).
    const std::deque<engine::Ref<T>>& GetAllUsedObjects() const { return m_usedList; }

    /// Copies ever made: m_size times the batches made.
    std::size_t PoolSize() const { return _created; }
    std::size_t FreeCount() const { return m_freeList.size(); }

protected:
    void OnCreate() override;

private:
    void CreateObject(int number);

    std::vector<engine::Ref<T>> m_freeList;
    /// In the order handed out. Copies mostly come back in that order (a
    /// spark or a score label lives a fixed time), so the one given back is
    /// near the front, and a deque lets it go without moving the rest.
    std::deque<engine::Ref<T>> m_usedList;
    /// What each entry of m_usedList was handed out as, side by side with it:
    /// giving back searches these, where reading each reference would visit
    /// its copy's life record.
    std::deque<T*> _usedTargets;
    std::size_t _created = 0;
};

template <class T> void BasePooler<T>::OnCreate() {
    std::size_t room = m_size > 0 ? static_cast<std::size_t>(m_size) : 0;
    m_freeList.reserve(room);
    CreateObject(m_size);
}

template <class T> void BasePooler<T>::CreateObject(int number) {
    if (number <= 0) return;
    if (!m_template)
        throw std::logic_error("pool on '" + Owner().Path() + "' has no template to copy");
    for (int i = 0; i < number; ++i) {
        engine::SceneObject& copy = GetEngine().Instantiate(*m_template, &Owner());
        T* pooled = copy.GetComponent<T>();
        if (!pooled) {
            GetEngine().Destroy(&copy);
            throw std::logic_error("pool on '" + Owner().Path() + "': the template '" + m_template->Key +
                                   "' gives no component of the pooled type");
        }
        copy.SetActive(false);
        m_freeList.emplace_back(pooled);
        ++_created;
    }
}

template <class T> T* BasePooler<T>::GetObject() {
    // A free copy is only gone when someone destroyed it under the pool's own
    // object; it can never be handed out again, so it is dropped here.
    while (!m_freeList.empty() && !m_freeList.back()) m_freeList.pop_back();
    if (m_freeList.empty()) CreateObject(m_size);
    if (m_freeList.empty())
        throw std::logic_error("pool on '" + Owner().Path() + "' has no copy to hand out (batch size " +
                               std::to_string(m_size) + ")");
    // Last in, first out: the copy given back last is still warm, and taking
    // from the end costs nothing.
    engine::Ref<T> taken = m_freeList.back();
    m_freeList.pop_back();
    m_usedList.push_back(taken);
    _usedTargets.push_back(taken.Get());
    return taken.Get();
}

template <class T> void BasePooler<T>::ReturnObject(T* pooledObject) {
    if (!pooledObject) throw std::invalid_argument("pool on '" + Owner().Path() + "': returned nothing");
    // Searched by address, then confirmed on the reference: a copy destroyed
    // elsewhere may have left its address to a newer one.
    std::size_t at = 0;
    for (; at < _usedTargets.size(); ++at)
        if (_usedTargets[at] == pooledObject && m_usedList[at].Get() == pooledObject) break;
    if (at < _usedTargets.size()) {
        m_usedList.erase(m_usedList.begin() + static_cast<std::ptrdiff_t>(at));
        _usedTargets.erase(_usedTargets.begin() + static_cast<std::ptrdiff_t>(at));
    } else
        engine::Log::Warning("pool on '{}': '{}' was given back but was not handed out", Owner().Path(),
                             pooledObject->Owner().Path());
    m_freeList.emplace_back(pooledObject);
    engine::SceneObject& copy = pooledObject->Owner();
    copy.SetParent(&Owner());
    copy.GetTransform().LocalPosition = {0, 0, 0};
    copy.SetActive(false);
}

} // namespace tambrell
