#pragma once
// The one place the game sends requests to its servers. A caller names a
// request type, gives the request data (game-manager requests only) and an
// optional callback; the callback always gets a reply record whose Error holds
// the outcome (0 success), never an exception.
//
//   request.Post<TimeReturnData>("utility.get_time", std::nullopt,
//                                [](TimeReturnData r) { if (r.Error == 0) ...; });
//   request.Post<UserReturnData>("user.set_user_profile",
//                                UserRequestSetting().SetTutorialStatus().Build(), nullptr);
//   request.Post<PolicyReturnData>("get_privacy", [](PolicyReturnData r) { ... });   // content server
//
// While a request is open its loading indicator shows: the front one (blocks
// the screen) for requests with a callback, the back one otherwise; counts
// keep an indicator on until the last of its requests ends, whether or not
// the indicator objects exist.
//
// Game-manager requests are refused on the device, with RequestNotValid and
// nothing sent, while the game id or the server key is empty or, for the
// request types that need one, while the user id is empty.
//
// A failed exchange (no connection, an error status, a reply that is not an
// envelope with an integer error, a payload that does not decipher or parse,
// reply data that does not fit the caller's record) ends in NoConnection or
// Unexpected. The caller's callback runs after that classification and
// outside it: an exception thrown by a callback is logged and goes no further
// (it is not the server's failure, and must not end the indicator twice).
//
// TokenExpired: the caller gets the TokenExpired reply; the channel renews the
// token once ("auth.refresh_token") and, when that succeeds, sends the request
// once more without callback. A re-sent request and the refresh itself never
// start another refresh.
//
// Logging: "[SEND] Raw:...", "[RETURN] ReqType:... Data:...", "[NO CONNECTION]
// ...". Members named "token" are left out of every logged JSON, and no
// header (credentials) is ever logged.
//
// Everything runs on the main thread.

#include "core/Error.h"
#include "data/RecordSchema.h"
#include "engine/core/Object.h"
#include "engine/net/HttpRequest.h"
#include "engine/routine/Task.h"
#include "server/RequestPopupNotifier.h"
#include "server/WireRecords.h"

#include <array>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class HttpClient;
struct HttpResponse;
} // namespace engine

namespace tambrell {

class AddressableManager;

class RequestManager : public engine::Component {
public:
    enum class Loading { Front = 0, Back = 1 };

    /// Makes the back loading indicator ("LoadingBack") under this object,
    /// hidden (boot).
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);
    void SetFrontLoading(engine::SceneObject* loading);

    /// A new sign-in: the user id, and an empty token.
    void Initialize(const std::string& userId);
    void SetServerToken(const std::string& token) { _token = token; }

    /// Where error notices go (the popup service); by default they are logged.
    void SetPopupNotifier(std::shared_ptr<RequestPopupNotifier> notifier);
    /// Tells whether the sign-in sequence is running: while it is, each scope
    /// of error notice is shown at most once. Unset: never running.
    void SetLoginSequenceQuery(std::function<bool()> isLoginSequence) {
        _isLoginSequence = std::move(isLoginSequence);
    }
    /// The HTTP client to use; unset, the platform's (Engine's Platform::Http).
    void SetHttpClient(std::shared_ptr<engine::HttpClient> client) { _http = std::move(client); }

    /// A game-manager request. `data` is the request data's JSON (see the
    /// typed overload), or nothing.
    template <class T>
    void Post(const std::string& type, std::optional<Json> data, std::function<void(T)> callback);
    template <class T, class D>
        requires requires(const D& d) {
            { d.ToJson() } -> std::convertible_to<Json>;
        }
    void Post(const std::string& type, const D& data, std::function<void(T)> callback) {
        Post<T>(type, std::optional<Json>(data.ToJson()), std::move(callback));
    }
    /// A content-server request.
    template <class T> void Post(const std::string& type, std::function<void(T)> callback);

    /// Open requests showing indicator `type`.
    int LoadingCount(Loading type) const { return _loadingCountDict.at(type); }
    /// Whether a notice of `scope` has been shown (never reset).
    bool PopupWarningShown(Error::Scope scope) const { return _popupWarningDict.at(scope); }
    const std::optional<std::string>& UserId() const { return _userId; }

    /// "Basic " + Base64 of the ISO-8859-1 bytes of "username:password".
    static std::string GetAuthString(const std::string& username, const std::string& password);

private:
    /// The caller's callback, bound to its record type: Bind converts reply
    /// data to the record (throws WireRecordError when it does not fit) and
    /// gives back the call to make.
    using Binder = std::function<std::function<void()>(const Json&)>;

