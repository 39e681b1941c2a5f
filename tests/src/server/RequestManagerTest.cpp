// The request channel against a scripted HTTP client: what leaves the
// machine, how each outcome ends (code, notice, log, loading counts), the one
// token refresh, and that no secret reaches the log.
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/ScriptedHttpClient.h"
#include "engine/storage/SettingsStore.h"
#include "crypto/Encryption.h"
#include "server/RequestManager.h"

#include "DecipheredLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <stdexcept>

using namespace tambrell;
using engine::HttpOutcome;
using engine::HttpResponse;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// The scripted client picks its answer by URL, so two different addresses keep game-manager
// traffic and content traffic apart in one test.
const std::string GM_URL = "https://gm.test/api/v2/request";
const std::string CONTENT_URL = "https://content.test/api/v1/request";
// Set as Const::SERVER_KEY_SECRET in SetUp and used again by FakeGameServer, so both ends of the
// exchange encipher and decipher with the same key. The log test also searches for this text.
const std::string KEY = "000102030405060708090a0b0c0d0e0f";
const std::string PASSWORD = "Pw-0f-the/GameServer";
const std::string CONTENT_PASSWORD = "c0ntentpw";
const std::string GAME_SECRET = "localstoresecretlocalstoresecret";

// Takes the place of the popup and closes itself at once, so whatever waits for the player to
// close a notice goes on without one.
class RecordingNotifier : public RequestPopupNotifier {
public:
    void Show(const RequestErrorNotice& notice, std::function<void()> onClose) override {
        // Keeps the text key alone, in the order shown, which is what the tests compare with their
        // expected notices.
        Notices.push_back(notice.KeyText);
        // Runs inside Show, before it returns. The check matters because calling an empty
        // std::function throws.
        if (onClose) onClose();
    }
    std::vector<std::string> Notices;
};

/// A game-manager server: deciphers each request and answers from a queue of
/// (error, reply data) per request type; an empty queue answers success.
struct FakeGameServer {
    // A marker outside the codes used here. It is never sent: Respond leaves the "error" member
    // out when it meets this value.
    static constexpr int NO_ERROR_MEMBER = -1;
    struct Answer {
        int Error = 0; ///< NO_ERROR_MEMBER: the envelope has no "error"
        std::string Data = "{}"; ///< the reply data's JSON text
    };
    // Keyed by req_type. Answers are taken from the front, so a test queues them in the order the
    // requests will arrive.
    std::map<std::string, std::deque<Answer>> Queued;
    std::vector<Json> Received; ///< the inner records, deciphered

    // Opens the envelope, deciphers its "data" to the inner record, keeps that record, then picks
    // an answer by req_type and enciphers the answer's data for the way back. The record is kept
    // before the answer is chosen, so Received also lists requests that are answered with an
    // error.
    HttpResponse Respond(const engine::HttpRequest& request) {
        auto envelope = Json::parse(request.Body);
        auto inner = Json::parse(*Encryption::DecryptAES(envelope["data"].get<std::string>(), KEY));
        Received.push_back(inner);
        Answer answer;
        // operator[] creates an empty queue for a type nobody queued, so an unexpected request
        // gets the default Answer, error 0 with data "{}", instead of failing here.
        auto& q = Queued[inner["req_type"].get<std::string>()];
        if (!q.empty()) {
            answer = q.front();
            q.pop_front();
        }
        Json body = Json::object();
        if (answer.Error != NO_ERROR_MEMBER) body["error"] = answer.Error;
        body["message"] = "";
        // The data is enciphered for error answers too, so an error code such as 3002 arrives with
        // a payload that can be deciphered.
        body["data"] = *Encryption::EncryptAES(answer.Data, KEY);
        return HttpResponse::Reply(200, body.dump());
    }
    // Gives the request types in order of arrival, which lets a test compare a whole sequence of
    // exchanges at once.
    std::vector<std::string> Types() const {
        std::vector<std::string> out;
        for (auto& r : Received) out.push_back(r["req_type"].get<std::string>());
        return out;
    }
};

