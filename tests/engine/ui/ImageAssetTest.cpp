// Image files decode on the asset worker into pixels a sprite can draw; a
// file that is not a picture fails its load with the key and file named.
#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/ImageAsset.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

using namespace engine;

TEST(ImageAsset, PngFilesDecodeTopRowFirstAndBrokenOnesFailNamingTheKey) {
    auto dir = std::filesystem::temp_directory_path() / "tambrell-image-asset";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "catalog.json") << R"({"assets": {"Pic": {"type": "image", "path": "pic.png"},
                                                           "Broken": {"type": "image", "path": "broken.png"}}})";
    // 2 x 2: red, green on top; blue, white below.
    const unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    ASSERT_NE(stbi_write_png((dir / "pic.png").c_str(), 2, 2, 4, px, 8), 0);
    std::ofstream(dir / "broken.png") << "not a picture";

    EngineConfig config;
    config.AssetRoot = dir;
    Engine engine(config);
    auto pic = engine.Assets().LoadAs<ImageAsset>("Pic");
    auto broken = engine.Assets().Load("Broken");
    engine.RunFrame();

    ASSERT_TRUE(pic.IsDone());
    ASSERT_FALSE(pic.IsFailed()) << pic.ErrorMessage();
    auto texture = pic.Result()->Texture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->Height(), 2);
    EXPECT_EQ(texture->Pixels(), std::vector<std::uint8_t>(std::begin(px), std::end(px)));
    EXPECT_FALSE(pic.Result()->Bytes.empty()) << "the file's bytes stay readable";

    ASSERT_TRUE(broken.IsFailed());
    auto message = broken.ErrorMessage();
    EXPECT_NE(message.find("Broken"), std::string::npos) << message;
    EXPECT_NE(message.find("broken.png"), std::string::npos) << message;
    std::filesystem::remove_all(dir);
}
