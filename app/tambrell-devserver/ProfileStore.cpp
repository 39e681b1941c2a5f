#include "app/tambrell-devserver/ProfileStore.h"

#include "app/tambrell-devserver/Crypto.h"

namespace tambrell::devserver {

// One prepared statement, finalized when it goes out of scope.
class ProfileStore::Statement {
public:
    Statement(const ProfileStore& store, const char* sql) : _store(store) {
        if (sqlite3_prepare_v2(store._db, sql, -1, &_stmt, nullptr) != SQLITE_OK) {
            store.Fail("cannot prepare a statement");
        }
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(_stmt, index, value)); }
    template <class T>
    void Bind(int index, const std::optional<T>& value) {
        if (value) {
            Bind(index, static_cast<std::int64_t>(*value));
        } else {
            Check(sqlite3_bind_null(_stmt, index));
        }
    }
    /// True while a row is there.
    bool Step() {
        int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            _store.Fail("a statement failed");
        }
        return false;
    }
    std::string Text(int column) {
        const auto* p = sqlite3_column_text(_stmt, column);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(_stmt, column)))
                 : std::string();
    }
    std::int64_t Int(int column) { return sqlite3_column_int64(_stmt, column); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) {
            _store.Fail("cannot bind a parameter");
        }
    }
    const ProfileStore& _store;
    sqlite3_stmt* _stmt = nullptr;
};

ProfileStore::ProfileStore(const std::filesystem::path& file) : _file(file) {
    if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw StoreError(file.string() + ": cannot open the database: " + message);
    }
    sqlite3_busy_timeout(_db, 5000);
    try {
        // WAL lets a developer read the file with sqlite3 while the server runs.
        Statement wal(*this, "PRAGMA journal_mode=WAL");
        if (!wal.Step() || wal.Text(0) != "wal") {
            Fail("cannot switch the journal to WAL");
        }
        Exec("PRAGMA synchronous=NORMAL");
        Exec("CREATE TABLE IF NOT EXISTS profiles ("
             " user_id TEXT PRIMARY KEY NOT NULL,"
             " tutorial_status INTEGER NOT NULL DEFAULT 0,"
             " last_play_seconds INTEGER NOT NULL DEFAULT 0,"
             " updated_at_ms INTEGER NOT NULL)");
        Exec("CREATE TABLE IF NOT EXISTS tokens ("
             " token_sha256 TEXT PRIMARY KEY NOT NULL,"
             " user_id TEXT NOT NULL,"
             " expires_at_ms INTEGER NOT NULL)");
    } catch (...) {
        sqlite3_close(_db);
        throw;
    }
}

ProfileStore::~ProfileStore() { sqlite3_close(_db); }

void ProfileStore::Exec(const char* sql) {
    Statement s(*this, sql);
    while (s.Step()) {
    }
}

void ProfileStore::Fail(const std::string& what) const {
    throw StoreError(_file.string() + ": " + what + ": " + sqlite3_errmsg(_db));
}

std::string ProfileStore::IssueToken(const std::string& userId, std::int64_t expiresAtMs) {
    std::string token = Crypto::RandomHex(32);
    std::lock_guard lock(_mutex);
    Statement s(*this, "INSERT INTO tokens(token_sha256, user_id, expires_at_ms) VALUES(?1, ?2, ?3)");
    s.Bind(1, Crypto::Sha256Hex(token));
    s.Bind(2, userId);
    s.Bind(3, expiresAtMs);
    s.Step();
    return token;
}

ProfileStore::TokenCheck ProfileStore::CheckToken(const std::string& token, std::int64_t nowMs) {
    TokenCheck check;
    if (token.empty()) {
        return check;
    }
    std::lock_guard lock(_mutex);
    Statement s(*this, "SELECT user_id, expires_at_ms FROM tokens WHERE token_sha256 = ?1");
    s.Bind(1, Crypto::Sha256Hex(token));
    if (s.Step()) {
        check.UserId = s.Text(0);
        check.State = s.Int(1) > nowMs ? TokenState::Valid : TokenState::Expired;
    }
    return check;
}

std::optional<std::string> ProfileStore::RefreshToken(const std::string& token, std::int64_t expiresAtMs) {
    if (token.empty()) {
        return std::nullopt;
    }
    std::string fresh = Crypto::RandomHex(32);
    std::lock_guard lock(_mutex);
    Exec("BEGIN IMMEDIATE");
    try {
        std::string userId;
        {
            Statement find(*this, "DELETE FROM tokens WHERE token_sha256 = ?1 RETURNING user_id");
            find.Bind(1, Crypto::Sha256Hex(token));
            if (!find.Step()) {
                Exec("ROLLBACK");
                return std::nullopt;
            }
            userId = find.Text(0);
            while (find.Step()) {
            }
        }
        Statement insert(*this, "INSERT INTO tokens(token_sha256, user_id, expires_at_ms) VALUES(?1, ?2, ?3)");
        insert.Bind(1, Crypto::Sha256Hex(fresh));
        insert.Bind(2, userId);
        insert.Bind(3, expiresAtMs);
        insert.Step();
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return fresh;
}

std::optional<ProfileStore::Profile> ProfileStore::GetProfile(const std::string& userId) {
    std::lock_guard lock(_mutex);
    return GetProfileLocked(userId);
}

std::optional<ProfileStore::Profile> ProfileStore::GetProfileLocked(const std::string& userId) {
    Statement s(*this, "SELECT user_id, tutorial_status, last_play_seconds FROM profiles WHERE user_id = ?1");
    s.Bind(1, userId);
    if (!s.Step()) {
        return std::nullopt;
    }
    return Profile{s.Text(0), static_cast<std::int32_t>(s.Int(1)), s.Int(2)};
}

bool ProfileStore::DeleteProfile(const std::string& userId) {
    std::lock_guard lock(_mutex);
    Statement s(*this, "DELETE FROM profiles WHERE user_id = ?1");
    s.Bind(1, userId);
    s.Step();
    return sqlite3_changes(_db) > 0;
}

ProfileStore::Profile ProfileStore::SetProfile(const std::string& userId, std::optional<std::int32_t> tutorialStatus,
                                               std::optional<std::int64_t> lastPlaySeconds, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    {
        Statement s(*this,
                    "INSERT INTO profiles(user_id, tutorial_status, last_play_seconds, updated_at_ms)"
                    " VALUES(?1, COALESCE(?2, 0), COALESCE(?3, 0), ?4)"
                    " ON CONFLICT(user_id) DO UPDATE SET"
                    " tutorial_status = COALESCE(?2, tutorial_status),"
                    " last_play_seconds = COALESCE(?3, last_play_seconds),"
                    " updated_at_ms = ?4");
        s.Bind(1, userId);
        s.Bind(2, tutorialStatus);
        s.Bind(3, lastPlaySeconds);
        s.Bind(4, nowMs);
        s.Step();
    }
    auto profile = GetProfileLocked(userId);
    if (!profile) {
        Fail("the profile just written cannot be read back");
    }
    return *profile;
}

} // namespace tambrell::devserver
