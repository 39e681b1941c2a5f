#pragma once
// The small records of the slot machine: a face to show, the picture
// catalogue of items and tier backgrounds, one timed phase of the reel and
// the settings of its stopping animation.

#include "core/Enum.h"
#include "engine/anim/Ease.h"
#include "engine/anim/Tween.h"

#include <memory>
#include <vector>

namespace engine {
class Texture;
}

namespace tambrell {

/// A face to show on the reel.
struct SpriteList {
    tambrell::ItemId ItemId = tambrell::ItemId::Ball0;
    tambrell::ItemTier ItemTier = tambrell::ItemTier::Metal;
    bool operator==(const SpriteList&) const = default;
};

struct ItemList {
    tambrell::ItemId ItemId = tambrell::ItemId::Ball0;
    std::shared_ptr<engine::Texture> Sprite;
};

struct TierList {
    ItemTier TierId = ItemTier::Metal;
    /// The tier's background picture.
    std::shared_ptr<engine::Texture> Sprite;
};

/// The picture catalogue shared by the reel, the prize popup and the inventory.
struct GachaList {
    std::vector<tambrell::ItemList> ItemList;
    std::vector<tambrell::TierList> TierList;
};

/// One timed phase of the reel.
struct SlotMachineTime {
    /// Faces to scroll in the phase.
    int count = 1;
    /// Seconds over which the phase's movement runs.
    float time = 1;
};

/// The stopping animation: out past the stop by (overMultiple - 1) of a face
/// over tik_time, then back to one face below the start over tok_time.
struct SlotMachineTikTokAni {
    float overMultiple = 1.2f;
    float tik_time = 2.6f;
    float tok_time = 0.35f;
    float tok_delay = 0;
    engine::Ease tok_ease = engine::Ease::OutExpo;
    engine::TweenHandle outTween;
    engine::TweenHandle inTween;
};

} // namespace tambrell
