#pragma once
// What became of a request. Every way an exchange can end is an outcome the
// caller can tell apart; the client never throws.

#include "engine/net/HttpRequest.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

enum class HttpOutcome {
    Ok,                ///< a 2xx reply (and JSON, when the request expects JSON)
    HostUnreachable,   ///< the name did not resolve, or no route to the host
    ConnectionRefused, ///< the host answered, but nobody listens on the port
    TimedOut,          ///< the request's time-out ran out first
    ConnectionReset,   ///< the connection was reset or closed before a whole reply
    HttpError,         ///< a reply with a status outside 200-299 (Status, Body set)
    NotJson,           ///< a 2xx reply whose body is not JSON (Status, Body set)
    ReplyTooLarge,     ///< the reply's body passed the client's size limit; the transfer was stopped
    TlsError,          ///< the server's certificate was refused, or the handshake failed
    InvalidRequest,    ///< refused before sending: bad address, time-out or header
    NetworkError,      ///< any other transport failure
};

/// "Ok", "HostUnreachable", ... as written above.
std::string_view HttpOutcomeName(HttpOutcome outcome);

struct HttpResponse {
    HttpOutcome Outcome = HttpOutcome::NetworkError;
    /// Why, for people: the transport's own words, or the status. Never the
    /// body and never a header value.
    std::string Message;
    /// The HTTP status, or 0 when no reply came.
    int Status = 0;
    /// The reply's body when a reply came (Ok, HttpError, NotJson), else empty.
    std::string Body;
    /// The parsed body when the request expects JSON and the outcome is Ok.
    nlohmann::json Json;
    /// Seconds from sending to the end of the exchange.
    double ElapsedSeconds = 0;

    bool IsOk() const { return Outcome == HttpOutcome::Ok; }

    /// A reply that arrived: status and body, classified by Classify.
    static HttpResponse Reply(int status, std::string body);
    /// An exchange that failed without a reply.
    static HttpResponse Failure(HttpOutcome outcome, std::string message);

    /// Sets Outcome, Message and Json of a reply that arrived (Status > 0)
    /// from its status, its body and whether JSON was expected.
    void Classify(bool expectJson);
};

} // namespace engine
