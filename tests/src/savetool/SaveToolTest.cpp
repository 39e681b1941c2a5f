// tambrell-save, driven as a player's support would drive it: the built
// binary, run as a child process on a temporary data folder.

#include "core/Settings.h"
#include "data/DeviceData.h"
#include "data/PlayerPrefManager.h"
#include "data/RecordReader.h"
#include "data/UserData.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/SettingsFile.h"
#include "crypto/Encryption.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Runs the built tambrell-save as a child process on a temporary folder and judges it by its exit
// code, its two outputs and the files it leaves. Run carries out the command, and InFolder points
// it at the test's folder. What the tool stores is read back with the game's own cipher, settings
// format and record reader, so tool and game have to agree. Damage is planted by writing files
// directly, and a refusal is proved by comparing Snapshots taken before and after. The exit codes
// are 0 for success, 1 for refused or damaged data and 2 for a wrong command line. This
// declaration gives the child the environment of the test.
extern char** environ;

namespace tambrell {
namespace {

namespace fs = std::filesystem;

// Code stays -1 when the child could not be started, a value that no finished child gives.
struct RunResult {
    int Code = -1;
    std::string Out;
    std::string Err;
};

// A file that cannot be opened gives an empty text and no error, so callers see a missing file as
// empty.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT needs a function returning void, hence no result. A failure here ends only this helper;
// the calling test goes on and is marked as failed.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Read from the default settings file, the same source the tool uses when it gets no --config, so
// that both seal with the same phrase.
std::string PassPhrase() {
    Settings settings;
    settings.Layer(Settings::DefaultFile());
    return settings.Text("GAME_SECRET");
}

std::string UserJson() { return ToJsonText(UserData("player@example.com")); }
std::string DeviceJson() {
    DeviceData device;
    device.SetDefault();
    // A quarter has an exact binary form, so it comes through JSON text and back without rounding.
    device.BGM = 0.25f;
    return ToJsonText(device);
}

/// Every file in the folder with its bytes; nothing when there is no folder.
std::optional<std::map<std::string, std::string>> Snapshot(const fs::path& folder) {
    // No folder and an empty folder are different results: nullopt for the first, an empty map for
    // the second. Tests rely on this to notice a folder that was created by mistake.
    if (!fs::exists(folder)) return std::nullopt;
    std::map<std::string, std::string> files;
    for (auto& entry : fs::directory_iterator(folder)) files[entry.path().filename()] = ReadFile(entry.path());
    return files;
}

/// Names of the files that differ between two snapshots ("(folder)" when one
/// of them has no folder), so a failure says what changed.
std::vector<std::string> Changes(const std::optional<std::map<std::string, std::string>>& before,
                                 const std::optional<std::map<std::string, std::string>>& after) {
    // When exactly one side has a folder, that is the whole difference. When neither has one,
    // there is nothing to compare and the list stays empty.
    if (before.has_value() != after.has_value()) return {"(folder)"};
    std::vector<std::string> changed;
    if (!before) return changed;
    for (auto& [name, bytes] : *before)
        if (!after->contains(name) || after->at(name) != bytes) changed.push_back(name);
    // The first loop has found the files that were changed or removed, so this one adds only new
    // names. With a and b before, and a changed a and a new c after, the result is a, b, c.
    for (auto& [name, bytes] : *after)
        if (!before->contains(name)) changed.push_back(name);
    return changed;
}

/// Whether `text` holds a line that begins with `start` and contains `part`.
bool HasLine(const std::string& text, const std::string& start, const std::string& part) {
    // Both conditions must hold on the same line, so a reason printed for one record cannot pass
    // for the reason of another.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

// Gives each test a temporary root with the data folder below it, and the ways to run the tool on
// it. The data folder itself is not created here, because several tests check whether the tool
// creates it. Records can be stored through the tool with PutBoth, or past its checks with
// WriteStore.
class SaveToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // build/tests/test_src_savetool -> build/tambrell-save
        _binary = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tambrell-save";
        // Stops SetUp before the root is set; TearDown then finds it empty and removes nothing.
        if (!fs::exists(_binary)) GTEST_FAIL() << "tambrell-save is not built at " << _binary << " (ninja tambrell-save)";
        std::string pattern = (fs::temp_directory_path() / "savetool-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern itself, so the root is taken from
        // pattern only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        _root = pattern;
        _folder = _root / "data";
        _secret = PassPhrase();
    }
    void TearDown() override {
        // The error code version does not throw, so a file that cannot be removed does not turn
        // into a failure of the test.
        std::error_code ec;
        if (!_root.empty()) fs::remove_all(_root, ec);
    }

    RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        RunResult result;
        // The child's input and outputs are files and not pipes: it can write any amount while the
        // parent waits, with no full pipe to block both. They lie beside the data folder and not
        // in it, so they never appear in a Snapshot.
        const fs::path in = _root / "stdin", out = _root / "stdout", err = _root / "stderr";
        WriteFile(in, input);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The strings must stay alive and in place until the spawn, as argv only points into them.
        // That is why the list is completed before the first pointer is taken. Its first entry is
        // the program name, by convention.
        std::vector<std::string> all = {_binary.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        // The null pointer marks the end of the list for posix_spawn.
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, _binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        // With no child there is nothing to wait for and no output to read.
        if (spawned != 0) return result;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal gives 128 plus the signal number, as a shell reports it:
        // signal 11 becomes 139. A crash can therefore not be taken for the tool's own codes 0, 1
        // and 2.
        result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Read only after waitpid, when the child has ended and its output is complete.
        result.Out = ReadFile(out);
        result.Err = ReadFile(err);
        // Whatever the command, the pass phrase is never shown.
        EXPECT_EQ(result.Out.find(_secret), std::string::npos);
        EXPECT_EQ(result.Err.find(_secret), std::string::npos);
        return result;
    }
    std::vector<std::string> InFolder(std::vector<std::string> args) const {
        args.push_back("--data-dir");
        args.push_back(_folder.string());
        return args;
    }
    // Two commands, so two generations of the store: after the second put the backup holds the
    // store as it was with the player record alone. Tests that need both records in the backup
    // call this twice.
    void PutBoth() {
        ASSERT_EQ(Run(InFolder({"put", "User"}), UserJson()).Code, 0);
        ASSERT_EQ(Run(InFolder({"put", "Device"}), DeviceJson()).Code, 0);
    }
    engine::SettingsFile::Entries StoredEntries(const std::string& file = "settings.dat") const {
        // Decoded with the game's own reader. If that fails the test is marked as failed and gets
        // an empty set of entries, so no missing value is dereferenced here.
        auto decoded = engine::SettingsFile::Decode(ReadFile(_folder / file));
        EXPECT_TRUE(decoded.Value) << decoded.Problem;
        return decoded.Value.value_or(engine::SettingsFile::Entries{});
    }
    // Writes the store without the tool, to plant records that put would refuse. It makes no
    // backup.
    void WriteStore(const engine::SettingsFile::Entries& entries) {
        fs::create_directories(_folder);
        WriteFile(_folder / "settings.dat", engine::SettingsFile::Encode(entries));
    }
    // Every call gives a different text for the same input, because salt and vector are fresh.
    // Tests therefore compare what is deciphered, not the sealed form.
    std::string Seal(const std::string& text) const { return Encryption::Encrypt(text, _secret); }

    fs::path _binary, _root, _folder;
    std::string _secret;
};

// --- seal and open -----------------------------------------------------------

TEST_F(SaveToolTest, SealThenOpenGivesTheTextBackExactly) {
    auto sealed = Run({"seal"}, R"({"a":1})");
    ASSERT_EQ(sealed.Code, 0) << sealed.Err;
    // open takes seal's line as it comes, newline included, and adds nothing.
    auto opened = Run({"open"}, sealed.Out);
    ASSERT_EQ(opened.Code, 0) << opened.Err;
    EXPECT_EQ(opened.Out, R"({"a":1})");
    // Sealing the same text again must give another line; equal lines would show the reader of two
    // stores that their records are equal.
    EXPECT_NE(Run({"seal"}, R"({"a":1})").Out, sealed.Out) << "a fresh salt and vector for every seal";
}

TEST_F(SaveToolTest, SealedTextIsTheGameStorageFormOfWholeBlocks) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The lengths lie around the 32-byte block: 0 and 31 fit into one block, 32 already needs a
    // second one for its padding, and 600 needs 19.
    for (std::size_t length : {0u, 1u, 31u, 32u, 600u}) {
        SCOPED_TRACE(length);
        const std::string plain(length, 'x');
        auto sealed = Run({"seal"}, plain);
        ASSERT_EQ(sealed.Code, 0) << sealed.Err;
        ASSERT_FALSE(sealed.Out.empty());
        ASSERT_EQ(sealed.Out.back(), '\n');
        const std::string text = sealed.Out.substr(0, sealed.Out.size() - 1);
        ASSERT_EQ(text.size() % 4, 0u);
        // Counts the "=" at the end: everything behind the last other character. Base64 allows at
        // most two.
        const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
        ASSERT_LE(padding, 2u);
        EXPECT_EQ(text.substr(0, text.size() - padding).find_first_not_of(alphabet), std::string::npos) << text;
        // Four characters carry three bytes, less one for each "=". For 32 characters of text the
        // sealed form has 172 characters and one "=", so 172 / 4 * 3 - 1 = 128 bytes: 64 of salt
        // and vector and two blocks of 32.
        const std::size_t bytes = text.size() / 4 * 3 - padding;
        // Salt and vector, then the text padded up to the next whole 32-byte block.
        EXPECT_EQ(bytes, 64 + (length / 32 + 1) * 32);
        if (length == 0) {
            // The smallest sealed text: 64 bytes and one block of padding make 96 bytes, which are
            // 128 characters without any "=".
            EXPECT_EQ(text.size(), 128u);
        }
        // The game's own cipher reads what the tool sealed.
        EXPECT_EQ(Encryption::Decrypt(text, _secret), plain);
    }
}

TEST_F(SaveToolTest, OpenAndSealRefuseBadInputClearly) {
    struct Case { const char* name; std::string input; };
    // Each input fails at a later stage than the one before. "QUJD" is sound Base64 but only 3
    // bytes, less than the 64 of salt and vector. The cut text has 140 characters, thus 105 bytes,
    // and the 41 after the header are no multiple of 32. The last one is whole and fails only
    // because its pass phrase differs.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not Base64", "this is not a sealed text!"},
        {"shorter than the header", "QUJD"},
        {"not whole blocks", Encryption::Encrypt("a longer text that takes two blocks", _secret).substr(0, 140)},
        {"another pass phrase", Encryption::Encrypt(R"({"a":1})", "0123456789abcdefghijklmnopqrstuv")},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Run({"open"}, c.input);
        EXPECT_EQ(result.Code, 1);
        EXPECT_TRUE(result.Out.empty());
        // The same message for all five, so the user learns that the input is unusable, and the
        // output stays empty so that a pipe receives nothing.
        EXPECT_NE(result.Err.find("tambrell-save open: the input is not a storage cipher text"), std::string::npos)
            << result.Err;
    }
    // The bytes FF and FE never occur in UTF-8, so seal has to refuse the input instead of storing
    // text that could not be read as JSON later.
    auto notText = Run({"seal"}, "\xff\xfe not UTF-8");
    EXPECT_EQ(notText.Code, 1);
    EXPECT_TRUE(notText.Out.empty());
    EXPECT_NE(notText.Err.find("tambrell-save seal:"), std::string::npos) << notText.Err;
}