    struct Exchange {
        bool GameManager = true;
        std::string Type;
        std::optional<Json> Data;
        Loading LoadingType = Loading::Back;
        Binder Bind;
        /// A request sent again after a token refresh; it starts no refresh.
        bool IsResend = false;
    };
    using ExchangePtr = std::shared_ptr<Exchange>;

    template <class T> static Binder MakeBinder(std::function<void(T)> callback);

    void PostGameManager(ExchangePtr exchange);
    void PostContent(ExchangePtr exchange);
    using ReplyHandler = void (RequestManager::*)(const ExchangePtr&, const engine::HttpResponse&);
    /// Hands the request to the HTTP client; the reply (or a failure when no
    /// client is set up) goes to `onReply` while this service lives.
    void Send(const ExchangePtr& exchange, engine::HttpRequest request, ReplyHandler onReply);
    void OnGameManagerReply(const ExchangePtr& exchange, const engine::HttpResponse& response);
    void OnContentReply(const ExchangePtr& exchange, const engine::HttpResponse& response);
    /// What both servers' replies go through: transport, the envelope (read by
    /// `readData`, which gives the reply's data and sets its error code),
    /// the waiting call; any fault there fails the exchange as unexpected.
    void FinishReply(const ExchangePtr& exchange, const engine::HttpResponse& response, bool refreshAllowed,
                     const std::function<Json(const Json& body, int& e)>& readData);
    /// Both forms: routes reply data with code `e`. `refreshAllowed` only for
    /// game-manager replies.
    void CheckError(const ExchangePtr& exchange, int e, Json& replyData, std::function<void()> call,
                    bool refreshAllowed);
    void RefreshToken(const ExchangePtr& expired);
    void FailExchange(const ExchangePtr& exchange, int code);
    void HandleError(int errorType, Loading type, std::function<void()> callback);
    void SetActiveLoading(Loading type, bool isActive);
    /// Takes the callback out (so it runs at most once) and binds it to
    /// `replyData`; an empty call when there is none.
    static std::function<void()> TakeCall(Exchange& exchange, const Json& replyData);
    /// Runs a caller's callback; what it throws is logged, not propagated.
    static void RunCallback(const std::string& type, const std::function<void()>& call);
    engine::HttpClient* Http();
    bool IsLoginSequence() const { return _isLoginSequence && _isLoginSequence(); }

    std::optional<std::string> _userId;
    std::optional<std::string> _token;
    std::map<Loading, int> _loadingCountDict{{Loading::Front, 0}, {Loading::Back, 0}};
    std::map<Error::Scope, bool> _popupWarningDict{{Error::Scope::Success, false},
                                                   {Error::Scope::Expected, false},
                                                   {Error::Scope::Connection, false},
                                                   {Error::Scope::AuthServer, false},
                                                   {Error::Scope::Unexpected, false}};
    engine::Ref<engine::SceneObject> _frontLoading;
    engine::Ref<engine::SceneObject> _backLoading;
    std::shared_ptr<RequestPopupNotifier> _notifier = std::make_shared<LoggingRequestPopupNotifier>();
    std::function<bool()> _isLoginSequence;
    std::shared_ptr<engine::HttpClient> _http;
};

template <class T> RequestManager::Binder RequestManager::MakeBinder(std::function<void(T)> callback) {
    if (!callback) return nullptr;
    return [callback = std::move(callback)](const Json& replyData) -> std::function<void()> {
        T record = T::FromJson(replyData);
        return [callback, record = std::move(record)] { callback(record); };
    };
}

template <class T>
void RequestManager::Post(const std::string& type, std::optional<Json> data, std::function<void(T)> callback) {
    auto exchange = std::make_shared<Exchange>();
    exchange->GameManager = true;
    exchange->Type = type;
    exchange->Data = std::move(data);
    exchange->Bind = MakeBinder<T>(std::move(callback));
    PostGameManager(std::move(exchange));
}

template <class T> void RequestManager::Post(const std::string& type, std::function<void(T)> callback) {
    auto exchange = std::make_shared<Exchange>();
    exchange->GameManager = false;
    exchange->Type = type;
    exchange->Bind = MakeBinder<T>(std::move(callback));
    PostContent(std::move(exchange));
}

} // namespace tambrell
