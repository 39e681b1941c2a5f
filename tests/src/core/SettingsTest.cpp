// The configuration: the committed defaults load, layers change only their
// keys, and a bad file stops start-up with one line naming file, key and type.
#include "core/Const.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using namespace tambrell;

namespace {

std::filesystem::path Write(const std::string& name, const std::string& text) {
    auto p = std::filesystem::temp_directory_path() / name;
    std::ofstream(p) << text;
    return p;
}

} // namespace

TEST(SettingsTest, DefaultsLoadAndKeepServerSettingsEmpty) {
    Settings s;
    s.Layer(Settings::DefaultFile());
    for (auto& k : Settings::Keys()) EXPECT_TRUE(s.Has(k.Name)) << k.Name << " has no default";
    EXPECT_EQ(s.Text("GAME_ID"), "");
    EXPECT_EQ(s.Text("SERVER_KEY_SECRET"), "");
    EXPECT_EQ(s.Text("GAME_SECRET").size(), 32u);
    Const::Apply(s);
    EXPECT_EQ(Const::URL_REQUEST, "");

    auto layer = Write("tambrell-layer.json", R"({"URL_BASE": "https://127.0.0.1:8443/", "television": true})");
    s.Layer(layer);
    EXPECT_TRUE(s.Bool("television"));
    EXPECT_EQ(s.Text("gameServices"), "local"); // untouched by the layer
    Const::Apply(s);
    EXPECT_EQ(Const::URL_REQUEST, "https://127.0.0.1:8443/api/v2/request");
    std::filesystem::remove(layer);
}

TEST(SettingsTest, BadFilesNameTheFileTheKeyAndWhatWasExpected) {
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"{ not json", "not valid JSON"},
        {"[1, 2]", "expected a JSON object"},
        {R"({"television": "yes"})", "key \"television\": expected true or false, got a text"},
        {R"({"GAME_ID": 12})", "key \"GAME_ID\": expected a text, got an integer"},
        {R"({"gameServices": "cloud"})", "key \"gameServices\": expected one of \"local\", \"none\", got \"cloud\""},
        {R"({"TIMEOUT": 3})", "key \"TIMEOUT\": no such setting"},
        {R"({"ads": "test"})", "key \"ads\": expected one of \"simulated\", \"off\", \"fail\", got \"test\""},
        {R"({"STORE_PAGE_URL": "http://tambrell.example"})",
         "key \"STORE_PAGE_URL\": expected an https:// address, got \"http://tambrell.example\""},
        // Texts that fail inside the JSON library, each named by the key being read.
        {R"({"URL_BASE": 1e999})", "key \"URL_BASE\": not valid JSON (number overflow"},
        {R"({"television": false, "GAME_ID": "\xff\xfe"})", "key \"GAME_ID\": not valid JSON (parse error"},
        {R"({"URL_BASE": "https://exa)", "key \"URL_BASE\": not valid JSON"},
        {"", "not valid JSON (parse error at line 1, column 1"},
    };
    const std::string deep = R"({"television": )" + std::string(100000, '[');
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({deep.c_str(), "key \"television[0][0][0]"});
    all.push_back({deep.c_str(), "nested deeper than 64 levels"});
    for (auto& c : all) {
        auto file = Write("tambrell-bad.json", c.text);
        Settings s;
        s.Layer(Settings::DefaultFile());
        bool before = s.Bool("television");
        try {
            s.Layer(file);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SettingsError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(file.string()), std::string::npos) << m;
            EXPECT_NE(m.find(c.expected), std::string::npos) << m;
            EXPECT_EQ(m.find('\n'), std::string::npos) << "one line: " << m;
            EXPECT_LT(m.size(), 400u) << m;
            for (unsigned char ch : m) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "printable: " << m;
        }
        EXPECT_EQ(s.Bool("television"), before) << "a refused layer changes nothing";
        std::filesystem::remove(file);
    }
    EXPECT_THROW(Settings().Layer("/nonexistent/tambrell.json"), SettingsError);
}

TEST(SettingsTest, TheUsersOwnFileIsLaidOverTheShippedOne) {
    // The user's folders come from the environment: each case sets it and the
    // test puts it back.
    struct Env {
        std::string name;
        std::optional<std::string> old;
        explicit Env(std::string n) : name(std::move(n)) {
            if (const char* v = std::getenv(name.c_str())) old = v;
        }
        void Set(const std::string& v) const { setenv(name.c_str(), v.c_str(), 1); }
        ~Env() {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    } xdg("XDG_CONFIG_HOME"), home("HOME");
    auto root = std::filesystem::temp_directory_path() / "tambrell-settings-user";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "xdg" / "tambrell");
    std::filesystem::create_directories(root / "home" / ".config" / "tambrell");
    std::ofstream(root / "xdg" / "tambrell" / "tambrell.json") << R"({"television": true})";
    std::ofstream(root / "home" / ".config" / "tambrell" / "tambrell.json") << R"({"ads": "fail"})";
    home.Set((root / "home").string());

    struct Case {
        std::string xdgValue;
        std::filesystem::path file;
        bool television;
        std::string ads;
    } cases[] = {
        {(root / "xdg").string(), root / "xdg" / "tambrell" / "tambrell.json", true, "simulated"},
        // A relative XDG path is ignored: ~/.config is used.
        {"relative/xdg", root / "home" / ".config" / "tambrell" / "tambrell.json", false, "fail"},
        // No file of the user's: the shipped settings alone.
        {(root / "empty").string(), root / "empty" / "tambrell" / "tambrell.json", false, "simulated"},
    };
    for (auto& c : cases) {
        xdg.Set(c.xdgValue);
        EXPECT_EQ(Settings::UserFile(), c.file) << c.xdgValue;
        Settings s;
        s.LayerShipped();
        EXPECT_EQ(s.Bool("television"), c.television) << c.xdgValue;
        EXPECT_EQ(s.Text("ads"), c.ads) << c.xdgValue;
        EXPECT_EQ(s.Text("gameServices"), "local") << "the shipped keys stay under the user's";
        EXPECT_EQ(s.Sources().size(), std::filesystem::exists(c.file) ? 2u : 1u);
    }

    // A bad file of the user's stops start-up naming it.
    xdg.Set((root / "xdg").string());
    std::ofstream(root / "xdg" / "tambrell" / "tambrell.json") << R"({"television": 1})";
    try {
        Settings().LayerShipped();
        ADD_FAILURE() << "a bad user file was accepted";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find((root / "xdg" / "tambrell" / "tambrell.json").string()), std::string::npos)
            << e.what();
    }
    std::filesystem::remove_all(root);
}