TEST_F(SaveToolTest, ConfigurationLayerGivesThePassPhraseAndTheFolder) {
    const std::string other = "0123456789abcdefghijklmnopqrstuv";
    const fs::path config = _root / "layer.json";
    WriteFile(config, R"({"GAME_SECRET":")" + other + R"(","dataDir":")" + _folder.string() + R"("})");

    auto sealed = Run({"seal", "--config", config.string()}, "hello");
    ASSERT_EQ(sealed.Code, 0) << sealed.Err;
    // The last character is the newline that seal adds; it is no part of the sealed text.
    EXPECT_EQ(Encryption::Decrypt(sealed.Out.substr(0, sealed.Out.size() - 1), other), "hello");
    EXPECT_EQ(Run({"open"}, sealed.Out).Code, 1) << "the default pass phrase cannot open it";
    // The same line that the default phrase could not open, now with the layer: only the phrase
    // made the difference.
    EXPECT_EQ(Run({"open", "--config", config.string()}, sealed.Out).Out, "hello");

    // Without --data-dir the configuration's folder is used, as by the game.
    auto put = Run({"put", "Device", "--config", config.string()}, DeviceJson());
    ASSERT_EQ(put.Code, 0) << put.Err;
    // StoredEntries reads the test's folder, so finding the record there shows that dataDir was
    // followed, and deciphering it with the other phrase shows that put took the phrase from the
    // layer too.
    EXPECT_EQ(Encryption::Decrypt(StoredEntries().at("Device"), other), DeviceJson());
}