// Builds a complete engine around the request channel for each test, with its own storage
// directory and scripted HTTP client. The Const settings are static and outlive a test, so they
// are saved in SetUp and put back in TearDown.
class RequestManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the first GetInstance call, so that the Manager and DataSelf used below
        // start afresh and carry nothing over from an earlier test.
        SingletonBase::ResetForNewRun();
        engine::Log::SetDiagnosticsEnabled(true);
        std::string tmpl = (std::filesystem::temp_directory_path() / "tambrell-request-XXXXXX").string();
        // mkdtemp overwrites the six X characters in the buffer it is given, so the directory's
        // real name can be read from tmpl only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        _dir = tmpl;
        // The order here must match the std::tie in TearDown. All ten members are strings, so a
        // swapped pair would compile and quietly restore the wrong settings.
        _saved = {Const::GAME_ID, Const::SERVER_KEY_SECRET, Const::URL_REQUEST, Const::URL_GET_CONTENT,
                  Const::AUTH_USERNAME, Const::AUTH_PASSWORD, Const::AUTH_DOLU_USERNAME, Const::AUTH_DOLU_PASSWORD,
                  Const::GAME_SECRET, Const::APP_ID};
        Const::GAME_ID = "game-7";
        Const::SERVER_KEY_SECRET = KEY;
        Const::URL_REQUEST = GM_URL;
        Const::URL_GET_CONTENT = CONTENT_URL;
        Const::AUTH_USERNAME = "gamemanager";
        Const::AUTH_PASSWORD = PASSWORD;
        Const::AUTH_DOLU_USERNAME = "contentusr";
        Const::AUTH_DOLU_PASSWORD = CONTENT_PASSWORD;
        Const::GAME_SECRET = GAME_SECRET;
        Const::APP_ID = "studio.test";

        auto& platform = engine.GetPlatform();
        // Storage and HTTP client are in place before the scene is loaded and the Manager is
        // fetched, so whatever those steps use of the platform is already the test's own.
        platform.Storage = std::make_shared<engine::SettingsStore>(_dir);
        platform.Storage->Open();
        // Replies are delivered through the engine's main-thread queue. A posted request therefore
        // stays open until the test pumps frames or drains that queue, which lets tests look at
        // the loading counts in between.
        http = std::make_shared<engine::ScriptedHttpClient>(engine.MainThread());
        platform.Http = http;
        engine.RegisterScene(0, {"Empty", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
        request = Manager::GetInstance()->Request;
        notifier = std::make_shared<RecordingNotifier>();
        request->SetPopupNotifier(notifier);
        // The lambda reads the member on each call, so a test can switch signingIn halfway and
        // later requests see the new value.
        request->SetLoginSequenceQuery([this] { return signingIn; });
        // The standing answer for this URL. It reads the server member when a request arrives, so
        // a test may assign a new FakeGameServer without installing the handler again.
        http->AnswerWith(GM_URL, [this](const engine::HttpRequest& r) { return server.Respond(r); });
    }
    void TearDown() override {
        // The engine is stopped before the settings are restored and the directory is removed, so
        // it does not run on with either of them changed beneath it.
        engine.Shutdown();
        std::tie(Const::GAME_ID, Const::SERVER_KEY_SECRET, Const::URL_REQUEST, Const::URL_GET_CONTENT,
                 Const::AUTH_USERNAME, Const::AUTH_PASSWORD, Const::AUTH_DOLU_USERNAME, Const::AUTH_DOLU_PASSWORD,
                 Const::GAME_SECRET, Const::APP_ID) = _saved;
        // With an error code argument remove_all reports a failure there instead of throwing out
        // of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }
    // Runs a fixed number of frames rather than waiting for a condition. Four cover a single
    // exchange; tests where one reply leads to the next request pass 12.
    void Pump(int frames = 4) {
        for (int i = 0; i < frames; ++i) engine.RunFrame();
    }
    /// A player and device record held by DataSelf, as after sign-in.
    DeviceData& MakeRecords(const std::string& deviceToken) {
        auto* data = DataSelf::GetInstance();
        data->CreateUser("a@b.c");
        data->Device()->ServerToken = deviceToken;
        // Saved after the token is set, so the stored copy holds it as well and a later LoadTable
        // can be compared with the live record.
        Manager::GetInstance()->PlayerPref->SaveTable<DeviceData>(true);
        // This is the record DataSelf holds, not a copy, so a caller that keeps the reference sees
        // a token renewed later.
        return *data->Device();
    }

    engine::Engine engine{engine::EngineConfig{}};
    std::shared_ptr<engine::ScriptedHttpClient> http;
    std::shared_ptr<RecordingNotifier> notifier;
    // Borrowed from the Manager singleton; the fixture does not own or delete it.
    RequestManager* request = nullptr;
    FakeGameServer server;
    bool signingIn = false;

private:
    std::filesystem::path _dir;
    std::tuple<std::string, std::string, std::string, std::string, std::string, std::string, std::string,
               std::string, std::string, std::string>
        _saved;
};

using Front = RequestManager::Loading;

} // namespace

