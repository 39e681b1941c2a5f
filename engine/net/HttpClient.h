#pragma once
// The game's way to talk HTTP: POST a request, get its reply later on the
// main thread.
//
//   client.Post(request, [self = Ref<Foo>(this)](HttpResponse r) {
//       if (!self) return;              // the caller went away meanwhile
//       ...
//   });
//   HttpResponse r = co_await client.PostAsync(request);
//
// Delivery: a reply runs on the main thread, in the drain of the main-thread
// queue (frame step 5), never inside Post. Every accepted request gets exactly
// one reply unless it is cancelled or the client is destroyed first; then its
// callback is dropped unrun (on the main thread) and a task from PostAsync never
// completes. A request refused locally (InvalidRequest) is answered the same
// way, in the next drain, and never leaves the machine.
//
// Every outcome is logged by the client: the method, the address without user
// name, password or query, the outcome and its message. Header values and
// bodies are never logged; what to log of them is the caller's business.
//
// Call everything on the main thread.

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/routine/Task.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class HttpClient {
public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(HttpResponse)>;

    HttpClient() = default;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    virtual ~HttpClient() = default;

    /// Sends `request` off the main thread; `onReply` gets its reply on the
    /// main thread. Returns an id for Cancel (ids start at 1).
    virtual RequestId Post(HttpRequest request, Callback onReply) = 0;
    /// The reply of `id` is never delivered and the exchange is abandoned.
    /// Does nothing for an id that was answered already.
    virtual void Cancel(RequestId id) = 0;
    /// Requests handed to the transport (or, scripted, to the table) since the
    /// client was made; requests refused locally do not count. Zero means no
    /// request of this client ever left the machine.
    virtual std::uint64_t RequestsSent() const = 0;
    /// Requests accepted and not yet answered or cancelled.
    virtual std::size_t PendingRequests() const = 0;

    /// Post as a task: completes (on the main thread) with the reply.
    Task<HttpResponse> PostAsync(HttpRequest request);

protected:
    /// Empty when `request` may be sent; otherwise what is wrong with it.
    static std::string Validate(const HttpRequest& request);
    /// The address as it may be logged: scheme, host, port and path.
    static std::string LoggableUrl(const std::string& url);
    /// Writes the outcome's log line (main thread).
    static void LogReply(const std::string& url, const HttpResponse& response);
};

} // namespace engine