// --- put and show ----------------------------------------------------------------

TEST_F(SaveToolTest, PutStoresTheGameFormAndShowPrintsIt) {
    PutBoth();
    // Stored as the game stores it: the compact JSON form, sealed.
    auto entries = StoredEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Encryption::Decrypt(entries.at("User"), _secret), UserJson());
    EXPECT_EQ(Encryption::Decrypt(entries.at("Device"), _secret), DeviceJson());

    // Without a key: pure JSON, one object by key, that a pipe can read.
    auto show = Run(InFolder({"show"}));
    ASSERT_EQ(show.Code, 0) << show.Err;
    // Both sides are compared as parsed JSON, so spacing and the order of members do not matter;
    // what counts is that the whole output parses.
    EXPECT_EQ(Json::parse(show.Out), Json({{"User", Json::parse(UserJson())}, {"Device", Json::parse(DeviceJson())}}))
        << show.Out;
    // A sound store gives no remarks at all, so anything on the error output means that something
    // is wrong.
    EXPECT_EQ(show.Err, "");
    // --verbose names the folder and the file, on the error output only.
    auto verbose = Run(InFolder({"show", "--verbose"}));
    ASSERT_EQ(verbose.Code, 0) << verbose.Err;
    // The extra lines must not reach the standard output, or a pipe reading JSON would break.
    EXPECT_EQ(verbose.Out, show.Out);
    EXPECT_TRUE(HasLine(verbose.Err, "Data folder: ", _folder.string())) << verbose.Err;
    EXPECT_TRUE(HasLine(verbose.Err, "Settings file: ", "settings.dat")) << verbose.Err;

    // The support round trip: one record out as bare JSON, edited, put back.
    auto one = Run(InFolder({"show", "User"}));
    ASSERT_EQ(one.Code, 0) << one.Err;
    auto edited = Json::parse(one.Out);
    ASSERT_EQ(edited, Json::parse(UserJson()));
    edited["UserTotalDollar"] = 500;
    // The record goes back indented, as an editor may leave it. The layout of the input does not
    // matter to put.
    auto put = Run(InFolder({"put", "User"}), edited.dump(2));
    ASSERT_EQ(put.Code, 0) << put.Err;
    // ReadStrict is the game's own check of a record, so a pass means the game accepts what put
    // has stored.
    auto user = ReadStrict<UserData>(Encryption::Decrypt(StoredEntries().at("User"), _secret));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->UserTotalDollar, 500);
    // The previous generation stays as the backup.
    EXPECT_EQ(Encryption::Decrypt(StoredEntries("settings.dat.bak").at("User"), _secret), UserJson());

    auto check = Run(InFolder({"check"}));
    EXPECT_EQ(check.Code, 0) << check.Out;
    EXPECT_NE(check.Out.find("The store is sound"), std::string::npos);
}

