#pragma once
// Assets by kind. File assets are decoded on the asset worker thread (they
// must not touch scene objects); prefabs are builders registered from content/.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Asset {
public:
    virtual ~Asset() = default;
    std::string Key;
    /// The catalogue type ("json", "text", "binary", "font", "image", "prefab", ...).
    std::string Type;
};

class JsonAsset : public Asset {
public:
    nlohmann::json Data;
    /// Path relative to the asset folder, for error messages ("tables/StaticStage.json").
    std::string Path;
};

class TextAsset : public Asset {
public:
    std::string Text;
    std::string Path;
};

/// Raw bytes of a file (fonts, images and sounds until a decoder for their
/// type is registered).
class BinaryAsset : public Asset {
public:
    std::vector<std::uint8_t> Bytes;
    std::string Path;
    /// Absolute path on disk, for libraries that open files themselves.
    std::string FullPath;
};

/// A scene-object asset: instantiating runs the builder on a fresh object
/// named by the key.
class PrefabAsset : public Asset {
public:
    std::function<void(SceneObject&)> Build;
};

/// A key the store does not hold, a file that cannot be read or decoded, an
/// asset of another type than asked.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace engine