// A refusal happens inside Post: the callback gets 9002 before Post returns, and there is no HTTP
// request, no loading count and no notice. The first three rows leave a setting empty; the last
// two have both settings filled, so there the refusal comes from the user id.
TEST_F(RequestManagerTest, RefusesLocallyWithoutConfigurationOrUserId) {
    struct Row {
        const char* what;
        std::string gameId, key;
        bool initialised;
        std::string type;
    };
    const Row rows[] = {
        {"default configuration", "", "", true, "utility.get_time"},
        {"no game id", "", KEY, true, "utility.get_time"},
        {"no server key", "game-7", "", true, "utility.get_time"},
        {"needs a user id, never initialised", "game-7", KEY, false, "user.get_user_profile"},
        {"needs a user id, empty", "game-7", KEY, true, "auth.login"},
    };
    for (auto& row : rows) {
        Const::GAME_ID = row.gameId;
        Const::SERVER_KEY_SECRET = row.key;
        if (row.initialised) request->Initialize("");
        LogCapture log;
        // Starts at -1, so a callback that never ran cannot be mistaken for one that delivered a
        // code.
        int calls = 0, code = -1;
        request->Post<TokenReturnData>(row.type, TokenRequestData("id-token-secret"), [&](TokenReturnData r) {
            ++calls;
            code = r.Error;
        });
        // Checked before any frame has run, which shows that the callback does not wait for the
        // main-thread queue. The second check after Pump shows that it is not called again.
        EXPECT_EQ(calls, 1) << row.what << ": called back at once";
        EXPECT_EQ(code, 9002) << row.what;
        Pump();
        EXPECT_EQ(calls, 1) << row.what;
        EXPECT_EQ(http->RequestsSent(), 0u) << row.what;
        EXPECT_EQ(request->LoadingCount(Front::Front) + request->LoadingCount(Front::Back), 0) << row.what;
        EXPECT_TRUE(notifier->Notices.empty()) << row.what;
        // The log line shows "Data:{}" although the request carried a token: the type is logged
        // and the token is held back.
        EXPECT_TRUE(log.Contains("Attempt to Request but UserId is Null. Type:" + row.type + " Data:{}")) << row.what;
        EXPECT_FALSE(log.Contains("id-token-secret")) << row.what;
    }
    // Content requests are not refused with the game-manager settings empty.
    http->Answer(CONTENT_URL, HttpResponse::Reply(200, R"({"error":0,"data":{"content":"policy"}})"));
    std::string content;
    request->Post<PolicyReturnData>("get_privacy", [&](PolicyReturnData r) { content = r.content; });
    Pump();
    // The count covers the whole test, so 1 also confirms that none of the five refused requests
    // went out.
    EXPECT_EQ(http->RequestsSent(), 1u);
    EXPECT_EQ(content, "policy");
}

