#pragma once
// The error vocabulary of the server channel and its grouping into scopes.

namespace tambrell {

struct Error {
    Error() = delete;

    /// How an error is treated.
    enum class Scope {
        Success = 0,
        Expected = 1,   ///< a known game condition the caller handles
        Connection = 2, ///< the request did not get through
        AuthServer = 3, ///< sign-in rejected
        Unexpected = 9,
    };

    /// Codes 1001..3002 come from the game server; 9001, 9002 and 9999 are made
    /// on the device by the request channel.
    enum class Type {
        NoError = 0,
        Undefined = 1001,
        WrongBodyData = 1002,
        RequestTypeNotFound = 1003,
        DatabaseError = 1004,
        WrongHeaderData = 1005,
        JSON = 1901,
        UserNotExist = 2001,
        UserAlreadyExist = 2002,
        TransactionIdNotValid = 2501,
        InsufficientCoin = 2502,
        AchievementAlreadyRedeem = 2503,
        AchievementUnfinish = 2504,
        CheatDetected = 2505,
        ItemAlreadyPurchased = 2506,
        AuthError = 3001,
        TokenExpired = 3002,
        NoConnection = 9001,
        RequestNotValid = 9002,
        Unexpected = 9999,
    };

    /// Maps by code, so any integer is accepted; codes no member names are
    /// Unexpected.
    static Scope GetScope(int code);
    static Scope GetScope(Type type) { return GetScope(static_cast<int>(type)); }
};

} // namespace tambrell
