#include "engine/ui/ImageAsset.h"

#include "engine/assets/AssetStore.h"

namespace engine {

void RegisterImageDecoder(AssetStore& store) {
    store.RegisterDecoder("image", [](const std::string& key, const std::filesystem::path& file,
                                      std::vector<std::uint8_t> bytes) {
        auto a = std::make_shared<ImageAsset>();
        try {
            a->Texture = Texture::Decode(bytes, file.string());
        } catch (const TextureError& e) {
            throw AssetError("image '" + key + "': " + e.what());
        }
        a->Bytes = std::move(bytes);
        a->FullPath = file.string();
        return std::static_pointer_cast<Asset>(a);
    });
}

} // namespace engine
