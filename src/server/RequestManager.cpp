/*
 * Carries each request from posting to its callback and keeps a count of open requests for each
 * loading indicator. A post raises a count, builds the body and goes through Send; the reply
 * handler of the server concerned then hands FinishReply a reader for its own envelope format.
 * Replies that can be read go on to CheckError and all others to FailExchange, and both paths must
 * lower the count exactly once and take the caller's callback at most once. The exchange object
 * holds the state of one request, while the user id, the token, the counts and the shown-notice
 * flags are shared by all of them.
 */
#include "server/RequestManager.h"

#include "core/AddressableManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "crypto/Base64.h"
#include "crypto/Encryption.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <exception>

namespace tambrell {
namespace {

// Gives the scope's name for the log line in CheckError.
std::string_view ScopeName(Error::Scope scope) {
    switch (scope) {
    case Error::Scope::Success: return "Success";
    case Error::Scope::Expected: return "Expected";
    case Error::Scope::Connection: return "Connection";
    case Error::Scope::AuthServer: return "AuthServer";
    case Error::Scope::Unexpected: return "Unexpected";
    }
    // Reached only by a value that matches none of the enumerators above.
    return "Unexpected";
}

/// ISO-8859-1 bytes of UTF-8 text; characters outside it become '?', as the
/// encoding's standard replacement does.
std::string ToLatin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t len = 1;
        // The lead byte gives the sequence length and the first bits of the code point. For
        // example C3 A9 starts with 3 and length 2, then becomes (3 << 6) | 0x29 = 0xE9, which is
        // written as one byte; E2 82 AC becomes 0x20AC, which is above 0xFF and is written as '?'.
        // A stray continuation byte matches no lead pattern and becomes '?' too.
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
        else cp = 0xFFFD;
        // A sequence cut off by the end of the text is shortened so that the next loop stays
        // inside the string. The shifts there only make 0xFFFD larger, so the result is still a
        // single '?'.
        if (i + len > utf8.size()) len = utf8.size() - i, cp = 0xFFFD;
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
        i += len;
    }
    return out;
}

bool NeedsUserId(const std::string& type) {
    return std::find(Const::REQUEST_CHECK_ID.begin(), Const::REQUEST_CHECK_ID.end(), type) !=
           Const::REQUEST_CHECK_ID.end();
}

// The reply data for an exchange that has no server data to give: just the code, from which the
// caller's record is built.
Json ErrorOnly(int code) {
    Json j = Json::object();
    j["Error"] = code;
    return j;
}

// Sets only what both servers' requests share; the callers add the body and headers.
engine::HttpRequest GetGeneralRequest(const std::string& url) {
    engine::HttpRequest request;
    request.Url = url;
    request.TimeoutSeconds = Const::TIMEOUT_DURATION;
    return request;
}

/// The failed-exchange code of a transport outcome; logs why.
int CatchError(const engine::HttpResponse& response) {
    // A reply came, but not one the game can read.
    if (response.Outcome == engine::HttpOutcome::NotJson || response.Outcome == engine::HttpOutcome::ReplyTooLarge) {
        engine::Log::Warning("[UNEXPECTED ERROR] Message:" + response.Message + ".");
        return static_cast<int>(Error::Type::Unexpected);
    }
    engine::Log::Warning("[NO CONNECTION] StatusCode: {0} Message:{1}", response.Status, response.Message);
    return static_cast<int>(Error::Type::NoConnection);
}

} // namespace

// Calls onClose at once because HandleError passes the caller's callback through it; without that
// call the requester would never get its reply.
void LoggingRequestPopupNotifier::Show(const RequestErrorNotice& notice, std::function<void()> onClose) {
    engine::Log::Warning("request error notice \"{}\" (code {}): no popups loaded, closed at once",
                         notice.KeyText, notice.Code);
    if (onClose) onClose();
}

engine::Task<bool> RequestManager::LoadAssetAsync(AddressableManager& addressable) {
    engine::Ref<RequestManager> self(this);
    auto* back = co_await addressable.InstantiateAsync("LoadingBack", &Owner());
    // The service may have been destroyed during the wait, so the reference is tested before any
    // member is touched.
    if (!self || !back) co_return false;
    _backLoading = engine::Ref<engine::SceneObject>(back);
    // Requests can be open before the indicator exists, so it starts from the current count rather
    // than always hidden.
    back->SetActive(_loadingCountDict[Loading::Back] > 0);
    co_return true;
}

void RequestManager::SetFrontLoading(engine::SceneObject* loading) {
    _frontLoading = engine::Ref<engine::SceneObject>(loading);
}

void RequestManager::Initialize(const std::string& userId) {
    _userId = userId;
    _token = std::string();
}

