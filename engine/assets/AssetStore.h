#pragma once
// The asset store: key -> asset, loaded asynchronously.
//
// File assets are listed in assets/catalog.json:
//   {"assets": {"StaticStage": {"type": "json", "path": "tables/StaticStage.json"}, ...}}
// Scene-object assets (prefabs) are registered in code. File work (reading and
// decoding) runs on one worker thread; completion runs on the main thread
// through the engine's main-thread queue. A loaded asset stays cached under
// its key until Release(key).

#include "engine/assets/Asset.h"
#include "engine/routine/Task.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class MainThreadQueue;

class AssetStore {
public:
    /// Decodes a file's bytes into an asset, on the worker thread.
    using Decoder = std::function<std::shared_ptr<Asset>(const std::string& key, const std::filesystem::path& file,
                                                         std::vector<std::uint8_t> bytes)>;

    explicit AssetStore(MainThreadQueue& mainThread);
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    /// Reads the catalogue of `root` (root/catalog.json). Throws AssetError
    /// naming the file and the entry when it is malformed.
    void OpenCatalog(const std::filesystem::path& root);
    /// Adds or replaces a file entry (tests; tools).
    void AddFile(const std::string& key, const std::string& type, const std::string& relativePath);
    void RegisterPrefab(const std::string& key, std::function<void(SceneObject&)> build);
    void RegisterDecoder(const std::string& type, Decoder decoder);
    /// Forgets a key entirely (tests that simulate a missing asset).
    void Unregister(const std::string& key);

    bool Has(const std::string& key) const;
    const std::filesystem::path& Root() const { return _root; }

    /// Completes with the asset, or fails with AssetError naming the key.
    Task<std::shared_ptr<Asset>> Load(const std::string& key);
    template <class T> Task<std::shared_ptr<T>> LoadAs(std::string key);

    /// Drops the cached asset of `key`; the next Load reads it again.
    void Release(const std::string& key);
    bool IsCached(const std::string& key) const { return _cache.count(key) != 0; }
    /// Number of file reads done so far (tests check caching with it).
    int FileLoads() const { return _fileLoads; }

    /// Waits for the worker to finish and stops it.
    void Shutdown();

private:
    struct Entry {
        std::string Type;
        std::string Path;
        std::function<void(SceneObject&)> Build;
    };
    void WorkerLoop();
    void PostWork(std::function<void()> work);

    MainThreadQueue& _main;
    std::filesystem::path _root;
    std::map<std::string, Entry> _entries;
    std::map<std::string, std::shared_ptr<Asset>> _cache;
    std::map<std::string, std::vector<TaskCompletionSource<std::shared_ptr<Asset>>>> _inFlight;
    std::map<std::string, Decoder> _decoders;
    int _fileLoads = 0;

    std::mutex _workMutex;
    std::condition_variable _workCv;
    std::deque<std::function<void()>> _work;
    bool _stopping = false;
    std::thread _worker;
    /// Cleared at shutdown so completions posted late do nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

template <class T> Task<std::shared_ptr<T>> AssetStore::LoadAs(std::string key) {
    auto asset = co_await Load(key);
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (!typed) throw AssetError("asset '" + key + "' is of type '" + asset->Type + "', not the type asked for");
    co_return typed;
}

} // namespace engine
