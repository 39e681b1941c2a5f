#include "core/LinkOpener.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace tambrell {
namespace {

std::function<void()>& FailureNotice() {
    static std::function<void()> notice;
    return notice;
}

void ShowFailure() {
    if (!FailureNotice()) {
        engine::Log::Warning("a link could not be opened, and there is no popup to say so");
        return;
    }
    FailureNotice()();
}

} // namespace

void LinkOpener::SetFailureNotice(std::function<void()> notice) { FailureNotice() = std::move(notice); }

bool LinkOpener::IsAllowed(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
    for (std::string_view scheme : {"https://", "http://", "mailto:"})
        if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
    return false;
}

std::string LinkOpener::ForLog(std::string_view url) {
    auto end = url.find_first_of("?#");
    return std::string(url.substr(0, end));
}

bool LinkOpener::Open(const std::string& url) {
    if (!IsAllowed(url)) {
        engine::Log::Warning("Refused to open a link that is not a web or mail address: {}", ForLog(url));
        ShowFailure();
        return false;
    }
    auto* engine = engine::Engine::Current();
    auto device = engine ? engine->GetPlatform().Device : nullptr;
    if (!device) {
        engine::Log::Warning("No system to open {}", ForLog(url));
        ShowFailure();
        return false;
    }
    engine::Log::Info("Open URL {}", ForLog(url));
    // The opener's own failure comes a few frames later, from the device.
    device->OnOpenFailed = [](const std::string& failed) {
        engine::Log::Warning("The system could not open {}", ForLog(failed));
        ShowFailure();
    };
    if (!device->OpenUrl(url)) {
        ShowFailure();
        return false;
    }
    return true;
}

} // namespace tambrell
