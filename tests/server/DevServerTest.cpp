// The development server as the game and a developer meet it: a real process
// on a loopback port, spoken to over verified HTTPS.
#include "tests/server/DevServerProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using devservertest::Client;
using devservertest::DevServerProcess;
using devservertest::GameReply;
using devservertest::TestConfig;
using nlohmann::json;

// The codes a reply's "error" member can carry, written out as plain numbers and not taken from a
// server header, so a changed value on the server's side fails these tests. The helpers below use
// negative values for replies that hold no code at all.
constexpr int NO_ERROR = 0;
constexpr int WRONG_BODY_DATA = 1002;
constexpr int REQUEST_TYPE_NOT_FOUND = 1003;
constexpr int JSON_ERROR = 1901;
constexpr int USER_NOT_EXIST = 2001;
constexpr int AUTH_ERROR = 3001;
constexpr int TOKEN_EXPIRED = 3002;

// The account most tests act as: Inner sends it as user_id and Login signs an ID token for it, and
// the two have to agree or the sign-in is refused.
const std::string EMAIL = "player@example.com";

// Builds a path from suite, test name and process id, for example
// ".../DevServerTest.PlaysEachFaultKind.4711", so tests running side by side in separate processes
// never share a folder. Must be called from inside a running test, as current_test_info() is null
// elsewhere.
std::filesystem::path FreshFolder() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() / "tambrell-devserver-test" /
               (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
    // Clears what an earlier Start in the same test left, since that used the same path. The
    // folder itself is not created here, only its name is returned.
    std::filesystem::remove_all(dir);
    return dir;
}

/// The shared parent of the tests' folders goes with the last of them.
void RemoveParentIfEmpty(const std::filesystem::path& dir) {
    // The error_code overload reports failure through its argument, where the other overload would
    // throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove(dir.parent_path(), ignored); // fails, harmlessly, while another test's folder is in it
}

// Gives each test its own server process, folder and client. SetUp starts a server with default
// settings; a test that needs other flags or another Config changes them and calls Start again,
// which replaces that server and empties the folder. Tests then talk through Game, Content and
// Admin, which look up _client and _server at each call and so keep working after such a
// replacement.
class DevServerTest : public ::testing::Test {
protected:
    // Config is turned into JSON here, so a change to it has no effect on a server that is already
    // running.
    void Start(std::vector<std::string> args = {}, std::string logLevel = "debug") {
        // Has to come before FreshFolder, which deletes the folder the old server is still using.
        StopChecked();
        _root = FreshFolder();
        _server = std::make_unique<DevServerProcess>(_root, Config.ToJson(), std::move(args), logLevel);
        // Comes after the server, because the client is built from the certificate file that
        // belongs to it.
        _client = std::make_unique<Client>(_server->CertFile());
    }
    // A clean exit also means no sanitizer report from the server in the ASan build.
    void StopChecked() {
        if (_server) {
            // The client goes first, so that none of its connections is still open while the
            // server shuts down.
            _client.reset();
            // Several tests have already called Stop by the time TearDown gets here, so a second
            // Stop must be harmless and give 0 again.
            EXPECT_EQ(_server->Stop(), 0) << _server->Log();
            _server.reset();
        }
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        StopChecked();
        // A failed test keeps its folder, with the database and certificate in it, for a look
        // afterwards.
        if (!HasFailure()) {
            std::filesystem::remove_all(_root);
            RemoveParentIfEmpty(_root);
        }
    }

    GameReply Game(const json& inner) { return devservertest::SendGame(*_client, *_server, Config, inner); }
    // Builds the inner record that SendGame wraps. A null `data`, the default, leaves the member
    // out altogether, which differs from sending "data": null; any other JSON value is passed on
    // as it is, even a wrong one such as a plain string.
    json Inner(const std::string& type, const std::string& token = "", json data = nullptr) {
        json inner = {{"req_type", type}, {"user_id", EMAIL}, {"token", token}, {"game_id", Config.GameId}};
        if (!data.is_null()) {
            inner["data"] = data;
        }
        return inner;
    }
    // Signs in with an ID token made for `email` and returns the session token. user_id is
    // overwritten as well, because Inner fills in EMAIL and the server refuses an ID token that
    // belongs to another account.
    std::string Login(const std::string& email = EMAIL) {
        json inner = Inner("auth.login", "", {{"token", devservertest::MakeIdToken(email, Config.IdTokenKey)}});
        inner["user_id"] = email;
        GameReply r = Game(inner);
        EXPECT_EQ(r.Error, NO_ERROR) << r.Raw.Body;
        return r.Data.value("token", "");
    }
    // The content endpoint takes its record as plain JSON, with no enciphered envelope, and has a
    // user name and password of its own. The password is a parameter so that tests can send a
    // wrong one.
    Client::Reply Content(const json& form, const std::string& password) {
        return _client->Send(_server->BaseUrl() + "/api/v1/request", form.dump(), Config.ContentUsername, password);
    }
    // Sets or clears faults; the endpoint is called without credentials.
    Client::Reply Admin(const json& body) { return _client->Send(_server->BaseUrl() + "/admin/fault", body.dump()); }

    TestConfig Config;
    std::filesystem::path _root;
    // Declared before _client, so that if the fixture is destroyed with both still set, the client
    // again goes before the server.
    std::unique_ptr<DevServerProcess> _server;
    std::unique_ptr<Client> _client;
};

