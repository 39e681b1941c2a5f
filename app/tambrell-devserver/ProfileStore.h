#pragma once
// Player profiles and server tokens of the development server, in one SQLite
// file (WAL journal) in its data folder. Every statement is prepared with
// bound parameters; no SQL text is ever built from a request.
//
// Tokens are kept as their SHA-256 only, so the file does not hand out
// working tokens to whoever reads it.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tambrell::devserver {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ProfileStore {
public:
    struct Profile {
        std::string UserId;
        std::int32_t TutorialStatus = 0;
        std::int64_t LastPlaySeconds = 0;
    };

    enum class TokenState { Valid, Expired, Unknown };
    struct TokenCheck {
        TokenState State = TokenState::Unknown;
        std::string UserId;
    };

    /// Opens or creates the file. Throws StoreError naming the file.
    explicit ProfileStore(const std::filesystem::path& file);
    ~ProfileStore();
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    /// A new random token for `userId`, valid until `expiresAtMs`.
    std::string IssueToken(const std::string& userId, std::int64_t expiresAtMs);
    TokenCheck CheckToken(const std::string& token, std::int64_t nowMs);
    /// Replaces a known token (expired or not) by a new one for the same
    /// user; nothing when the token is unknown.
    std::optional<std::string> RefreshToken(const std::string& token, std::int64_t expiresAtMs);

    std::optional<Profile> GetProfile(const std::string& userId);
    /// Removes the profile; false when there was none. The user's tokens
    /// stay valid: a later profile request finds no profile, as for a new
    /// player.
    bool DeleteProfile(const std::string& userId);
    /// Creates the profile (unset fields 0) or updates only the fields given.
    Profile SetProfile(const std::string& userId, std::optional<std::int32_t> tutorialStatus,
                       std::optional<std::int64_t> lastPlaySeconds, std::int64_t nowMs);

    const std::filesystem::path& File() const { return _file; }

private:
    class Statement;
    void Exec(const char* sql);
    [[noreturn]] void Fail(const std::string& what) const;
    std::optional<Profile> GetProfileLocked(const std::string& userId);

    std::filesystem::path _file;
    sqlite3* _db = nullptr;
    std::mutex _mutex;
};

} // namespace tambrell::devserver