void RequestManager::SetPopupNotifier(std::shared_ptr<RequestPopupNotifier> notifier) {
    // A null notifier is replaced by the logging one, so HandleError can use _notifier without a
    // test.
    _notifier = notifier ? std::move(notifier) : std::make_shared<LoggingRequestPopupNotifier>();
}

// For the name "a" and password "b" the bytes 61 3A 62 are encoded, giving "Basic YTpi".
std::string RequestManager::GetAuthString(const std::string& username, const std::string& password) {
    const std::string latin1 = ToLatin1(username + ":" + password);
    return "Basic " + Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(latin1.data()), latin1.size()));
}

// A client given to SetHttpClient comes before the platform's. The result can be null, which Send
// turns into a failed exchange.
engine::HttpClient* RequestManager::Http() {
    if (_http) return _http.get();
    return GetEngine().GetPlatform().Http.get();
}

void RequestManager::SetActiveLoading(Loading type, bool isActive) {
    int& count = _loadingCountDict[type];
    // With two requests open, the first to end takes the count from 2 to 1 and the indicator stays
    // on; the second takes it to 0 and hides it. The count never goes below zero, and it is kept
    // even while there is no indicator object.
    count = std::max(0, count + (isActive ? 1 : -1));
    auto& indicator = type == Loading::Front ? _frontLoading : _backLoading;
    if (indicator) indicator->SetActive(count > 0);
}

std::function<void()> RequestManager::TakeCall(Exchange& exchange, const Json& replyData) {
    if (!exchange.Bind) return nullptr;
    // Bound before it is taken out: when the reply does not fit the record the
    // callback is still there for the failure reply.
    auto call = exchange.Bind(replyData);
    // Emptying Bind is what makes the callback run at most once: a later TakeCall on the same
    // exchange gives back an empty call.
    exchange.Bind = nullptr;
    return [type = exchange.Type, call = std::move(call)] { RunCallback(type, call); };
}

// Callers run this outside FinishReply's try block, so a throwing callback is not mistaken for a
// bad reply and does not fail the exchange a second time.
void RequestManager::RunCallback(const std::string& type, const std::function<void()>& call) {
    if (!call) return;
    try {
        call();
    } catch (const std::exception& e) {
        engine::Log::Error("[CALLBACK ERROR] ReqType:{0} Message:{1}", type, e.what());
    } catch (...) {
        engine::Log::Error("[CALLBACK ERROR] ReqType:{0} Message:an unknown exception", type);
    }
}

// --- game manager --------------------------------------------------------------

void RequestManager::PostGameManager(ExchangePtr exchange) {
    const std::string& type = exchange->Type;
    bool incomplete = Const::GAME_ID.empty() || Const::SERVER_KEY_SECRET.empty();
    if (incomplete || (NeedsUserId(type) && (!_userId || _userId->empty()))) {
        std::string data = exchange->Data ? WithoutTokens(*exchange->Data).dump() : "null";
        engine::Log::Info("Attempt to Request but UserId is Null. Type:" + type + " Data:" + data);
        // The refusal comes before any count is raised, so the callback is run directly; going
        // through FailExchange would lower a count that belongs to another request.
        if (auto call = TakeCall(*exchange, ErrorOnly(static_cast<int>(Error::Type::RequestNotValid)))) call();
        return;
    }

    ConnectionData record{type, _userId, _token, Const::GAME_ID, exchange->Data};
    // Stored in the exchange because TakeCall empties Bind before the count is lowered; working it
    // out again at that point would pick the wrong indicator.
    exchange->LoadingType = exchange->Bind ? Loading::Front : Loading::Back;
    SetActiveLoading(exchange->LoadingType, true);

    // The whole record, with user id and token, is serialized and encrypted as one text; only the
    // game id stands beside it in the envelope.
    Json plain = record.ToJson();
    RequestEncryptedData envelope{Const::GAME_ID, Encryption::EncryptAES(plain.dump(), Const::SERVER_KEY_SECRET)};
    std::string body = envelope.ToJson().dump();

    auto request = GetGeneralRequest(Const::URL_REQUEST);
    request.Body = body;
    request.Headers.push_back({"Content-Type", "application/json"});
    request.Headers.push_back({"Authorization", GetAuthString(Const::AUTH_USERNAME, Const::AUTH_PASSWORD)});
    // The envelope is never logged: anyone holding the client's configuration
    // could decipher it to the tokens that WithoutTokens keeps out of the log.
    engine::Log::Info("[SEND] Raw:" + WithoutTokens(plain).dump() + " \nCypher:(" + std::to_string(body.size()) +
                      " bytes, not shown)");

    Send(exchange, std::move(request), &RequestManager::OnGameManagerReply);
}