// Reads one profile row straight from the server's database file.
std::optional<std::pair<int, long long>> StoredProfile(const std::filesystem::path& file, const std::string& userId) {
    // SQLite can hand back a handle even when opening fails, so the close at the end stands
    // outside the check. Closing a null handle does nothing.
    sqlite3* db = nullptr;
    std::optional<std::pair<int, long long>> row;
    // Read-only also means that a missing file is not created. A database that cannot be opened
    // and a user without a row both give an empty result.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT tutorial_status, last_play_seconds FROM profiles WHERE user_id = ?1", -1, &s,
                               nullptr) == SQLITE_OK) {
            // Parameters count from 1, while the result columns below count from 0.
            sqlite3_bind_text(s, 1, userId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) {
                row = std::make_pair(sqlite3_column_int(s, 0), static_cast<long long>(sqlite3_column_int64(s, 1)));
            }
        }
        // Must come before the close, which fails with SQLITE_BUSY while a statement is left. A
        // null statement, from a failed prepare, is accepted.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return row;
}

// Follows one player from the first request to the policy text. Each step builds on the state the
// one before it left, which is why the ones others depend on use ASSERT and end the test.
TEST_F(DevServerTest, SignInSequenceCreatesThenFindsTheProfile) {
    // Taken before the request and from the same machine's clock, so the server's time cannot be
    // earlier. Milliseconds matter: a timestamp in seconds would be a thousand times too small and
    // fail the lower bound.
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    // Written by hand, not with Inner, to show that asking the time needs neither user_id nor
    // token.
    GameReply time = Game({{"req_type", "utility.get_time"}, {"game_id", Config.GameId}});
    ASSERT_EQ(time.Error, NO_ERROR) << time.Raw.Body;
    ASSERT_TRUE(time.Deciphered);
    EXPECT_GE(time.Data["timestamp"].get<long long>(), before);
    EXPECT_LT(time.Data["timestamp"].get<long long>(), before + 60'000);
    EXPECT_TRUE(time.Data["date_time"].is_string());
    // The reply envelope writes its members in their fixed order.
    EXPECT_EQ(time.Raw.Body.rfind("{\"error\":0,\"message\":", 0), 0u) << time.Raw.Body;
    // The quote after the colon is the point: data travels as a string, the ciphertext, and not as
    // a readable object.
    EXPECT_NE(time.Raw.Body.find(",\"data\":\""), std::string::npos);

    std::string token = Login();
    ASSERT_EQ(token.size(), 64u);

    GameReply missing = Game(Inner("user.get_user_profile", token));
    // Signing in alone creates no profile. The token is accepted, so the answer is USER_NOT_EXIST
    // and not AUTH_ERROR.
    EXPECT_EQ(missing.Error, USER_NOT_EXIST) << missing.Raw.Body;
    EXPECT_FALSE(StoredProfile(_server->Database(), EMAIL));

    // 1234567890123 does not fit in 32 bits, so this value also shows that LastPlaySeconds is kept
    // at 64 bits in the reply.
    GameReply created = Game(Inner("user.set_user_profile", token,
                                   {{"UserId", EMAIL}, {"TutorialStatus", 1}, {"LastPlaySeconds", 1234567890123LL}}));
    ASSERT_EQ(created.Error, NO_ERROR) << created.Raw.Body;
    // The parentheses around json{...} are needed: braces do not shield commas from the
    // preprocessor, which would otherwise split this into several macro arguments.
    EXPECT_EQ(created.Data, (json{{"UserId", EMAIL}, {"TutorialStatus", 1}, {"LastPlaySeconds", 1234567890123LL}}));

    // Only the fields sent change, and members match regardless of letter case.
    GameReply updated = Game(Inner("user.set_user_profile", token, {{"lastplayseconds", 99}}));
    ASSERT_EQ(updated.Error, NO_ERROR) << updated.Raw.Body;
    GameReply found = Game(Inner("user.get_user_profile", token));
    ASSERT_EQ(found.Error, NO_ERROR) << found.Raw.Body;
    // TutorialStatus is still 1 from the first write although the second did not mention it, and
    // the lower-case "lastplayseconds" landed in LastPlaySeconds.
    EXPECT_EQ(found.Data, (json{{"UserId", EMAIL}, {"TutorialStatus", 1}, {"LastPlaySeconds", 99}}));
    // Looks past the server's replies at the row itself, so an answer served from memory would not
    // be enough.
    EXPECT_EQ(StoredProfile(_server->Database(), EMAIL), std::make_pair(1, 99LL));

    // A refreshed token replaces the old one.
    GameReply refreshed = Game(Inner("auth.refresh_token", token, {{"token", token}}));
    ASSERT_EQ(refreshed.Error, NO_ERROR) << refreshed.Raw.Body;
    std::string fresh = refreshed.Data.value("token", "");
    EXPECT_EQ(fresh.size(), 64u);
    EXPECT_NE(fresh, token);
    // The old token fails at once, well within its lifetime, because the refresh replaced it.
    EXPECT_EQ(Game(Inner("user.get_user_profile", token)).Error, AUTH_ERROR);
    EXPECT_EQ(Game(Inner("user.get_user_profile", fresh)).Error, NO_ERROR);

    Client::Reply policy = Content({{"req_type", "get_privacy"}, {"name", "Apk"}, {"app_id", "example.com"}},
                                   Config.ContentPassword);
    ASSERT_EQ(policy.Status, 200);
    json body = json::parse(policy.Body);
    EXPECT_EQ(body["error"], NO_ERROR);
    // Looks only for a piece of markup, as the full wording belongs to the data file.
    EXPECT_NE(body["data"]["content"].get<std::string>().find("<color="), std::string::npos);

    // The policy text is the data folder's file, read afresh for each request.
    std::ofstream(_server->DataDir() / "privacy.txt") << "edited policy";
    // The temporary stream above is closed at the end of its statement, so the new text is on disk
    // before this request goes out. An empty app_id is accepted too.
    body = json::parse(Content({{"req_type", "get_privacy"}, {"name", "Apk"}, {"app_id", ""}}, Config.ContentPassword).Body);
    EXPECT_EQ(body["data"]["content"], "edited policy");
}

// Checks deletion in the reply and in the database, then that repeating it is no error and that it
// needs a valid token.
TEST_F(DevServerTest, DeletingTheProfileLeavesTheNextSignInAFreshOne) {
    std::string token = Login();
    ASSERT_EQ(Game(Inner("user.set_user_profile", token, {{"UserId", EMAIL}, {"TutorialStatus", 1}})).Error, NO_ERROR);
    // Without this check the one after the deletion could pass on a profile that was never stored.
    ASSERT_TRUE(StoredProfile(_server->Database(), EMAIL));

    GameReply deleted = Game(Inner("user.delete_user_profile", token));
    ASSERT_EQ(deleted.Error, NO_ERROR) << deleted.Raw.Body;
    EXPECT_FALSE(StoredProfile(_server->Database(), EMAIL));
    // USER_NOT_EXIST, not AUTH_ERROR: deleting the profile leaves the session token valid, and a
    // game that gets this answer can create the profile again.
    EXPECT_EQ(Game(Inner("user.get_user_profile", token)).Error, USER_NOT_EXIST);
    // Asked again, the wish still holds: no error.
    EXPECT_EQ(Game(Inner("user.delete_user_profile", token)).Error, NO_ERROR);
    // Without a valid token nothing is deleted.
    EXPECT_EQ(Game(Inner("user.delete_user_profile", std::string(64, 'a'))).Error, AUTH_ERROR);
}

// Stops and restarts the same server object on the same folder. Calling Start instead would empty
// the folder and prove nothing.
TEST_F(DevServerTest, ProfileAndCertificateSurviveARestart) {
    std::string token = Login();
    // Sends a single field, which is enough to create a profile; LastPlaySeconds then starts at 0,
    // as checked at the end.
    ASSERT_EQ(Game(Inner("user.set_user_profile", token, {{"TutorialStatus", 1}})).Error, NO_ERROR);
    // Time and text are both kept: the text shows whether the certificate was replaced, the time
    // whether it was written again with the same content.
    auto certBefore = std::filesystem::last_write_time(_server->CertFile());
    std::ifstream certIn(_server->CertFile());
    std::string certText((std::istreambuf_iterator<char>(certIn)), {});

    EXPECT_EQ(_server->Stop(), 0);
    _server->Restart();
    // A new client reads the certificate again and holds no connection from before the restart.
    _client = std::make_unique<Client>(_server->CertFile());

    std::ifstream certAgain(_server->CertFile());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(certAgain)), {}), certText);
    EXPECT_EQ(std::filesystem::last_write_time(_server->CertFile()), certBefore);
    // The token outlives the restart too: it is stored, not held in memory.
    GameReply found = Game(Inner("user.get_user_profile", token));
    ASSERT_EQ(found.Error, NO_ERROR) << found.Raw.Body;
    EXPECT_EQ(found.Data["TutorialStatus"], 1);
    EXPECT_EQ(found.Data["LastPlaySeconds"], 0);
}

