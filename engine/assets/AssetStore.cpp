#include "engine/assets/AssetStore.h"

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <fstream>
#include <iterator>

namespace engine {
namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError("cannot open " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AssetError("cannot read " + file.string());
    return bytes;
}

} // namespace

AssetStore::AssetStore(MainThreadQueue& mainThread) : _main(mainThread) {
    RegisterDecoder("json", [](const std::string&, const std::filesystem::path& file, std::vector<std::uint8_t> bytes) {
        auto a = std::make_shared<JsonAsset>();
        try {
            a->Data = ParseJsonText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        } catch (const JsonTextError& e) {
            throw AssetError(file.string() + ": not valid JSON: " + e.what());
        }
        return std::static_pointer_cast<Asset>(a);
    });
    RegisterDecoder("text", [](const std::string&, const std::filesystem::path&, std::vector<std::uint8_t> bytes) {
        auto a = std::make_shared<TextAsset>();
        a->Text.assign(bytes.begin(), bytes.end());
        return std::static_pointer_cast<Asset>(a);
    });
    auto binary = [](const std::string&, const std::filesystem::path& file, std::vector<std::uint8_t> bytes) {
        auto a = std::make_shared<BinaryAsset>();
        a->Bytes = std::move(bytes);
        a->FullPath = file.string();
        return std::static_pointer_cast<Asset>(a);
    };
    for (const char* t : {"binary", "font", "image", "sound"}) RegisterDecoder(t, binary);
    _worker = std::thread([this] { WorkerLoop(); });
}

AssetStore::~AssetStore() { Shutdown(); }

void AssetStore::Shutdown() {
    {
        std::lock_guard lock(_workMutex);
        if (_stopping) return;
        _stopping = true;
    }
    *_alive = false;
    _workCv.notify_all();
    if (_worker.joinable()) _worker.join();
}

void AssetStore::OpenCatalog(const std::filesystem::path& root) {
    _root = root;
    auto file = root / "catalog.json";
    nlohmann::json j;
    auto bytes = ReadFile(file);
    try {
        j = ParseJsonText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const JsonTextError& e) {
        throw AssetError(file.string() + ": not valid JSON: " + e.what());
    }
    if (!j.is_object() || !j.contains("assets") || !j["assets"].is_object())
        throw AssetError(file.string() + ": expected an object with an \"assets\" object");
    for (auto& [key, e] : j["assets"].items()) {
        if (!e.is_object() || !e.contains("type") || !e["type"].is_string() || !e.contains("path") ||
            !e["path"].is_string())
            throw AssetError(file.string() + ": entry \"" + key + "\": expected {\"type\": text, \"path\": text}");
        auto type = e["type"].get<std::string>();
        if (!_decoders.count(type))
            throw AssetError(file.string() + ": entry \"" + key + "\": unknown type \"" + type + "\"");
        AddFile(key, type, e["path"].get<std::string>());
    }
}

void AssetStore::AddFile(const std::string& key, const std::string& type, const std::string& relativePath) {
    _entries[key] = Entry{type, relativePath, {}};
}

void AssetStore::RegisterPrefab(const std::string& key, std::function<void(SceneObject&)> build) {
    _entries[key] = Entry{"prefab", {}, std::move(build)};
}

void AssetStore::RegisterDecoder(const std::string& type, Decoder decoder) {
    std::lock_guard lock(_workMutex);
    _decoders[type] = std::move(decoder);
}

void AssetStore::Unregister(const std::string& key) {
    _entries.erase(key);
    _cache.erase(key);
}

bool AssetStore::Has(const std::string& key) const { return _entries.count(key) != 0; }

void AssetStore::Release(const std::string& key) { _cache.erase(key); }

void AssetStore::PostWork(std::function<void()> work) {
    {
        std::lock_guard lock(_workMutex);
        _work.push_back(std::move(work));
    }
    _workCv.notify_one();
}

void AssetStore::WorkerLoop() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(_workMutex);
            _workCv.wait(lock, [&] { return _stopping || !_work.empty(); });
            if (_work.empty()) return; // stopping, nothing left
            job = std::move(_work.front());
            _work.pop_front();
        }
        job();
    }
}

Task<std::shared_ptr<Asset>> AssetStore::Load(const std::string& key) {
    if (auto it = _cache.find(key); it != _cache.end()) return Task<std::shared_ptr<Asset>>::FromResult(it->second);

    auto entry = _entries.find(key);
    if (entry == _entries.end())
        return Task<std::shared_ptr<Asset>>::FromError(
            std::make_exception_ptr(AssetError("no asset with key '" + key + "'")));

    if (entry->second.Type == "prefab") {
        auto p = std::make_shared<PrefabAsset>();
        p->Key = key;
        p->Type = "prefab";
        p->Build = entry->second.Build;
        _cache[key] = p;
        return Task<std::shared_ptr<Asset>>::FromResult(p);
    }

    TaskCompletionSource<std::shared_ptr<Asset>> tcs;
    auto task = tcs.GetTask();
    auto& waiting = _inFlight[key];
    waiting.push_back(tcs);
    if (waiting.size() > 1) return task; // shares the load already running

    Decoder decoder;
    {
        std::lock_guard lock(_workMutex);
        decoder = _decoders.at(entry->second.Type);
    }
    auto file = _root / entry->second.Path;
    auto type = entry->second.Type;
    auto path = entry->second.Path;
    ++_fileLoads;
    _main.BeginWork();
    std::weak_ptr<bool> alive = _alive;
    PostWork([this, key, file, type, path, decoder, alive] {
        std::shared_ptr<Asset> asset;
        std::exception_ptr error;
        try {
            asset = decoder(key, file, ReadFile(file));
            if (!asset) throw AssetError("asset '" + key + "' (" + path + ") decoded to nothing");
            asset->Key = key;
            asset->Type = type;
            if (auto* j = dynamic_cast<JsonAsset*>(asset.get())) j->Path = path;
            if (auto* t = dynamic_cast<TextAsset*>(asset.get())) t->Path = path;
            if (auto* b = dynamic_cast<BinaryAsset*>(asset.get())) b->Path = path;
        } catch (const std::exception& e) {
            error = std::make_exception_ptr(AssetError("asset '" + key + "': " + e.what()));
        }
        _main.PostAndEnd([this, key, asset, error, alive] {
            auto a = alive.lock();
            if (!a || !*a) return;
            auto waiting = std::move(_inFlight[key]);
            _inFlight.erase(key);
            if (error) {
                for (auto& t : waiting) t.SetError(error);
                return;
            }
            _cache[key] = asset;
            for (auto& t : waiting) t.SetResult(asset);
        });
    });
    return task;
}

} // namespace engine