void RequestManager::Send(const ExchangePtr& exchange, engine::HttpRequest request, ReplyHandler onReply) {
    auto* http = Http();
    // A missing client is reported through the normal reply handler, so the count raised by the
    // post is lowered and the callback still gets its code.
    if (!http) {
        (this->*onReply)(exchange, engine::HttpResponse::Failure(engine::HttpOutcome::NetworkError,
                                                                 "no HTTP client is set up"));
        return;
    }
    // The lambda shares ownership of the exchange, which keeps it alive until the reply. The
    // service is held by a reference that is tested first, so a reply arriving after its
    // destruction is dropped.
    http->Post(std::move(request), [self = engine::Ref<RequestManager>(this), exchange, onReply](engine::HttpResponse r) {
        if (auto* manager = self.Get()) (manager->*onReply)(exchange, r);
    });
}

void RequestManager::OnGameManagerReply(const ExchangePtr& exchange, const engine::HttpResponse& response) {
    FinishReply(exchange, response, true, [](const Json& body, int& e) {
        auto envelope = ResponseEncryptedData::FromJson(body);
        e = envelope.error;
        // A reply without a payload, such as one carrying just an error code, counts as an empty
        // object. The code in e is already set by then.
        if (envelope.data.empty()) return Json::object();
        auto plain = Encryption::DecryptAES(envelope.data, Const::SERVER_KEY_SECRET);
        if (!plain) throw WireRecordError("the reply data could not be deciphered");
        // No parser message here: it would quote the deciphered text.
        Json data;
        try {
            data = engine::ParseOrderedJsonText(*plain);
        } catch (const engine::JsonTextError&) {
            throw WireRecordError("the deciphered reply data is not JSON");
        }
        if (data.is_null()) data = Json::object();
        if (!data.is_object()) throw WireRecordError("the deciphered reply data is not a JSON object");
        return data;
    });
}

void RequestManager::FinishReply(const ExchangePtr& exchange, const engine::HttpResponse& response,
                                 bool refreshAllowed, const std::function<Json(const Json& body, int& e)>& readData) {
    // Transport failures end here, before the body is looked at.
    if (!response.IsOk()) {
        FailExchange(exchange, CatchError(response));
        return;
    }
    int e = 0;
    Json replyData;
    std::function<void()> call;
    try {
        Json body;
        try {
            body = engine::ParseOrderedJsonText(response.Body);
        } catch (const engine::JsonTextError&) {
            throw WireRecordError("the reply is not JSON");
        }
        replyData = readData(body, e);
        // The envelope's code is written before binding, so the record sees it, and it replaces an
        // "Error" member in the data.
        replyData["Error"] = e;
        call = TakeCall(*exchange, replyData);
    } catch (const std::exception& err) {
        engine::Log::Warning(std::string("[UNEXPECTED ERROR] Message:") + err.what() + ".");
        // Bind is still set if the fault came before or during the binding, so the caller gets a
        // reply with the Unexpected code.
        FailExchange(exchange, static_cast<int>(Error::Type::Unexpected));
        return;
    }
    // Stands outside the try block so that nothing thrown from here on is classified as a faulty
    // reply.
    CheckError(exchange, e, replyData, call, refreshAllowed);
}

void RequestManager::CheckError(const ExchangePtr& exchange, int e, Json& replyData, std::function<void()> call,
                                bool refreshAllowed) {
    auto scope = Error::GetScope(e);
    if (e != 0) {
        if (scope != Error::Scope::Expected) {
            engine::Log::Warning("Unexpected error. Scope:{0} Error:{1}", ScopeName(scope), e);
            // HandleError takes over both the callback and the lowering of the count for these
            // scopes; the last block of this method therefore leaves them out.
            HandleError(e, exchange->LoadingType, call);
        } else if (refreshAllowed && e == static_cast<int>(Error::Type::TokenExpired) &&
                   exchange->Type != Const::AUTH_REFRESH_TOKEN && !exchange->IsResend) {
            // The refresh is posted before the expired exchange lowers its own count and runs its
            // callback with the TokenExpired code. The type and IsResend tests stop a refresh from
            // starting another one.
            RefreshToken(exchange);
        }
    }
    if (replyData.is_null()) replyData = Json::object();
    replyData["Error"] = e;
    engine::Log::Info("[RETURN] ReqType:{0} Data:{1}", exchange->Type, WithoutTokens(replyData).dump());
    if (scope == Error::Scope::Success || scope == Error::Scope::Expected) {
        // Lowered before the callback, which may open the next request and raise the count again.
        SetActiveLoading(exchange->LoadingType, false);
        if (call) call();
    }
}