// A table of requests that each break one thing, paired with the code the server must answer.
// Afterwards the database is checked for writes that got through, and the content endpoint gets a
// few cases of its own.
TEST_F(DevServerTest, RefusesBadCredentialsTokensAndBodies) {
    std::string token = Login();
    // A valid token of a different account, for the case where user_id and token do not match.
    std::string otherToken = Login("other@example.com");
    const std::string url = _server->BaseUrl() + "/api/v2/request";
    // Enciphers any text with the right key, so a case can reach the server's handling of the
    // inner record with something that is not a proper record. The result is dereferenced, so the
    // encryption has to succeed.
    auto envelope = [&](const std::string& plain) {
        return json{{"game_id", Config.GameId}, {"data", *tambrell::Encryption::EncryptAES(plain, Config.ServerKey)}}.dump();
    };
    // Sends a body exactly as given, past the wrapping that Game does. Returns the reply's error
    // code, -1 for an object without one and -2 for anything that is not a JSON object, so neither
    // can be mistaken for an expected code.
    auto raw = [&](const std::string& body, const std::string& password) {
        auto reply = _client->Send(url, body, Config.AuthUsername, password);
        // The false turns exceptions off: a reply that is not JSON becomes a discarded value,
        // which is not an object and so gives -2.
        auto j = json::parse(reply.Body, nullptr, false);
        return j.is_object() ? j.value("error", -1) : -2;
    };
    // Takes the ID token and the user id separately, so a case can make them disagree.
    auto login = [&](const std::string& idToken, const std::string& userId) {
        json inner = Inner("auth.login", "", {{"token", idToken}});
        inner["user_id"] = userId;
        return Game(inner).Error;
    };
    const std::string timeRecord = json{{"req_type", "utility.get_time"}, {"game_id", Config.GameId}}.dump();

    // Send is a function so that the requests go out one at a time in the loop below, not while
    // the table is being built.
    struct Case {
        const char* Name;
        std::function<int()> Send;
        int Expected;
    };
    // The code tells which stage refused. Wrong credentials, game id or tokens give 3001; text
    // that does not parse gives 1901, in the envelope and in the inner record alike; JSON of the
    // wrong shape, undecipherable data and field values of the wrong type or range give 1002; an
    // unknown type gives 1003. The 32-bit case sends 1LL << 40, which is 1099511627776, against a
    // largest signed 32-bit value of 2147483647.
    const std::vector<Case> cases = {
        {"wrong password", [&] { return raw(envelope(timeRecord), "wrong"); }, AUTH_ERROR},
        {"password cut at its colon", [&] { return raw(envelope(timeRecord), "Pa55"); }, AUTH_ERROR},
        {"no credentials", [&] { return json::parse(_client->Send(url, envelope(timeRecord)).Body).value("error", -1); },
         AUTH_ERROR},
        {"unknown game id",
         [&] {
             // Password and key are both right here, so only the game id can be the reason for the
             // refusal.
             return raw(json{{"game_id", "other"}, {"data", *tambrell::Encryption::EncryptAES(timeRecord, Config.ServerKey)}}.dump(),
                        Config.AuthPassword);
         },
         AUTH_ERROR},
        {"ID token signed with another key",
         [&] { return login(devservertest::MakeIdToken(EMAIL, "some-other-key-000000"), EMAIL); }, AUTH_ERROR},
        {"ID token of another account", [&] { return login(devservertest::MakeIdToken("x@example.com", Config.IdTokenKey), EMAIL); },
         AUTH_ERROR},
        {"ID token not JSON", [&] { return login("not a token", EMAIL); }, AUTH_ERROR},
        {"profile without a token", [&] { return Game(Inner("user.get_user_profile", "")).Error; }, AUTH_ERROR},
        {"profile with an unknown token", [&] { return Game(Inner("user.get_user_profile", std::string(64, 'a'))).Error; },
         AUTH_ERROR},
        {"profile with another user's token", [&] { return Game(Inner("user.get_user_profile", otherToken)).Error; },
         AUTH_ERROR},
        {"refresh of an unknown token", [&] { return Game(Inner("auth.refresh_token", "", {{"token", "nope"}})).Error; },
         AUTH_ERROR},
        {"body not JSON", [&] { return raw("{not json", Config.AuthPassword); }, JSON_ERROR},
        {"envelope without data", [&] { return raw(json{{"game_id", Config.GameId}}.dump(), Config.AuthPassword); },
         WRONG_BODY_DATA},
        {"envelope data null (failed encipherment)",
         [&] { return raw(json{{"game_id", Config.GameId}, {"data", nullptr}}.dump(), Config.AuthPassword); }, WRONG_BODY_DATA},
        {"envelope an array", [&] { return raw("[1,2]", Config.AuthPassword); }, WRONG_BODY_DATA},
        {"data under another key",
         [&] {
             // 64 characters is a length the server accepts for a key, so the encryption works and
             // the failure comes only when the server deciphers with its own key.
             return raw(json{{"game_id", Config.GameId},
                             {"data", *tambrell::Encryption::EncryptAES(timeRecord, std::string(64, 'f'))}}.dump(),
                        Config.AuthPassword);
         },
         WRONG_BODY_DATA},
        {"inner record not JSON", [&] { return raw(envelope("hello"), Config.AuthPassword); }, JSON_ERROR},
        {"inner record without req_type", [&] { return raw(envelope("{\"game_id\":\"tambrell-test\"}"), Config.AuthPassword); },
         WRONG_BODY_DATA},
        {"unknown request type", [&] { return Game(Inner("user.delete_everything", token)).Error; }, REQUEST_TYPE_NOT_FOUND},
        {"login without user id",
         [&] {
             // The ID token is good, so the missing user_id is the only thing wrong, and it counts
             // as a malformed record, not as a failed sign-in.
             json inner = Inner("auth.login", "", {{"token", devservertest::MakeIdToken(EMAIL, Config.IdTokenKey)}});
             inner.erase("user_id");
             return Game(inner).Error;
         },
         WRONG_BODY_DATA},
        {"data not an object", [&] { return Game(Inner("user.set_user_profile", token, "text")).Error; }, WRONG_BODY_DATA},
        {"tutorial status as text", [&] { return Game(Inner("user.set_user_profile", token, {{"TutorialStatus", "1"}})).Error; },
         WRONG_BODY_DATA},
        {"tutorial status past 32 bits",
         [&] { return Game(Inner("user.set_user_profile", token, {{"TutorialStatus", 1LL << 40}})).Error; }, WRONG_BODY_DATA},
        {"last play as a fraction",
         [&] { return Game(Inner("user.set_user_profile", token, {{"LastPlaySeconds", 1.5}})).Error; }, WRONG_BODY_DATA},
        {"last play below zero",
         [&] { return Game(Inner("user.set_user_profile", token, {{"LastPlaySeconds", -1}})).Error; }, WRONG_BODY_DATA},
    };
    for (const auto& c : cases) {
        // The case name goes into the message because every failure is reported from this one
        // line.
        EXPECT_EQ(c.Send(), c.Expected) << c.Name;
    }
    // None of the refused writes reached the database.
    EXPECT_FALSE(StoredProfile(_server->Database(), EMAIL));

    json bad = json::parse(Content({{"req_type", "get_privacy"}, {"name", "Apk"}}, "wrong").Body);
    EXPECT_EQ(bad["error"], AUTH_ERROR);
    // A refusal still carries the data member, set to null.
    EXPECT_TRUE(bad["data"].is_null());
    // A type that is present but unknown gives 1003, while the next line, with no type at all,
    // gives 1002, the same split as on the game endpoint.
    EXPECT_EQ(json::parse(Content({{"req_type", "get_secrets"}}, Config.ContentPassword).Body)["error"], REQUEST_TYPE_NOT_FOUND);
    EXPECT_EQ(json::parse(Content({{"name", "Apk"}}, Config.ContentPassword).Body)["error"], WRONG_BODY_DATA);
}