TEST_F(RequestManagerTest, SendsTheEnvelopeWithCredentialsAndTheInnerRecordEnciphered) {
    auto& device = MakeRecords("");
    (void)device;
    DataSelf::GetInstance()->User()->FinishTutorial();
    // Posted before Initialize and SetServerToken, so its inner record holds just req_type and
    // game_id. The second request is posted after both calls and carries user_id and token as
    // well.
    request->Post<TimeReturnData>("utility.get_time", std::nullopt, nullptr);
    request->Initialize("a@b.c");
    request->SetServerToken("server-token");
    request->Post<UserReturnData>("user.set_user_profile", UserRequestSetting().SetTutorialStatus().Build(), nullptr);
    Pump();
    ASSERT_EQ(http->Requests().size(), 2u);
    auto& sent = http->Requests()[0];
    EXPECT_EQ(sent.Url, GM_URL);
    EXPECT_EQ(sent.TimeoutSeconds, 10.0);
    ASSERT_NE(sent.FindHeader("Authorization"), nullptr);
    EXPECT_EQ(*sent.FindHeader("Authorization"), RequestManager::GetAuthString("gamemanager", PASSWORD));
    EXPECT_EQ(*sent.FindHeader("Content-Type"), "application/json");
    auto envelope = Json::parse(sent.Body);
    // "game_id" comes first although "data" sorts before it, so Json keeps the order of insertion.
    // The exact text comparisons below rely on that too.
    EXPECT_EQ(envelope.begin().key(), "game_id");
    EXPECT_EQ(envelope["game_id"], "game-7");
    EXPECT_EQ(server.Received[0].dump(), R"({"req_type":"utility.get_time","game_id":"game-7"})");
    // Comparing the whole text fixes the members, their order and the absence of others.
    // TutorialStatus is 1 because FinishTutorial was called before the record was built.
    EXPECT_EQ(server.Received[1].dump(),
              R"({"req_type":"user.set_user_profile","user_id":"a@b.c","token":"server-token","game_id":"game-7","data":{"TutorialStatus":1}})");
    // Requests without callback show the back indicator only, until answered.
    EXPECT_EQ(request->LoadingCount(Front::Back), 0);
}

