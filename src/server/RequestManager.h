#pragma once
// The server request channel. Not built yet: requests, scopes, error popups
// and the back loading indicator come with the server work.

#include "engine/core/Object.h"
#include "engine/routine/Task.h"

namespace tambrell {

class AddressableManager;

class RequestManager : public engine::Component {
public:
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);
    void SetFrontLoading(engine::SceneObject* loading) { _frontLoading = engine::Ref<engine::SceneObject>(loading); }

private:
    engine::Ref<engine::SceneObject> _frontLoading;
};

} // namespace tambrell