void RequestManager::RefreshToken(const ExchangePtr& expired) {
    // The copy has no callback: the caller gets the TokenExpired reply itself.
    auto copyType = expired->Type;
    auto copyData = expired->Data;
    auto* data = DataSelf::GetInstance();
    // The token in the device record is preferred; the one held here is used when there is no such
    // record, and an empty one when neither exists.
    std::string token = data && data->Device() ? data->Device()->ServerToken : _token.value_or("");
    Post<TokenReturnData>(
        std::string(Const::AUTH_REFRESH_TOKEN), TokenRequestData(token),
        [self = engine::Ref<RequestManager>(this), copyType, copyData](TokenReturnData reply) {
            // A failed refresh ends here and the request is not sent again; its caller has its own
            // TokenExpired reply.
            if (!self || reply.Error != 0) return;
            // Must be set before the resend, because PostGameManager reads _token when it builds
            // the record.
            self->_token = reply.token;
            auto* data = DataSelf::GetInstance();
            if (data && data->Device()) {
                data->Device()->ServerToken = reply.token;
                if (auto* manager = Manager::GetInstance(); manager && manager->PlayerPref)
                    manager->PlayerPref->SaveTable<DeviceData>(true);
            }
            // Bind stays empty, so the resend shows the back indicator and its reply reaches no
            // caller.
            auto resend = std::make_shared<Exchange>();
            resend->GameManager = true;
            resend->Type = copyType;
            resend->Data = copyData;
            resend->IsResend = true;
            self->PostGameManager(std::move(resend));
        });
}

// --- content ---------------------------------------------------------------------

void RequestManager::PostContent(ExchangePtr exchange) {
    // Unlike a game-manager request, this one needs no user id and carries no token, and its body
    // is sent as plain JSON without the encrypted envelope.
    FormData record{exchange->Type, "Apk", Const::APP_ID};
    exchange->LoadingType = exchange->Bind ? Loading::Front : Loading::Back;
    SetActiveLoading(exchange->LoadingType, true);

    std::string body = record.ToJson().dump();
    auto request = GetGeneralRequest(Const::URL_GET_CONTENT);
    request.Body = body;
    request.Headers.push_back({"Content-Type", "application/json"});
    request.Headers.push_back(
        {"Authorization", GetAuthString(Const::AUTH_DOLU_USERNAME, Const::AUTH_DOLU_PASSWORD)});
    engine::Log::Info("[SEND] Raw:" + body);

    Send(exchange, std::move(request), &RequestManager::OnContentReply);
}

void RequestManager::OnContentReply(const ExchangePtr& exchange, const engine::HttpResponse& response) {
    // The data sits in the envelope as ordinary JSON, so there is nothing to decipher. Refresh is
    // off because these requests carry no token to renew.
    FinishReply(exchange, response, false, [](const Json& body, int& e) {
        auto reply = ResponseData::FromJson(body);
        e = reply.error;
        return reply.data.is_null() ? Json::object() : reply.data;
    });
}

// --- failures ----------------------------------------------------------------------

void RequestManager::FailExchange(const ExchangePtr& exchange, int code) {
    std::function<void()> call;
    try {
        // Binding can throw here too when the record does not accept a reply holding only "Error".
        // The call then stays empty, but HandleError still runs so that the count is lowered.
        call = TakeCall(*exchange, ErrorOnly(code));
    } catch (const std::exception& e) {
        // A record that cannot hold its own error code: nothing to hand over.
        engine::Log::Error("[UNEXPECTED ERROR] Message:{}.", e.what());
    }
    HandleError(code, exchange->LoadingType, std::move(call));
}

void RequestManager::HandleError(int errorType, Loading type, std::function<void()> callback) {
    if (type == Loading::Front) {
        auto scope = Error::GetScope(errorType);
        // During the sign-in sequence a scope that already had its notice goes straight to the
        // callback. If three requests in a row fail with Connection, the first shows a notice and
        // the other two do not. The flag is also set outside the sequence, so an earlier notice
        // counts as well.
        if (!IsLoginSequence() || !_popupWarningDict[scope]) {
            _popupWarningDict[scope] = true;
            RequestErrorNotice notice;
            notice.Scope = scope;
            notice.Code = errorType;
            if (scope == Error::Scope::AuthServer) {
                notice.KeyText = "ServerLoginError";
            } else if (scope == Error::Scope::Connection) {
                notice.KeyText = "NoConnection";
            } else {
                notice.KeyText = "RequestError";
                notice.MessageKey = "Popup/RequestError";
            }
            // The indicator ends before the notice: a notifier may close at once
            // and the callback may open the next request.
            SetActiveLoading(Loading::Front, false);
            // The callback waits until the notice is closed, so a notifier must call onClose for
            // the requester to continue.
            _notifier->Show(notice, [callback = std::move(callback)] {
                if (callback) callback();
            });
            return;
        }
    }
    // Here the callback runs before the count is lowered: if it opens another request on the same
    // indicator, the count goes 1, 2, 1 and the indicator stays on. RunCallback catches what the
    // callback throws, so the lowering is still reached.
    if (callback) callback();
    SetActiveLoading(type, false);
}

} // namespace tambrell
