#include "engine/services/GameServices.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <nlohmann/json.hpp>
#include <openssl/hmac.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace engine {

LocalGameServices::LocalGameServices(MainThreadQueue& mainThread, std::string profileEmail, std::string tokenKey,
                                     std::filesystem::path dataDir)
    : _main(mainThread), _email(std::move(profileEmail)), _key(std::move(tokenKey)), _dataDir(std::move(dataDir)) {}

void LocalGameServices::Authenticate(std::function<void(SignInStatus)> done) {
    // Answered later, on the main thread, as a platform's prompt would be.
    bool ok = _active && !_email.empty();
    _main.Post([this, done = std::move(done), ok] {
        _authenticated = ok;
        done(ok ? SignInStatus::Success : SignInStatus::Canceled);
    });
}

std::string LocalGameServices::MakeIdToken(const std::string& email, const std::string& key) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(email.data()),
         email.size(), mac, &len);
    std::string hex;
    char buf[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", mac[i]);
        hex += buf;
    }
    nlohmann::ordered_json j;
    j["email"] = email;
    j["signature"] = hex;
    return j.dump();
}

std::string LocalGameServices::IdToken() const {
    return _authenticated ? MakeIdToken(_email, _key) : std::string();
}

std::map<std::string, double> LocalGameServices::ReadAchievements(const std::filesystem::path& dataDir) {
    std::map<std::string, double> out;
    std::ifstream in(dataDir / "achievements.json");
    if (!in) return out;
    try {
        auto j = nlohmann::json::parse(in);
        for (auto& [id, v] : j.items())
            if (v.is_number()) out[id] = v.get<double>();
    } catch (const std::exception& e) {
        Log::Warning("{}: not readable ({})", (dataDir / "achievements.json").string(), e.what());
    }
    return out;
}

void LocalGameServices::ReportAchievement(const std::string& id, double progress) {
    if (!_authenticated) return;
    auto all = ReadAchievements(_dataDir);
    double& kept = all[id];
    if (progress <= kept) return; // progress never goes back
    kept = std::min(progress, 100.0);
    nlohmann::json j(all);
    // Replace the file whole, so a crash leaves the old list or the new one.
    auto file = _dataDir / "achievements.json";
    auto tmp = _dataDir / "achievements.json.tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Warning("cannot record the achievement {} in {}", id, file.string());
        return;
    }
    std::string text = j.dump(2) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) Log::Warning("cannot record the achievement {} in {}", id, file.string());
}

void ScriptedGameServices::Activate() {
    ++Activations;
    if (ActivateThrows) throw std::runtime_error("the platform bridge is broken");
}

void ScriptedGameServices::Authenticate(std::function<void(SignInStatus)> done) {
    ++Authentications;
    _pending.push_back(std::move(done));
    if (!AnswerLater) Answer();
}

void ScriptedGameServices::Answer() {
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto& p : pending) {
        _authenticated = SignInSucceeds;
        p(SignInSucceeds ? SignInStatus::Success : SignInStatus::Canceled);
    }
}

} // namespace engine