// The codes fall into three groups. No usable answer, including status 500, gives 9001; a reply
// that arrives but cannot be read, or exceeds the size limit, gives 9999; a code set by the server
// is passed on unchanged. Of the server codes, 3001 has its own notice, 1004 the general one, and
// 2001 shows none and is left to the caller.
TEST_F(RequestManagerTest, EachOutcomeEndsInItsCodeNoticeAndLog) {
    // Puts the data in as it is given, so a row can pass proper cipher text or a broken string
    // such as "00:zz".
    auto enveloped = [](int error, const std::string& data) {
        Json body = {{"error", error}, {"message", "m"}, {"data", data}};
        return HttpResponse::Reply(200, body.dump());
    };
    auto cipher = [](const std::string& plain) { return *Encryption::EncryptAES(plain, KEY); };
    struct Row {
        const char* what;
        HttpResponse reply;
        int code;
        const char* notice; ///< empty: none
        const char* logged;
    };
    // 1e999 is well-formed JSON but too large for a double, so it must end as a failed reply and
    // not as an escaping exception. The nested payload is properly closed and only 100 levels
    // deep, yet it is refused as well, so depth alone is enough to reject a text.
    const Row rows[] = {
        {"unreachable", HttpResponse::Failure(HttpOutcome::HostUnreachable, "no such host"), 9001, "NoConnection",
         "[NO CONNECTION] StatusCode: 0 Message:no such host"},
        {"time-out", HttpResponse::Failure(HttpOutcome::TimedOut, "timed out after 10 s"), 9001, "NoConnection",
         "[NO CONNECTION] StatusCode: 0 Message:timed out after 10 s"},
        {"status 500", HttpResponse::Reply(500, "oops"), 9001, "NoConnection", "[NO CONNECTION] StatusCode: 500"},
        {"garbage body", HttpResponse::Reply(200, "<html>proxy</html>"), 9999, "RequestError",
         "[UNEXPECTED ERROR] Message:the reply is not JSON."},
        {"reply past the size limit",
         HttpResponse::Failure(HttpOutcome::ReplyTooLarge, "the reply is larger than the limit of 4194304 bytes"),
         9999, "RequestError", "[UNEXPECTED ERROR] Message:the reply is larger than the limit of 4194304 bytes."},
        // Texts that fail inside the JSON library, in the reply and in its payload.
        {"number beyond a double", HttpResponse::Reply(200, R"({"error":1e999})"), 9999, "RequestError",
         "[UNEXPECTED ERROR] Message:the reply is not JSON."},
        {"deep nesting", HttpResponse::Reply(200, "{\"error\":0,\"data\":" + std::string(300000, '[')), 9999,
         "RequestError", "[UNEXPECTED ERROR] Message:the reply is not JSON."},
        {"invalid UTF-8", HttpResponse::Reply(200, "{\"error\":0,\"message\":\"\xff\"}"), 9999, "RequestError",
         "[UNEXPECTED ERROR] Message:the reply is not JSON."},
        {"truncated", HttpResponse::Reply(200, R"({"error":0,"data":"ab)"), 9999, "RequestError",
         "[UNEXPECTED ERROR] Message:the reply is not JSON."},
        {"payload number beyond a double", enveloped(0, cipher(R"({"timestamp":1e999})")), 9999, "RequestError",
         "the deciphered reply data is not JSON"},
        {"payload deep nesting", enveloped(0, cipher("{\"timestamp\":" + std::string(100, '[') + std::string(100, ']') + "}")),
         9999, "RequestError", "the deciphered reply data is not JSON"},
        {"bad cipher text", enveloped(0, "00:zz"), 9999, "RequestError", "could not be deciphered"},
        {"deciphers to no JSON", enveloped(0, cipher("not json")), 9999, "RequestError", "is not JSON"},
        {"empty object", HttpResponse::Reply(200, "{}"), 9999, "RequestError", "no integer member \"error\""},
        {"no error member", HttpResponse::Reply(200, R"({"status":"ok","data":""})"), 9999, "RequestError",
         "no integer member \"error\""},
        {"array", HttpResponse::Reply(200, "[]"), 9999, "RequestError", "must be a JSON object"},
        {"error is text", HttpResponse::Reply(200, R"({"error":"x"})"), 9999, "RequestError",
         "\"error\" must be an integer"},
        {"reply does not fit the record", enveloped(0, cipher(R"({"timestamp":"soon"})")), 9999, "RequestError",
         "\"timestamp\" must be an integer"},
        {"auth error", enveloped(3001, ""), 3001, "ServerLoginError", "Unexpected error. Scope:AuthServer Error:3001"},
        {"other server code", enveloped(1004, ""), 1004, "RequestError", "Unexpected error. Scope:Unexpected Error:1004"},
        {"user does not exist", enveloped(2001, ""), 2001, "", "[RETURN] ReqType:utility.get_time Data:{\"Error\":2001}"},
        {"success, data's own Error overwritten", enveloped(0, cipher(R"({"Error":7,"timestamp":1700000000000})")), 0,
         "", "[RETURN] ReqType:utility.get_time Data:{\"Error\":0,\"timestamp\":1700000000000}"},
    };
    for (auto& row : rows) {
        // Takes precedence over the standing answer from SetUp for one request, so these replies
        // do not come from FakeGameServer.
        http->AnswerOnce(GM_URL, row.reply);
        notifier->Notices.clear();
        LogCapture log;
        int calls = 0;
        TimeReturnData got;
        // Neither 0 nor the expected time, so the check for 0 after a failure proves that the
        // callback received a freshly made record. In the success row the data says Error 7 and
        // the envelope says 0: the callback sees 0 and timestamp 1700000000000.
        got.timestamp = -1;
        request->Post<TimeReturnData>("utility.get_time", std::nullopt, [&](TimeReturnData r) {
            ++calls;
            got = r;
        });
        // The indicator is raised by Post itself, before any reply. A request with a callback
        // counts as Front, one without as Back.
        EXPECT_EQ(request->LoadingCount(Front::Front), 1) << row.what;
        Pump();
        EXPECT_EQ(calls, 1) << row.what;
        EXPECT_EQ(got.Error, row.code) << row.what;
        if (row.code != 0) EXPECT_EQ(got.timestamp, 0) << row.what << ": nothing of a failed reply is taken";
        else EXPECT_EQ(got.timestamp, 1700000000000) << row.what;
        // An empty notice text stands for an empty list, not for a list holding one empty string.
        EXPECT_EQ(notifier->Notices, std::string(row.notice).empty() ? std::vector<std::string>{}
                                                                       : std::vector<std::string>{row.notice})
            << row.what;
        EXPECT_TRUE(log.Contains(row.logged)) << row.what << "\n" << log.All();
        EXPECT_EQ(request->LoadingCount(Front::Front), 0) << row.what;
    }
}

