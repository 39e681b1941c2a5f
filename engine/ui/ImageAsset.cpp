#include "engine/ui/ImageAsset.h"

#include "engine/assets/AssetStore.h"

#include <stb_image.h>

#include <climits>

namespace engine {
namespace {

std::shared_ptr<Texture> Decode(const std::string& key, const std::filesystem::path& file,
                                const std::vector<std::uint8_t>& bytes) {
    std::string what = "image '" + key + "' (" + file.string() + ")";
    if (bytes.empty()) throw AssetError(what + ": empty file, not a picture");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw AssetError(what + ": file too large");
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) throw AssetError(what + ": not a picture that can be read (" + stbi_failure_reason() + ")");
    std::vector<std::uint8_t> px(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    auto t = std::make_shared<Texture>();
    t->SetPixels(w, h, std::move(px));
    return t;
}

} // namespace

void RegisterImageDecoder(AssetStore& store) {
    store.RegisterDecoder("image", [](const std::string& key, const std::filesystem::path& file,
                                      std::vector<std::uint8_t> bytes) {
        auto a = std::make_shared<ImageAsset>();
        a->Texture = Decode(key, file, bytes);
        a->Bytes = std::move(bytes);
        a->FullPath = file.string();
        return std::static_pointer_cast<Asset>(a);
    });
}

} // namespace engine
