#pragma once
// One HTTP POST as the caller describes it. The client copies it; nothing in
// it is logged except the address (without user name, password or query).

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct HttpHeader {
    std::string Name;
    std::string Value;
};

struct HttpRequest {
    /// http:// or https:// only. Redirects are not followed.
    std::string Url;
    /// Sent as given. Without a Content-Type the transport's form default is
    /// sent, so JSON callers name theirs.
    std::vector<HttpHeader> Headers;
    std::string Body;
    /// Bounds the whole exchange (name resolution, connect, TLS, reply), in
    /// seconds; must be positive, so no request can hold a run forever.
    double TimeoutSeconds = 10.0;
    /// A 2xx reply whose body does not parse as JSON is then reported as
    /// HttpOutcome::NotJson instead of Ok.
    bool ExpectJson = false;

    /// The value of the first header named `name` (case-insensitive), or null.
    const std::string* FindHeader(std::string_view name) const;
};

} // namespace engine
