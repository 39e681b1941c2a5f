#include "engine/net/HttpResponse.h"

#include "engine/core/JsonText.h"

#include <fmt/format.h>


namespace engine {

std::string_view HttpOutcomeName(HttpOutcome outcome) {
    switch (outcome) {
    case HttpOutcome::Ok: return "Ok";
    case HttpOutcome::HostUnreachable: return "HostUnreachable";
    case HttpOutcome::ConnectionRefused: return "ConnectionRefused";
    case HttpOutcome::TimedOut: return "TimedOut";
    case HttpOutcome::ConnectionReset: return "ConnectionReset";
    case HttpOutcome::HttpError: return "HttpError";
    case HttpOutcome::NotJson: return "NotJson";
    case HttpOutcome::ReplyTooLarge: return "ReplyTooLarge";
    case HttpOutcome::TlsError: return "TlsError";
    case HttpOutcome::InvalidRequest: return "InvalidRequest";
    case HttpOutcome::NetworkError: return "NetworkError";
    }
    return "Unknown";
}

HttpResponse HttpResponse::Reply(int status, std::string body) {
    HttpResponse r;
    r.Status = status;
    r.Body = std::move(body);
    r.Classify(false);
    return r;
}

HttpResponse HttpResponse::Failure(HttpOutcome outcome, std::string message) {
    HttpResponse r;
    r.Outcome = outcome;
    r.Message = std::move(message);
    return r;
}

void HttpResponse::Classify(bool expectJson) {
    Json = nullptr;
    if (Status < 200 || Status > 299) {
        Outcome = HttpOutcome::HttpError;
        Message = fmt::format("status {}", Status);
        return;
    }
    if (expectJson) {
        // The parser's own message quotes the text it stopped at, which is the
        // body; ours gives only its size.
        try {
            Json = ParseJsonText(Body);
        } catch (const JsonTextError& e) {
            Outcome = HttpOutcome::NotJson;
            Message = fmt::format("status {}, but the {}-byte reply is not JSON ({})", Status, Body.size(),
                                  e.Problem());
            return;
        }
    }
    Outcome = HttpOutcome::Ok;
    Message = fmt::format("status {}", Status);
}

} // namespace engine
