#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

Task<HttpResponse> HttpClient::PostAsync(HttpRequest request) {
    TaskCompletionSource<HttpResponse> done;
    Post(std::move(request), [done](HttpResponse r) mutable { done.SetResult(std::move(r)); });
    return done.GetTask();
}

std::string HttpClient::Validate(const HttpRequest& request) {
    std::string scheme = Lower(request.Url.substr(0, request.Url.find("://")));
    if (request.Url.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
        return "the address must start with http:// or https://";
    if (request.Url.size() == scheme.size() + 3) return "the address names no host";
    if (HasLineBreak(request.Url)) return "the address contains a line break";
    if (!std::isfinite(request.TimeoutSeconds) || request.TimeoutSeconds <= 0)
        return fmt::format("the time-out must be a positive number of seconds (got {})", request.TimeoutSeconds);
    for (const auto& h : request.Headers) {
        if (h.Name.empty()) return "a header has no name";
        if (HasLineBreak(h.Name)) return "a header name contains a line break";
        if (h.Name.find_first_of(": \t") != std::string::npos)
            return fmt::format("header name '{}' contains a colon or a space", h.Name);
        if (HasLineBreak(h.Value)) return fmt::format("the value of header '{}' contains a line break", h.Name);
    }
    return {};
}

std::string HttpClient::LoggableUrl(const std::string& url) {
    std::size_t schemeEnd = url.find("://");
    std::size_t hostStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", hostStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    // user:password@host -> host
    std::size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at != std::string::npos && at >= hostStart && at < authorityEnd) hostStart = at + 1;
    std::size_t pathEnd = url.find_first_of("?#", authorityEnd);
    if (pathEnd == std::string::npos) pathEnd = url.size();
    std::string out = schemeEnd == std::string::npos ? std::string() : url.substr(0, schemeEnd + 3);
    out += url.substr(hostStart, pathEnd - hostStart);
    // A log line is one line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return out;
}

void HttpClient::LogReply(const std::string& requestUrl, const HttpResponse& response) {
    auto url = LoggableUrl(requestUrl);
    if (response.IsOk()) {
        Log::Debug("http: POST {} -> {} in {:.0f} ms", url, response.Status, response.ElapsedSeconds * 1000);
        return;
    }
    Log::Warning("http: POST {} failed: {}: {}", url, HttpOutcomeName(response.Outcome), response.Message);
}

} // namespace engine