// Tells an expired token from an unknown one: both are refused for profile requests, but with
// different codes, and only the expired one can still be refreshed, once.
TEST_F(DevServerTest, TokenExpiresAfterItsLifetimeAndRefreshRenewsIt) {
    // Long enough that a loaded machine still uses the token before it ends.
    Config.TokenLifetimeSeconds = 3;
    // Replaces the server from SetUp, which was started with the default lifetime and does not see
    // the change to Config.
    Start();
    std::string token = Login();
    // USER_NOT_EXIST stands for an accepted token here: the server got past the token check and
    // found no profile.
    EXPECT_EQ(Game(Inner("user.get_user_profile", token)).Error, USER_NOT_EXIST);
    // 200 ms more than the lifetime of 3 s, counted from after the sign-in.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    EXPECT_EQ(Game(Inner("user.get_user_profile", token)).Error, TOKEN_EXPIRED);
    EXPECT_EQ(Game(Inner("user.set_user_profile", token, {{"TutorialStatus", 1}})).Error, TOKEN_EXPIRED);

    // The expired token is accepted here, both in the record and in its data, although every
    // profile request with it has just been refused.
    GameReply refreshed = Game(Inner("auth.refresh_token", token, {{"token", token}}));
    ASSERT_EQ(refreshed.Error, NO_ERROR) << refreshed.Raw.Body;
    // Again the sign of an accepted token. It also shows that the write refused above stored no
    // profile.
    EXPECT_EQ(Game(Inner("user.get_user_profile", refreshed.Data.value("token", ""))).Error, USER_NOT_EXIST);
    // The expired token was retired by the refresh and cannot be refreshed twice.
    EXPECT_EQ(Game(Inner("auth.refresh_token", token, {{"token", token}})).Error, AUTH_ERROR);
}