TEST_F(SaveToolTest, EmptyAndAbsentFolders) {
    fs::create_directories(_folder);
    auto show = Run(InFolder({"show"}));
    EXPECT_EQ(show.Code, 0);
    // An empty folder is no error: the output is still JSON that a pipe can read, an empty object,
    // and the remarks about the absent records go to the error output.
    EXPECT_EQ(Json::parse(show.Out), Json::object()) << show.Out;
    EXPECT_TRUE(HasLine(show.Err, "User:", "no record stored")) << show.Err;
    EXPECT_TRUE(HasLine(show.Err, "Device:", "no record stored")) << show.Err;
    EXPECT_EQ(Run(InFolder({"check"})).Code, 0);
    // Asked for one record, show has nothing to print, and the code 1 keeps a script from treating
    // the empty output as a record.
    EXPECT_EQ(Run(InFolder({"show", "User"})).Code, 1) << "nothing to hand to put";
    // fs::remove takes only an empty folder and throws otherwise, so this also shows that show and
    // check have left no file in it.
    fs::remove(_folder);

    // A mistyped folder is said to be absent, and is not created.
    for (const char* command : {"show", "check"}) {
        auto result = Run(InFolder({command}));
        EXPECT_EQ(result.Code, 1) << command;
        EXPECT_NE(result.Err.find("there is no data folder " + _folder.string()), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(fs::exists(_folder));
}

TEST_F(SaveToolTest, PutRefusesAnInvalidRecordAndChangesNothing) {
    // An invalid record for a folder that does not exist yet creates nothing.
    EXPECT_EQ(Run(InFolder({"put", "Device"}), R"({"BGM":"abc"})").Code, 1);
    // The record is checked before the folder is made, so a refused put leaves no empty folder
    // behind.
    EXPECT_FALSE(fs::exists(_folder));

    PutBoth();
    const auto before = Snapshot(_folder);
    auto user = Json::parse(UserJson());
    auto device = Json::parse(DeviceJson());
    // The record is taken by value, so every case starts from the sound one and has a single
    // fault.
    auto with = [](Json record, const char* member, Json value) {
        record[member] = std::move(value);
        return record.dump();
    };
    auto without = [](Json record, const char* member) {
        record.erase(member);
        return record.dump();
    };
    // The value stays and only its name is wrong. The tool must name the unknown member and not
    // quietly use a default for the one that is gone.
    auto misspelt = device;
    misspelt["BMG"] = misspelt["BGM"];
    misspelt.erase("BGM");
    struct Case { const char* key; std::string input; const char* reason; };
    // The cases go from values out of range or of the wrong kind, through unknown and missing
    // members and a record given under the wrong key, to input that is no JSON object at all. Each
    // must be refused for its own reason, not just with any error.
    const std::vector<Case> cases = {
        {"User", with(user, "CurrentStage", 0), "CurrentStage is 0"},
        {"Device", with(device, "BGM", "abc"), "member \"BGM\": expected a number"},
        {"Device", with(device, "SFX", 1.5), "SFX is 1.5"},
        {"Device", misspelt.dump(), "member \"BMG\" names no field of DeviceData"},
        {"User", without(user, "ItemDictionary"), "member \"ItemDictionary\" is missing"},
        {"Device", UserJson(), "names no field of DeviceData"},
        {"User", "{\"UserId\": ", "not valid JSON"},
        {"User", "null", "null, not a record"},
        {"Device", "[1, 2]", "must be a JSON object"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto result = Run(InFolder({"put", c.key}), c.input);
        EXPECT_EQ(result.Code, 1);
        EXPECT_NE(result.Err.find("record is refused and nothing was changed"), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find(c.reason), std::string::npos) << result.Err;
        // All cases are compared with the one Snapshot taken before the loop, so a change made by
        // any of them shows. Comparing the list of names, not a yes or no, makes a failure say
        // which file it was.
        EXPECT_EQ(Changes(before, Snapshot(_folder)), std::vector<std::string>{});
    }
}

TEST_F(SaveToolTest, PutIsRefusedWhileTheGameHoldsTheFolder) {
    PutBoth();
    {
        // The test itself plays the running game by holding the lock. That is why the error has to
        // name the process id of the test and not that of the child.
        auto lock = engine::DataFolderLock::Acquire(_folder);
        ASSERT_TRUE(lock.Lock) << lock.Error;
        // Taken after the lock, so whatever taking it leaves in the folder does not count as a
        // change by the tool.
        const auto before = Snapshot(_folder);
        auto result = Run(InFolder({"put", "Device"}), DeviceJson());
        EXPECT_EQ(result.Code, 1);
        EXPECT_NE(result.Err.find("The data folder is in use by another running game (pid " +
                                  std::to_string(::getpid())),
                  std::string::npos)
            << result.Err;
        EXPECT_EQ(Changes(before, Snapshot(_folder)), std::vector<std::string>{});
        // Looking is allowed while the game runs.
        EXPECT_EQ(Run(InFolder({"check"})).Code, 0);
    }
    // The block has ended and the lock with it; the same command now succeeds, which shows that
    // the lock alone was the reason.
    EXPECT_EQ(Run(InFolder({"put", "Device"}), DeviceJson()).Code, 0);
}

// --- check and show on damaged folders -------------------------------------------

TEST_F(SaveToolTest, CheckNamesWhatIsDamagedAndChangesNothing) {
    // A fixed seed: the noise is the same on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(300, '\0');
    for (auto& b : noise) b = static_cast<char>(random());

    struct Case {
        const char* name;
        // Run inside the loop, after the folder has been removed, so each case builds its own
        // store from nothing and then damages it.
        std::function<void()> damage;
        std::string thing;  ///< the damaged file, or file and key
        std::string reason; ///< part of the reason given
    };
    const std::string current = (_folder / "settings.dat").string();
    const std::string backup = (_folder / "settings.dat.bak").string();
    const std::vector<Case> cases = {
        {"truncated settings file",
         [&] {
             PutBoth();
             // Cut to half, the file still begins properly but holds less than its header
             // announces, so it is told apart from a file of random bytes.
             fs::resize_file(_folder / "settings.dat", fs::file_size(_folder / "settings.dat") / 2);
             // An unfinished flush beside it: the store's own open would remove it.
             WriteFile(_folder / "settings.dat.tmp", "half a flush");
         },
         current, "the header announces"},
        {"settings file of random bytes", [&] { fs::create_directories(_folder); WriteFile(_folder / "settings.dat", noise); },
         current, "does not begin like a settings file"},
        {"backup of random bytes",
         [&] {
             PutBoth();
             WriteFile(_folder / "settings.dat.bak", noise);
         },
         backup, "does not begin like a settings file"},
        {"settings file missing beside its backup",
         [&] {
             // A single call would leave a backup with the player record alone; after two the
             // backup holds both records, and the missing settings file is the only damage.
             PutBoth();
             PutBoth();
             fs::remove(_folder / "settings.dat");
         },
         current, "missing while its backup is there"},
        {"record that does not decipher",
         [&] { WriteStore({{"User", Seal(UserJson())}, {"Device", "not a sealed text"}}); },
         current + " \"Device\"", "does not decipher"},
        {"record sealed under another pass phrase",
         [&] {
             WriteStore({{"User", Encryption::Encrypt(UserJson(), "0123456789abcdefghijklmnopqrstuv")},
                         {"Device", Seal(DeviceJson())}});
         },
         current + " \"User\"", "does not decipher"},
        {"device record whose BGM is \"abc\"",
         [&] {
             // Written into the store directly, because put would refuse this record. It deciphers
             // well, so check has to look at the fields to find the fault.
             auto device = Json::parse(DeviceJson());
             device["BGM"] = "abc";
             WriteStore({{"User", Seal(UserJson())}, {"Device", Seal(device.dump())}});
         },
         current + " \"Device\"", "does not read as DeviceData: member \"BGM\""},
        {"player record on stage 0",
         [&] {
             auto user = Json::parse(UserJson());
             user["CurrentStage"] = 0;
             WriteStore({{"User", Seal(user.dump())}, {"Device", Seal(DeviceJson())}});
         },
         current + " \"User\"", "CurrentStage is 0"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(_folder);
        c.damage();
        const auto before = Snapshot(_folder);
        auto result = Run(InFolder({"check"}));
        EXPECT_EQ(result.Code, 1);
        // Each damage must be reported twice: on its own line, and again in the list at the end.
        // The line asked for next begins with two spaces, which this one does not, so one line
        // cannot satisfy both checks.
        EXPECT_TRUE(HasLine(result.Out, "DAMAGED  " + c.thing + ":", c.reason)) << result.Out;
        EXPECT_TRUE(HasLine(result.Out, "  " + c.thing + ":", c.reason)) << "in the closing list\n" << result.Out;
        EXPECT_EQ(Changes(before, Snapshot(_folder)), std::vector<std::string>{}) << "check changed the folder";
    }
}

TEST_F(SaveToolTest, ShowNamesWhatItCannotReadAndFallsBackToTheBackup) {
    WriteStore({{"User", Seal(UserJson())}, {"Device", "not a sealed text"}});
    auto show = Run(InFolder({"show"}));
    // A record that cannot be read makes the code 1, even though the other one is still printed,
    // so a script notices that the output is not complete.
    EXPECT_EQ(show.Code, 1);
    EXPECT_EQ(Json::parse(show.Out), Json({{"User", Json::parse(UserJson())}})) << "what can be read, still pure JSON";
    EXPECT_TRUE(HasLine(show.Err, "Device: cannot be read:", "does not decipher")) << show.Err;

    // A damaged settings file: the records the game would recover are shown.
    fs::remove_all(_folder);
    // Two rounds again: the fallback is checked on the device record, which the backup holds only
    // after the second round.
    PutBoth();
    PutBoth();
    WriteFile(_folder / "settings.dat", "garbage");
    const auto before = Snapshot(_folder);
    show = Run(InFolder({"show"}));
    EXPECT_EQ(show.Code, 1);
    EXPECT_TRUE(HasLine(show.Err, "Settings file: " + (_folder / "settings.dat").string(), "is damaged")) << show.Err;
    EXPECT_TRUE(HasLine(show.Err, "Showing its backup", "settings.dat.bak")) << show.Err;
    // The record comes from the backup, as the current file no longer holds anything readable.
    EXPECT_EQ(Json::parse(show.Out).at("Device"), Json::parse(DeviceJson())) << show.Out;
    EXPECT_EQ(Changes(before, Snapshot(_folder)), std::vector<std::string>{});
}

// --- command line -----------------------------------------------------------------

TEST_F(SaveToolTest, CommandLine) {
    auto help = Run({"--help"});
    EXPECT_EQ(help.Code, 0);
    for (const char* word : {"show", "check", "seal", "open", "put", "GAME_SECRET", "--data-dir"})
        EXPECT_NE(help.Out.find(word), std::string::npos) << word;

    struct Bad {
        std::vector<std::string> args;
        const char* says; ///< part of the error output
    };
    // Mistakes in the command itself give 2, which sets them apart from the 1 for refused data.
    // They are a missing command or key, an unknown one, an unknown option before or after the
    // command, and a configuration file that does not exist.
    const std::vector<Bad> bad = {
        {{}, "subcommand is required"},
        {{"mend"}, "mend"},
        {{"put"}, "KEY is required"},
        {{"put", "Player"}, "Player"},
        {{"show", "--bogus"}, "--bogus"},
        {{"--bogus"}, "--bogus"},
        {{"--bogus", "show"}, "--bogus"},
        {{"seal", "--config", "/no/such/file"}, "/no/such/file"},
    };
    for (auto& c : bad) {
        auto result = Run(c.args);
        EXPECT_EQ(result.Code, 2) << ::testing::PrintToString(c.args);
        // The message must name the wrong word, so the user can see which argument to correct.
        EXPECT_NE(result.Err.find(c.says), std::string::npos) << ::testing::PrintToString(c.args) << ": " << result.Err;
    }
}

TEST_F(SaveToolTest, ShowHidesTheServerTokenAndPutKeepsItWhenGivenTheMarker) {
    DeviceData device;
    device.SetDefault();
    device.ServerToken = "server-token-that-must-not-show";
    ASSERT_EQ(Run(InFolder({"put", "Device"}), ToJsonText(device)).Code, 0);
    auto shown = Run(InFolder({"show", "Device"}));
    ASSERT_EQ(shown.Code, 0) << shown.Err;
    EXPECT_EQ(shown.Out.find("server-token-that-must-not-show"), std::string::npos);
    // The member is shown with a marker in place of its value, so the record stays complete and
    // can be given back to put.
    EXPECT_NE(shown.Out.find("(hidden)"), std::string::npos);
    // The whole listing must hide the token as well as the single record does.
    EXPECT_EQ(Run(InFolder({"show"})).Out.find("server-token-that-must-not-show"), std::string::npos);

    // Edit the shown record and put it back: the stored token stays.
    auto edited = nlohmann::json::parse(shown.Out);
    // Only this member is changed; the marker stays in the record and goes back to put as it was
    // shown.
    edited["BGM"] = 0.5;
    ASSERT_EQ(Run(InFolder({"put", "Device"}), edited.dump()).Code, 0);
    auto stored = ReadStrict<DeviceData>(Encryption::Decrypt(StoredEntries().at("Device"), _secret));
    ASSERT_TRUE(stored);
    // On the marker put takes the token from the stored record. Storing the marker itself would
    // replace the token with the word "(hidden)".
    EXPECT_EQ(stored->ServerToken, "server-token-that-must-not-show");
    EXPECT_FLOAT_EQ(stored->BGM, 0.5f);
}

} // namespace
} // namespace tambrell

namespace tambrell {
namespace {

// --- restore-reset -----------------------------------------------------------------

std::string UserAtStage(int stage) {
    UserData user("player@example.com");
    user.CurrentStage = stage;
    return ToJsonText(user);
}

TEST_F(SaveToolTest, RestoreResetBringsBackTheNewestKeptPlayerRecordOrTheOneNamed) {
    PutBoth();
    // Kept in its sealed form. As every sealing gives another text, finding the same text later
    // shows that the entry was carried over untouched, not deciphered and sealed again.
    const std::string device = StoredEntries().at("Device");
    const std::string prefix = PlayerPrefManager::RESET_BACKUP_PREFIX;
    WriteFile(_folder / (prefix + "20261201T100000Z"), engine::SettingsFile::Encode({{"User", Seal(UserAtStage(3))}}));
    // The stamp at the end of the name decides which backup is the newest, and the stages 3 and 5
    // tell afterwards which of them was restored.
    WriteFile(_folder / (prefix + "20261224T100000Z"), engine::SettingsFile::Encode({{"User", Seal(UserAtStage(5))}}));
    // Reads the store again on each call, so one helper serves after both restores.
    auto stage = [&] { return ReadStrict<UserData>(Encryption::Decrypt(StoredEntries().at("User"), _secret))->CurrentStage; };

    auto result = Run(InFolder({"restore-reset"}));
    ASSERT_EQ(result.Code, 0) << result.Err;
    EXPECT_NE(result.Out.find(prefix + "20261224T100000Z"), std::string::npos) << result.Out;
    EXPECT_EQ(stage(), 5);
    EXPECT_EQ(StoredEntries().at("Device"), device) << "the device record is left as it is";
    // The record it replaced stays in the previous generation.
    EXPECT_EQ(ReadStrict<UserData>(Encryption::Decrypt(StoredEntries("settings.dat.bak").at("User"), _secret))
                  ->CurrentStage,
              UserData("player@example.com").CurrentStage);

    // Names the older backup, which would not be chosen by itself, so the stage must go from 5
    // back to 3.
    result = Run(InFolder({"restore-reset", "--from", (_folder / (prefix + "20261201T100000Z")).string()}));
    ASSERT_EQ(result.Code, 0) << result.Err;
    EXPECT_EQ(stage(), 3);
    EXPECT_TRUE(fs::exists(_folder / (prefix + "20261201T100000Z"))) << "the backup stays";
}

TEST_F(SaveToolTest, RestoreResetRefusesWhatItCannotUseAndChangesNothing) {
    const std::string newest = std::string(PlayerPrefManager::RESET_BACKUP_PREFIX) + "20261224T100000Z";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* said;
    };
    // A backup has to pass every step before it replaces anything: it exists, it decodes, it holds
    // a player record, and that record deciphers. Each case stops at the next step and has its own
    // message.
    const std::vector<Case> cases = {
        {"no reset was made", [] {}, "holds no backup of a reset"},
        {"a damaged backup", [&] { WriteFile(_folder / newest, "TBSETTNG and then nonsense"); }, "cannot be used"},
        {"a backup without a player record",
         [&] { WriteFile(_folder / newest, engine::SettingsFile::Encode({{"Device", Seal(DeviceJson())}})); },
         "holds no \"User\" record"},
        {"a record sealed under another pass phrase",
         [&] {
             WriteFile(_folder / newest,
                       engine::SettingsFile::Encode({{"User", Encryption::Encrypt(UserAtStage(4), "another phrase")}}));
         },
         "is not sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(_folder);
        // Comes before the preparation because it creates the folder the backup is written into,
        // and it gives the tool a sound store that must survive the refusal.
        PutBoth();
        c.prepare();
        const auto before = Snapshot(_folder);
        auto result = Run(InFolder({"restore-reset"}));
        EXPECT_EQ(result.Code, 1);
        EXPECT_NE(result.Err.find(c.said), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find("nothing was changed"), std::string::npos) << result.Err;
        EXPECT_EQ(Changes(before, Snapshot(_folder)), std::vector<std::string>{});
    }

    // A good backup, but the game runs on the folder.
    WriteFile(_folder / newest, engine::SettingsFile::Encode({{"User", Seal(UserAtStage(6))}}));
    // The good record has replaced the bad backup of the last case, so the lock is the only reason
    // left to refuse. It is held until the test ends.
    auto lock = engine::DataFolderLock::Acquire(_folder);
    ASSERT_TRUE(lock.Lock) << lock.Error;
    // Taken again, as the backup has been rewritten and the lock acquired since the last Snapshot.
    const auto before = Snapshot(_folder);
    auto result = Run(InFolder({"restore-reset"}));
    EXPECT_EQ(result.Code, 1);
    EXPECT_NE(result.Err.find("in use by another running game"), std::string::npos) << result.Err;
    EXPECT_EQ(Changes(before, Snapshot(_folder)), std::vector<std::string>{});
}

} // namespace
} // namespace tambrell
