#pragma once
// Image assets (catalogue type "image"): decoded to pixels on the asset
// worker, drawn by an Image as its Sprite. The file's bytes stay readable as
// for any binary asset.

#include "engine/assets/Asset.h"
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

class AssetStore;

class ImageAsset : public BinaryAsset {
public:
    std::shared_ptr<engine::Texture> Texture;
};

/// Makes `store` decode "image" files (PNG, JPEG, ...) to ImageAsset; a file
/// that is not a picture fails its load with an AssetError naming the key and
/// the file.
void RegisterImageDecoder(AssetStore& store);

} // namespace engine