// Sets one fault after another on a single request type and checks how each looks to the client,
// then clears it, tries a limited fault and an invalid one.
TEST_F(DevServerTest, PlaysEachFaultKind) {
    const json timeRecord = {{"req_type", "utility.get_time"}, {"game_id", Config.GameId}};
    struct Case {
        const char* Fault;
        std::function<void(const GameReply&, long long elapsedMs)> Check;
    };
    const std::vector<Case> cases = {
        {"delay=400",
         [](const GameReply& r, long long ms) {
             EXPECT_EQ(r.Error, NO_ERROR);
             // Only a lower bound, since a busy machine can make the reply later but never earlier
             // than the delay.
             EXPECT_GE(ms, 400);
         }},
        {"status=500", [](const GameReply& r, long long) { EXPECT_EQ(r.Raw.Status, 500); EXPECT_EQ(r.Error, -1); }},
        {"status=404", [](const GameReply& r, long long) { EXPECT_EQ(r.Raw.Status, 404); }},
        {"garbage",
         [](const GameReply& r, long long) {
             EXPECT_EQ(r.Raw.Status, 200);
             EXPECT_TRUE(json::parse(r.Raw.Body, nullptr, false).is_discarded()) << r.Raw.Body;
         }},
        {"drop",
         [](const GameReply& r, long long) {
             // Where the connection breaks decides which code curl reports: in the middle of the
             // body, as a receive error, or before any byte of the reply came.
             EXPECT_TRUE(r.Raw.Code == CURLE_PARTIAL_FILE || r.Raw.Code == CURLE_RECV_ERROR ||
                         r.Raw.Code == CURLE_GOT_NOTHING)
                 << curl_easy_strerror(r.Raw.Code);
         }},
        {"badcipher",
         [](const GameReply& r, long long) {
             EXPECT_EQ(r.Raw.Status, 200);
             EXPECT_EQ(r.Error, NO_ERROR);
             // The envelope is well formed and reports success, but its data cannot be deciphered:
             // the one case where the client finds the fault only after reading the error code.
             EXPECT_FALSE(r.Deciphered) << r.Raw.Body;
         }},
        {"error=3002", [](const GameReply& r, long long) { EXPECT_EQ(r.Error, TOKEN_EXPIRED); EXPECT_FALSE(r.Deciphered); }},
    };
    // The faults are not cleared in between, so each round also shows that a new fault replaces
    // the one already set for the type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        Client::Reply set = Admin({{"type", "utility.get_time"}, {"fault", c.Fault}});
        // ASSERT, because without the fault in place the check below would judge an ordinary
        // reply.
        ASSERT_EQ(set.Status, 200) << set.Body;
        // Started after the admin request has returned, so its duration is not counted in the
        // delay.
        auto started = std::chrono::steady_clock::now();
        GameReply r = Game(timeRecord);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        c.Check(r, ms);
        // Other request types are untouched.
        EXPECT_EQ(json::parse(Content({{"req_type", "get_privacy"}}, Config.ContentPassword).Body)["error"], NO_ERROR);
    }

    // A null fault removes the one that is set.
    ASSERT_EQ(Admin({{"type", "utility.get_time"}, {"fault", nullptr}}).Status, 200);
    EXPECT_EQ(Game(timeRecord).Error, NO_ERROR);

    // A limited fault plays its count, then the type answers normally again.
    ASSERT_EQ(Admin({{"type", "*"}, {"fault", "error=1004,times=2"}}).Status, 200);
    // The count is shared by all types when the fault is set for "*": this request uses the first
    // of the two, the policy request the second, and the third is answered normally.
    EXPECT_EQ(Game(timeRecord).Error, 1004);
    EXPECT_EQ(json::parse(Content({{"req_type", "get_privacy"}}, Config.ContentPassword).Body)["error"], 1004);
    EXPECT_EQ(Game(timeRecord).Error, NO_ERROR);

    Client::Reply badFault = Admin({{"type", "utility.get_time"}, {"fault", "explode"}});
    EXPECT_EQ(badFault.Status, 400);
    // A misspelt fault is refused with a reason, so a developer does not wait for a fault that
    // will never play.
    EXPECT_NE(badFault.Body.find("unknown fault"), std::string::npos) << badFault.Body;
    Client::Reply health = _client->Send(_server->BaseUrl() + "/admin/health", "", "", "", true);
    EXPECT_EQ(json::parse(health.Body)["status"], "ok");
}

// Faults given at start-up are active from the first request and follow the same rules as those
// set through the admin endpoint.
TEST_F(DevServerTest, FaultsFromTheCommandLine) {
    // Only the first "=" separates type from fault: "get_privacy=status=503,times=1" is the fault
    // "status=503,times=1" for the type "get_privacy".
    Start({"--fault", "get_privacy=status=503,times=1", "--fault", "auth.login=error=3001"});
    EXPECT_EQ(Content({{"req_type", "get_privacy"}}, Config.ContentPassword).Status, 503);
    // times=1 was used up by the request before, so this one succeeds.
    EXPECT_EQ(json::parse(Content({{"req_type", "get_privacy"}}, Config.ContentPassword).Body)["error"], NO_ERROR);
    // Put together by hand because Login expects success and would record a failure here.
    json inner = Inner("auth.login", "", {{"token", devservertest::MakeIdToken(EMAIL, Config.IdTokenKey)}});
    EXPECT_EQ(Game(inner).Error, AUTH_ERROR);
    auto health = json::parse(_client->Send(_server->BaseUrl() + "/admin/health", "", "", "", true).Body);
    // The used-up get_privacy fault has left the list, while the one for auth.login, without a
    // count, stays.
    EXPECT_EQ(health["faults"], (json{{"auth.login", "error=3001"}}));
}