// While signingIn is true, repeated failures of the same scope lead to one notice, but both
// callbacks still run and both loading counts are released. Suppressing the notice must not
// suppress the answer.
TEST_F(RequestManagerTest, DuringSignInEachScopeIsShownOnceAndRequestsWithoutCallbackShowNone) {
    http->Answer(GM_URL, HttpResponse::Failure(HttpOutcome::ConnectionRefused, "refused"));
    int calls = 0;
    auto post = [&] { request->Post<TimeReturnData>("utility.get_time", std::nullopt, [&](TimeReturnData) { ++calls; }); };

    signingIn = true;
    post();
    post();
    EXPECT_EQ(request->LoadingCount(Front::Front), 2);
    Pump();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(notifier->Notices, std::vector<std::string>{"NoConnection"});
    EXPECT_EQ(request->LoadingCount(Front::Front), 0);

    // Outside sign-in every failing front request tells the player again.
    signingIn = false;
    post();
    post();
    Pump();
    // One notice from the sign-in phase plus one for each of the two requests just sent makes
    // three.
    EXPECT_EQ(notifier->Notices.size(), 3u);

    // Without callback: the back indicator only, and no notice.
    request->Post<TimeReturnData>("utility.get_time", std::nullopt, nullptr);
    EXPECT_EQ(request->LoadingCount(Front::Back), 1);
    Pump();
    EXPECT_EQ(request->LoadingCount(Front::Back), 0);
    EXPECT_EQ(notifier->Notices.size(), 3u);
}

// An exception from the caller's code is caught and logged under its own heading. It must not be
// treated as a failed exchange, since that would call the same callback a second time with an
// error code and show a notice for a reply that was fine.
TEST_F(RequestManagerTest, ACallbackThatThrowsIsNotAFailedExchange) {
    int first = 0, second = 0;
    std::vector<int> countsSeen;
    request->Post<TimeReturnData>("utility.get_time", std::nullopt, [&](TimeReturnData) {
        ++first;
        countsSeen.push_back(request->LoadingCount(Front::Front));
        throw std::runtime_error("the save failed");
    });
    request->Post<TimeReturnData>("utility.get_time", std::nullopt, [&](TimeReturnData) {
        ++second;
        countsSeen.push_back(request->LoadingCount(Front::Front));
    });
    EXPECT_EQ(request->LoadingCount(Front::Front), 2);
    LogCapture log;
    // A single drain delivers both replies, so an exception escaping from the first callback would
    // keep the second from running.
    engine.MainThread().Drain(); // delivers both replies; look between them
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // Two requests are open at the start. Each one's indicator is taken off before its callback
    // runs, so the first sees 2 - 1 = 1 and the second 0. Because of that order a throwing
    // callback cannot leave the indicator on.
    EXPECT_EQ(countsSeen, (std::vector<int>{1, 0})) << "each request ends its indicator once";
    EXPECT_TRUE(notifier->Notices.empty());
    EXPECT_EQ(request->LoadingCount(Front::Front), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "[CALLBACK ERROR] ReqType:utility.get_time Message:the save failed"), 1);
    EXPECT_FALSE(log.Contains("[UNEXPECTED ERROR]"));
}

