#pragma once
// The game-services stand-in: sign-in with the device's account (its e-mail
// address and an ID token) and achievement reports.
//
// Desktop "local": signs in to a local profile named in the configuration and
// keeps achievements in the data folder (achievements.json). Its ID token is
// the compact JSON {"email": ..., "signature": ...} where the signature is
// HMAC-SHA256 of the e-mail under a key shared with the development server,
// in lower-case hex: a development stand-in for a platform's signed token.
// "none": no game services, as on a device without them.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class MainThreadQueue;

class GameServices {
public:
    enum class SignInStatus { Success, Canceled, InternalError };

    virtual ~GameServices() = default;
    /// Configures the services (requesting the account's e-mail address) and
    /// makes them the active game-services platform.
    virtual void Activate() = 0;
    /// May show the account prompt; answers later, on the main thread.
    virtual void Authenticate(std::function<void(SignInStatus)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string Email() const = 0;
    /// Empty unless authenticated. A secret: never log it.
    virtual std::string IdToken() const = 0;
    /// Progress 0..100; 100 unlocks.
    virtual void ReportAchievement(const std::string& id, double progress) = 0;
};

class LocalGameServices : public GameServices {
public:
    LocalGameServices(MainThreadQueue& mainThread, std::string profileEmail, std::string tokenKey,
                      std::filesystem::path dataDir);
    void Activate() override { _active = true; }
    void Authenticate(std::function<void(SignInStatus)> done) override;
    bool IsAuthenticated() const override { return _authenticated; }
    std::string Email() const override { return _authenticated ? _email : std::string(); }
    std::string IdToken() const override;
    void ReportAchievement(const std::string& id, double progress) override;

    /// The achievements kept in a data folder, id -> progress (for
    /// `tambrell --achievements`).
    static std::map<std::string, double> ReadAchievements(const std::filesystem::path& dataDir);
    static std::string MakeIdToken(const std::string& email, const std::string& key);

private:
    MainThreadQueue& _main;
    std::string _email;
    std::string _key;
    std::filesystem::path _dataDir;
    bool _active = false;
    bool _authenticated = false;
};

class NoGameServices : public GameServices {
public:
    void Activate() override {}
    void Authenticate(std::function<void(SignInStatus)> done) override { done(SignInStatus::InternalError); }
    bool IsAuthenticated() const override { return false; }
    std::string Email() const override { return {}; }
    std::string IdToken() const override { return {}; }
    void ReportAchievement(const std::string&, double) override {}
};

/// Answers set by the test; every call is recorded. With AnswerLater the
/// sign-in answer waits until Answer() is called.
class ScriptedGameServices : public GameServices {
public:
    bool SignInSucceeds = true;
    std::string Account = "player@example.com";
    std::string Token = "scripted-id-token";
    bool AnswerLater = false;
    /// Activate throws, as a broken platform bridge would.
    bool ActivateThrows = false;
    int Activations = 0;
    int Authentications = 0;
    std::vector<std::pair<std::string, double>> Reports;

    void Activate() override;
    void Authenticate(std::function<void(SignInStatus)> done) override;
    /// Delivers a sign-in answer that was held back.
    void Answer();
    bool IsAuthenticated() const override { return _authenticated; }
    std::string Email() const override { return _authenticated ? Account : std::string(); }
    std::string IdToken() const override { return _authenticated ? Token : std::string(); }
    void ReportAchievement(const std::string& id, double progress) override { Reports.emplace_back(id, progress); }

private:
    std::vector<std::function<void(SignInStatus)>> _pending;
    bool _authenticated = false;
};

} // namespace engine