// Runs at trace level, the setting that could reveal the most, and sends each kind of secret by
// both accepted and refused requests before searching the log for them.
TEST_F(DevServerTest, LogNeverShowsSecrets) {
    Start({}, "trace");
    std::string token = Login();
    std::string idToken = devservertest::MakeIdToken(EMAIL, Config.IdTokenKey);
    GameReply refreshed = Game(Inner("auth.refresh_token", token, {{"token", token}}));
    std::string fresh = refreshed.Data.value("token", "");
    Game(Inner("user.set_user_profile", fresh, {{"TutorialStatus", 1}}));
    // A token the server does not know is still something a client sent as a secret, so it must
    // not be written out either.
    Game(Inner("user.get_user_profile", "0123456789abcdef-made-up-token"));
    // The wrong password contains the right one, so a log line that quoted the failed attempt
    // would be caught by the search for the real password.
    _client->Send(_server->BaseUrl() + "/api/v2/request", "{}", Config.AuthUsername, "guess-" + Config.AuthPassword);
    Content({{"req_type", "get_privacy"}}, "guess-" + Config.ContentPassword);
    // The log is read only after the server has ended, so that nothing still to be written is
    // missed.
    _server->Stop();

    std::string log = _server->Log();
    // An empty log would pass every search below, so first make sure that the sign-in was
    // recorded.
    ASSERT_NE(log.find("signed in"), std::string::npos) << "the run logged nothing: " << log;
    for (const std::string& secret : {Config.AuthPassword, Config.ContentPassword, Config.ServerKey, Config.IdTokenKey,
                                      token, fresh, idToken, std::string("0123456789abcdef-made-up-token")}) {
        // An empty string is found at position 0 of any text, so it would look like a leak; this
        // reports the real cause.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << "logged: " << secret;
    }
}

// Tries every content type against every POST endpoint with bodies and credentials that are
// otherwise right, so the type alone decides between 200 and 415.
TEST_F(DevServerTest, APostBodyNotDeclaredAsJsonIsRefusedWith415) {
    const std::string timeRecord = json{{"req_type", "utility.get_time"}, {"game_id", Config.GameId}}.dump();
    const std::string envelope =
        json{{"game_id", Config.GameId}, {"data", *tambrell::Encryption::EncryptAES(timeRecord, Config.ServerKey)}}.dump();
    struct Endpoint {
        const char* Path;
        std::string Body, User, Password;
    };
    // The admin body only clears faults, and none are set, so repeating it changes nothing for the
    // other requests.
    const Endpoint endpoints[] = {
        {"/api/v2/request", envelope, Config.AuthUsername, Config.AuthPassword},
        {"/api/v1/request", json{{"req_type", "get_privacy"}}.dump(), Config.ContentUsername, Config.ContentPassword},
        {"/admin/fault", json{{"clear", true}}.dump(), "", ""},
    };
    // "application/jsonp" begins like the accepted type, so comparing only the start would let it
    // through. The last two show that a parameter after the type and a different letter case are
    // both allowed.
    const std::pair<const char*, long> types[] = {
        {"", 415},
        {"text/plain", 415},
        {"application/x-www-form-urlencoded", 415},
        {"application/jsonp", 415},
        {"application/json; charset=utf-8", 200},
        {"Application/JSON", 200},
    };
    for (const auto& e : endpoints) {
        for (const auto& [type, status] : types) {
            auto reply = _client->Send(_server->BaseUrl() + e.Path, e.Body, e.User, e.Password, false, type);
            EXPECT_EQ(reply.Status, status) << e.Path << " with \"" << type << "\": " << reply.Body;
            // The admin endpoint is the one without a user name; for it the status is enough,
            // while for the others the reply must also report success.
            if (status == 200 && e.User != "") {
                EXPECT_EQ(json::parse(reply.Body).value("error", -1), NO_ERROR) << e.Path << ": " << reply.Body;
            }
        }
    }
}