// On 3002 the caller is answered with that code, then auth.refresh_token is sent. If it succeeds,
// the new token goes into the live and the stored device record and the first request is sent once
// more. The result of that repeat is not given to the caller, so code relying on Post must not
// wait for a second callback.
TEST_F(RequestManagerTest, ATokenExpiredRequestIsRenewedAndSentOnceMore) {
    struct Row {
        const char* what;
        // The codes for successive profile requests. In the "expired twice" row the first two are
        // used up by the original and the repeat; the third stays queued and would be taken only
        // if the channel looped.
        std::vector<int> profileCodes;
        int refreshCode;
        const char* refreshData;
        std::vector<std::string> sent;
        const char* tokenAfter;
    };
    const Row rows[] = {
        {"refresh then success", {3002, 0}, 0, R"({"token":"fresh-token-1"})",
         {"user.get_user_profile", "auth.refresh_token", "user.get_user_profile"}, "fresh-token-1"},
        {"expired twice: no loop", {3002, 3002, 3002}, 0, R"({"token":"fresh-token-2"})",
         {"user.get_user_profile", "auth.refresh_token", "user.get_user_profile"}, "fresh-token-2"},
        {"the refresh itself expires", {3002}, 3002, "{}", {"user.get_user_profile", "auth.refresh_token"},
         "device-token"},
        {"the refresh fails", {3002}, 3001, "{}", {"user.get_user_profile", "auth.refresh_token"}, "device-token"},
        // An envelope without "error" is no success: its token is not taken,
        // held or stored, and the request is not sent again with it.
        {"the refresh reply has no error member", {3002}, FakeGameServer::NO_ERROR_MEMBER,
         R"({"token":"token-of-a-reply-without-error"})", {"user.get_user_profile", "auth.refresh_token"},
         "device-token"},
    };
    for (auto& row : rows) {
        // Drops the records and any unused answers of the previous row; otherwise the leftover
        // 3002 would answer the next row's first request.
        server = FakeGameServer();
        for (int code : row.profileCodes) server.Queued["user.get_user_profile"].push_back({code, "{}"});
        server.Queued["auth.refresh_token"].push_back({row.refreshCode, row.refreshData});
        // The previous row may have replaced the token, so both the live and the stored record are
        // set back to "device-token" before the row starts.
        auto& device = MakeRecords("device-token");
        request->Initialize("a@b.c");
        // The channel holds a token of its own besides the one in the device record, so both are
        // given the same starting value.
        request->SetServerToken("device-token");

        std::vector<int> codes;
        request->Post<UserReturnData>("user.get_user_profile", std::nullopt,
                                      [&](UserReturnData r) { codes.push_back(r.Error); });
        // Up to three exchanges follow one another here, each sent only after the reply before it,
        // so more frames are needed than for one request.
        Pump(12);
        EXPECT_EQ(codes, std::vector<int>{3002}) << row.what << ": the caller is answered once, with TokenExpired";
        EXPECT_EQ(server.Types(), row.sent) << row.what;
        // Stops the test if no refresh was sent, because the next check reads the second record by
        // index.
        ASSERT_GE(server.Received.size(), 2u) << row.what;
        EXPECT_EQ(server.Received[1]["data"].dump(), R"({"token":"device-token"})") << row.what;
        if (server.Received.size() > 2) {
            EXPECT_EQ(server.Received[2]["token"], row.tokenAfter) << row.what << ": re-sent with the new token";
            // The original was posted with std::nullopt, so the repeat has no "data" either: the
            // refresh request's own data must not leak into it.
            EXPECT_FALSE(server.Received[2].contains("data")) << row.what;
        }
        EXPECT_EQ(device.ServerToken, row.tokenAfter) << row.what;
        auto stored = Manager::GetInstance()->PlayerPref->LoadTable<DeviceData>();
        ASSERT_TRUE(stored) << row.what;
        // Checks the saved copy apart from the live one. Where the refresh failed, both must still
        // hold the old token.
        EXPECT_EQ(stored->ServerToken, row.tokenAfter) << row.what;
        EXPECT_EQ(request->LoadingCount(Front::Front) + request->LoadingCount(Front::Back), 0) << row.what;
    }
}

