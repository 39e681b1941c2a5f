#include "core/LinkOpener.h"

#include "core/Manager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"

namespace tambrell {
namespace {

void ShowFailure() {
    auto* manager = Manager::Existing();
    auto* info = manager && manager->Popup ? manager->Popup->Info() : nullptr;
    if (!info) {
        engine::Log::Warning("a link could not be opened, and there is no popup to say so");
        return;
    }
    info->SetKeyText(LinkOpener::FAILED_KEY).Show();
}

} // namespace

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