// Sends the same hostile request type through the content, game and admin endpoints, as each takes
// text from the client that can end up in the log.
TEST_F(DevServerTest, ClientTextInTheLogIsEscapedAndCut) {
    // A request type that tries to write a line of its own, with a terminal
    // control sequence, and goes on far past a log line.
    const std::string hostile = "get_privacy\nFORGED devserver: line\x1b[2J" + std::string(5000, 'x');
    Content({{"req_type", hostile}}, Config.ContentPassword);
    json inner = Inner(hostile, "");
    Game(inner);
    Admin({{"type", hostile}, {"fault", "status=500"}});
    _server->Stop();
    std::string log = _server->Log();
    // A raw line break would put FORGED at the start of a line, where it would pass for an entry
    // of the server's own.
    EXPECT_EQ(log.find("\nFORGED"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    // The doubled backslashes stand for a single one in the log: the line break and the escape
    // character appear as the visible texts \n and \x1b.
    EXPECT_NE(log.find("get_privacy\\nFORGED devserver: line\\x1b[2J"), std::string::npos) << log;
    // The text is cut but its full length is given: 38 characters before the filler and 5000 in
    // it, so "(5038 bytes)".
    EXPECT_NE(log.find("(" + std::to_string(hostile.size()) + " bytes)"), std::string::npos) << log;
    std::size_t longest = 0;
    for (std::size_t start = 0, end; start < log.size(); start = end + 1) {
        // find gives npos, the largest value, when no line break is left; min turns that into the
        // end of the log, so a last line without a break is measured too.
        end = std::min(log.find('\n', start), log.size());
        longest = std::max(longest, end - start);
    }
    // Far below the 5038 bytes of the request type, so this fails if any endpoint logs it in full.
    EXPECT_LT(longest, 400u) << log;
}

/// Runs the server binary with `args` and its output captured; a server that
/// starts when it should not is stopped by the time limit (exit 124).
std::pair<int, std::string> RunServer(const std::string& args) {
    // The command goes through a shell, which splits `args` at spaces, so paths in it must contain
    // none. Errors are sent to the same pipe as normal output, as popen captures only the latter.
    std::string command = "timeout 20 " + devservertest::DevServerBinary() + " " + args + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) output += buffer;
    // Waits for the process. The loop above has read to the end of the output first, so the server
    // cannot be stuck on a full pipe.
    int status = ::pclose(p);
    // A process ended by a signal has no exit code and is reported as -1, which no caller expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(DevServerTest, ASecondServerOnAPortInUseRefusesToStart) {
    // The second server gets a data folder and configuration file of its own, so the port is the
    // only thing the two have in common.
    std::filesystem::path root = _root.string() + ".second";
    std::filesystem::create_directories(root);
    std::ofstream(root / "devserver.json") << Config.ToJson().dump();
    auto [code, output] = RunServer("--port " + std::to_string(_server->Port()) + " --data-dir " +
                                    (root / "data").string() + " --config " + (root / "devserver.json").string());
    // Exit code 1, unlike the 2 that bad flags and bad configuration give.
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find("in use"), std::string::npos) << output;
    // The first one still answers every request itself.
    for (int i = 0; i < 20; ++i) {
        auto reply = Game(Inner("utility.get_time"));
        EXPECT_EQ(reply.Error, NO_ERROR) << reply.Raw.Code << " " << reply.Raw.Status << " " << reply.Raw.Body;
    }
    auto health = json::parse(_client->Send(_server->BaseUrl() + "/admin/health", "", "", "", true).Body);
    // Exactly the 20 requests above: none went to another process, and the health request does not
    // count itself.
    EXPECT_EQ(health["requests"], 20);
    // This folder lies beside _root, so it has to be gone before TearDown can remove the shared
    // parent.
    std::filesystem::remove_all(root);
}