// Content replies carry their data as plain JSON, but the envelope rules still hold. With error 0
// the data must be there, a null is accepted beside an error code, and a missing "error" gives
// 9999 with the content "x" left untaken.
TEST_F(RequestManagerTest, ContentRequestsGoInClearWithTheirOwnCredentials) {
    struct Row {
        const char* what;
        const char* body;
        int code;
        const char* content;
    };
    const Row rows[] = {
        {"policy", R"({"error":0,"message":"","data":{"name":"Privacy","content":"<b>text</b>"}})", 0, "<b>text</b>"},
        {"no data member", R"({"error":0,"message":""})", 9999, ""},
        {"null data with an error", R"({"error":1003,"data":null})", 1003, ""},
        {"no error member", R"({"data":{"content":"x"}})", 9999, ""},
    };
    for (auto& row : rows) {
        http->AnswerOnce(CONTENT_URL, HttpResponse::Reply(200, row.body));
        PolicyReturnData got;
        got.Error = -1;
        request->Post<PolicyReturnData>("get_privacy", [&](PolicyReturnData r) { got = r; });
        Pump();
        EXPECT_EQ(got.Error, row.code) << row.what;
        EXPECT_EQ(got.content, row.content) << row.what;
    }
    auto& sent = http->Requests().front();
    // There is no outer envelope, no game_id and no cipher text: the inner record is the body
    // itself. app_id comes from Const::APP_ID.
    EXPECT_EQ(sent.Body, R"({"req_type":"get_privacy","name":"Apk","app_id":"studio.test"})");
    EXPECT_EQ(*sent.FindHeader("Authorization"), RequestManager::GetAuthString("contentusr", CONTENT_PASSWORD));
}

// Runs login, an expired profile request, the refresh, the repeat and a content request, then
// searches the log for each secret used along the way. The tokens differ from step to step, so a
// hit names the step that logged it.
TEST_F(RequestManagerTest, NoSecretReachesTheLogAtAnyLevelDecipheredOrNot) {
    // Trace shows every line a developer could ask for.
    auto savedLevel = engine::Log::Level();
    engine::Log::SetLevel(engine::LogLevel::Trace);
    LogCapture log;
    MakeRecords("device-token-secret");
    server.Queued["auth.login"].push_back({0, R"({"token":"server-token-secret"})"});
    // One queued answer is enough: the repeat after the refresh finds the queue empty and gets the
    // default success.
    server.Queued["user.get_user_profile"].push_back({3002, "{}"});
    server.Queued["auth.refresh_token"].push_back({0, R"({"token":"renewed-token-secret"})"});
    request->Initialize("a@b.c");
    // The profile request is posted from inside the login callback, after the token is set, so it
    // is sent with the token just received.
    request->Post<TokenReturnData>("auth.login", TokenRequestData("id-token-secret"), [&](TokenReturnData r) {
        request->SetServerToken(r.token);
        request->Post<UserReturnData>("user.get_user_profile", std::nullopt, [](UserReturnData) {});
    });
    http->Answer(CONTENT_URL, HttpResponse::Reply(200, R"({"error":0,"data":{"content":"c"}})"));
    request->Post<PolicyReturnData>("get_privacy", [](PolicyReturnData) {});
    Pump(12);
    // The content request goes to the other URL and is not counted here. Without this check a
    // chain that broke off early would pass, because the later secrets would never have been in
    // use.
    ASSERT_EQ(server.Types().size(), 4u) << "login, profile, refresh, profile again";

    // substr(6) cuts the first six characters off the header value, so the encoded credentials are
    // found even when logged without what precedes them.
    const std::string secrets[] = {"id-token-secret", "server-token-secret", "renewed-token-secret",
                                   "device-token-secret", PASSWORD, CONTENT_PASSWORD, KEY, GAME_SECRET,
                                   RequestManager::GetAuthString("gamemanager", PASSWORD).substr(6),
                                   RequestManager::GetAuthString("contentusr", CONTENT_PASSWORD).substr(6)};
    // The helper is given both keys so that the search also covers secrets written to the log in
    // enciphered form, which a plain text search would miss.
    auto all = test::DecipheredLog(log.All(), KEY, GAME_SECRET);
    engine::Log::SetLevel(savedLevel);
    // Guards against an empty result: with nothing logged, the search for secrets would succeed
    // without proving anything.
    EXPECT_TRUE(log.Contains("[SEND] Raw:")) << "the exchanges were logged";
    // The login reply did carry a token, yet the logged data shows just the error code.
    EXPECT_TRUE(log.Contains("[RETURN] ReqType:auth.login Data:{\"Error\":0}"));
    // Each request's type and size are there, its cipher text is not.
    EXPECT_TRUE(log.Contains("\"req_type\":\"user.get_user_profile\"")) << log.All();
    EXPECT_TRUE(log.Contains(" bytes, not shown)")) << log.All();
    for (auto& s : secrets) EXPECT_EQ(all.find(s), std::string::npos) << "logged: " << s;
}
