// The asset catalogue and the JSON assets (the game's tables, its settings,
// its languages) come from files a player can edit: any text gives the
// error of its kind, naming the file and the member, and changes nothing.
#include "engine/assets/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace engine;

namespace {

struct Hostile {
    const char* name;
    std::string text;
    const char* expected; ///< part of the error
};

/// Texts that fail inside the JSON library rather than in the reader's checks.
std::vector<Hostile> HostileTexts(const std::string& member) {
    return {
        {"number beyond a double", "{\"" + member + "\": 1e999}", "number overflow"},
        {"number beyond a double, negative", "{\"" + member + "\": [-1e400]}", "number overflow"},
        {"deep nesting", "{\"" + member + "\": " + std::string(500000, '['), "nested deeper than 64 levels"},
        {"invalid UTF-8", "{\"" + member + "\": \"\xed\xa0\x80\"}", "ill-formed UTF-8"},
        {"truncated", "{\"" + member + "\": {\"type\": \"js", "parse error"},
        {"NUL in the middle", std::string("{\"a\":1\0}", 8), "parse error"},
    };
}

class HostileJsonAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("tambrell-hostile-assets-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(_dir / name, std::ios::binary | std::ios::trunc) << text;
    }
    std::filesystem::path _dir;
};

} // namespace

TEST_F(HostileJsonAssetTest, CatalogueRefusesEachTextNamingFileAndMemberAndKeepsItsEntries) {
    MainThreadQueue queue;
    AssetStore store(queue);
    Write("catalog.json", R"({"assets": {"Kept": {"type": "json", "path": "kept.json"}}})");
    store.OpenCatalog(_dir);
    auto cases = HostileTexts("assets");
    cases.push_back({"entry path is a number", R"({"assets": {"Logo": {"type": "json", "path": 7}}})",
                     "entry \"Logo\": expected"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("catalog.json", c.text);
        try {
            store.OpenCatalog(_dir);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find((_dir / "catalog.json").string()), std::string::npos) << m;
            EXPECT_NE(m.find(c.expected), std::string::npos) << m;
            if (m.find("not valid JSON") != std::string::npos && c.text.starts_with("{\"assets\"")) {
                EXPECT_NE(m.find("member \"assets"), std::string::npos) << m;
            }
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not an asset error: " << e.what();
        }
        EXPECT_TRUE(store.Has("Kept")) << "a refused catalogue drops nothing that was read before";
        EXPECT_FALSE(store.Has("Logo"));
    }
}

TEST_F(HostileJsonAssetTest, JsonAssetsFailTheirLoadNamingFileAndMember) {
    const auto cases = HostileTexts("dataArray");
    std::string catalogue = R"({"assets": {)";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Write("t" + std::to_string(i) + ".json", cases[i].text);
        catalogue += (i ? ", " : "") + std::string("\"T") + std::to_string(i) + "\": {\"type\": \"json\", \"path\": \"t" +
                     std::to_string(i) + ".json\"}";
    }
    Write("catalog.json", catalogue + "}}");
    EngineConfig config;
    config.AssetRoot = _dir;
    Engine engine(config);
    std::vector<Task<std::shared_ptr<Asset>>> loads;
    for (std::size_t i = 0; i < cases.size(); ++i) loads.push_back(engine.Assets().Load("T" + std::to_string(i)));
    engine.RunFrame();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(loads[i].IsDone());
        auto m = loads[i].ErrorMessage();
        EXPECT_NE(m.find("t" + std::to_string(i) + ".json: not valid JSON"), std::string::npos) << m;
        EXPECT_NE(m.find(cases[i].expected), std::string::npos) << m;
        if (i < 5) {
            EXPECT_NE(m.find("member \"dataArray"), std::string::npos) << m;
        }
        EXPECT_FALSE(engine.Assets().IsCached("T" + std::to_string(i)));
    }
}