/// A plain TCP connection from `source` (a loopback address) to the server
/// that never says a word; -1 when it cannot be made.
int OpenSilent(const char* source, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system choose a free one for each connection.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    sockaddr_in to = from;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    // The checks run in order and stop at the first failure, so bind and connect only see a valid
    // socket and filled-in addresses. Binding before connecting is what makes the server see
    // `source` as the peer; a system without that loopback address fails at the bind.
    if (fd < 0 || ::inet_pton(AF_INET, source, &from.sin_addr) != 1 || ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

/// The server has closed the connection: end of stream or a reset, not merely
/// nothing to read yet.
bool ClosedByServer(int fd) {
    char byte;
    // MSG_PEEK leaves any byte in place, so asking again gives the same answer, and MSG_DONTWAIT
    // keeps an open, silent connection from blocking the test.
    ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST_F(DevServerTest, ConnectionsPastTheLimitOfOneAddressAreRefusedAtOnceWhileOthersAreServed) {
    constexpr int LIMIT = 3;
    constexpr int EXCESS = 5;
    // The server closes a connection that never starts its handshake after
    // 5 s; a refusal must come well before that to be told apart from it.
    constexpr auto REFUSED_WITHIN = std::chrono::seconds(3);
    // A different loopback address from the one the fixture's client is expected to come from, so
    // the crowd's limit does not count against it.
    const char* CROWD = "127.0.0.2";
    Start({"--max-connections-per-address", std::to_string(LIMIT)}, "info");

    std::vector<int> crowd;
    // Opens 8 connections against a limit of 3, so 5 have to be refused. Even those connect at
    // first, as the system completes a TCP connection before the server gets to decide about it.
    for (int i = 0; i < LIMIT + EXCESS; ++i) {
        int fd = OpenSilent(CROWD, _server->Port());
        if (fd < 0) {
            for (int open : crowd) ::close(open);
            GTEST_SKIP() << "cannot send from " << CROWD << ": " << std::strerror(errno);
        }
        crowd.push_back(fd);
    }
    // Which of them the server took first is its own business; how many it
    // kept is not.
    auto opened = std::chrono::steady_clock::now();
    auto closedCount = [&] { return std::count_if(crowd.begin(), crowd.end(), ClosedByServer); };
    // Ends as soon as enough are closed, or at the deadline, when the check below reports how many
    // there were.
    while (closedCount() < EXCESS && std::chrono::steady_clock::now() - opened < REFUSED_WITHIN) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(closedCount(), EXCESS);

    // Another address is served while this one holds its limit.
    auto reply = Game(Inner("utility.get_time"));
    EXPECT_EQ(reply.Error, NO_ERROR) << reply.Raw.Code << " " << reply.Raw.Body;
    auto health = json::parse(_client->Send(_server->BaseUrl() + "/admin/health", "", "", "", true).Body);
    EXPECT_EQ(health["refusedConnections"], EXCESS);
    EXPECT_EQ(health["connectionLimitPerAddress"], LIMIT);
    // Counted again after other requests were served, to show that the 3 connections within the
    // limit are still open.
    EXPECT_EQ(closedCount(), EXCESS) << "a connection under the limit was closed";

    // One of its own closes, and a request of that address, under the limit
    // again, is answered (once the server has seen the close).
    auto kept = std::find_if_not(crowd.begin(), crowd.end(), ClosedByServer);
    ASSERT_NE(kept, crowd.end());
    ::close(*kept);
    // Taken out of the list so that the loop at the end does not close the same descriptor twice,
    // when the number may already belong to something else.
    crowd.erase(kept);
    Client fromCrowd(_server->CertFile(), CROWD);
    GameReply again;
    // Retries for up to 2 s, since the server may not have noticed the close yet. The first round
    // relies on a default GameReply not reading as success. An attempt that comes too early can be
    // refused and counted, which is why refusedConnections is checked before this.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         again.Error != NO_ERROR && std::chrono::steady_clock::now() < until;) {
        again = devservertest::SendGame(fromCrowd, *_server, Config, Inner("utility.get_time"));
    }
    EXPECT_EQ(again.Error, NO_ERROR) << again.Raw.Code << " " << again.Raw.Body;
    for (int fd : crowd) ::close(fd);

    // The burst is one line in the log, naming the address.
    EXPECT_EQ(_server->Stop(), 0);
    std::string log = _server->Log();
    std::size_t lines = 0;
    // The first search demands the address, so a line without it gives a count of 0. The later
    // ones accept any address, so every further refusal line after the first one raises the count.
    for (auto at = log.find("refusing connections from 127.0.0.2"); at != std::string::npos;
         at = log.find("refusing connections from", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << log;
}

// Needs no running server: each call has to end by itself with exit code 2 and an output that
// names the flag at fault.
TEST(DevServerCommandLineTest, BadFlagsExitTwoNamingTheFlag) {
    // 70000 is past the largest port, 65535. The bare "--port" is followed by the data folder flag
    // added below, so it has no value of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"--bogus", "--bogus"},
        {"--port abc", "--port"},
        {"--port 70000", "--port"},
        {"--port", "--port"},
        {"--cert /nonexistent/cert.pem", "--cert"},
        {"--log-level loud", "--log-level"},
        {"--fault nonsense", "--fault"},
        {"--max-connections-per-address 0", "--max-connections-per-address"},
        {"--max-connections-per-address many", "--max-connections-per-address"},
    };
    for (const auto& [args, names] : cases) {
        // The data folder cannot normally be created, so even a flag accepted by mistake would
        // hardly leave a server running; the time limit in RunServer covers the rest.
        auto [code, output] = RunServer(std::string(args) + " --data-dir /nonexistent/devserver-data");
        EXPECT_EQ(code, 2) << args << ": " << output;
        EXPECT_NE(output.find(names), std::string::npos) << args << ": " << output;
    }
    EXPECT_EQ(RunServer("--help").first, 0);
}

// Starts the server once for each broken configuration file and expects exit code 2, a message
// naming the key or the problem, and an untouched data folder.
TEST(DevServerConfigTest, BadConfigurationStopsStartUpNamingTheKey) {
    struct Case {
        const char* Name;
        // Changes one thing in a configuration that is otherwise valid, so the message can only be
        // about that.
        std::function<void(json&)> Spoil;
        const char* Expected;
    };
    // "serverkey" differs from the real key only in letter case: configuration keys must match
    // exactly, unlike the members of a profile request.
    const std::vector<Case> cases = {
        {"missing key", [](json& j) { j.erase("gameId"); }, "missing key \"gameId\""},
        {"unknown key", [](json& j) { j["serverkey"] = "x"; }, "unknown key \"serverkey\""},
        {"short server key", [](json& j) { j["serverKey"] = "abcd"; }, "\"serverKey\" must be 32, 48 or 64"},
        {"lifetime as text", [](json& j) { j["tokenLifetimeSeconds"] = "60"; }, "\"tokenLifetimeSeconds\""},
    };
    // Texts that fail inside the JSON library: written as they stand.
    struct Text {
        const char* Name;
        std::string Content;
        const char* Expected;
    };
    // These cannot be made by changing a json object, as it could not hold or write them. 1e999 is
    // past the largest double, about 1.8e308; the 200000 brackets must be stopped by the depth
    // limit and not by running out of stack; the bytes C0 AF are never valid UTF-8.
    const std::vector<Text> texts = {
        {"number beyond a double", R"({"tokenLifetimeSeconds": 1e999})",
         "key \"tokenLifetimeSeconds\": not valid JSON (number overflow"},
        {"deep nesting", R"({"gameId": )" + std::string(200000, '['), "nested deeper than 64 levels"},
        {"invalid UTF-8", "{\"gameId\": \"\xc0\xaf\"}", "key \"gameId\": not valid JSON (parse error"},
        {"truncated", R"({"authUsername": "gamemanag)", "key \"authUsername\": not valid JSON"},
    };
    std::vector<Text> all;
    for (const auto& c : cases) {
        json config = TestConfig().ToJson();
        c.Spoil(config);
        all.push_back({c.Name, config.dump(), c.Expected});
    }
    // Both kinds now have the same form, the file's text and the expected message, and go through
    // one loop.
    all.insert(all.end(), texts.begin(), texts.end());
    auto root = FreshFolder();
    for (const auto& c : all) {
        std::filesystem::create_directories(root);
        // Binary mode keeps the bytes as they are, and truncation removes the previous case's
        // text. The temporary stream is closed at the end of the statement, before the server
        // reads the file.
        std::ofstream(root / "bad.json", std::ios::binary | std::ios::trunc) << c.Content;
        std::string command = devservertest::DevServerBinary() + " --port 0 --data-dir " + (root / "data").string() +
                              " --config " + (root / "bad.json").string() + " 2>&1";
        FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buffer[512];
        // Reads until the server closes its output, so the whole message is there before pclose
        // collects the exit code.
        while (std::fgets(buffer, sizeof buffer, p)) {
            output += buffer;
        }
        int status = ::pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.Name;
        EXPECT_NE(output.find(c.Expected), std::string::npos) << c.Name << ": " << output;
        // Refused before anything was made in the data folder.
        EXPECT_FALSE(std::filesystem::exists(root / "data")) << c.Name;
    }
    // Done by hand, since this test does not use the fixture and has no TearDown to clean up after
    // it.
    std::filesystem::remove_all(root);
    RemoveParentIfEmpty(root);
}

} // namespace
