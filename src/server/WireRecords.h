#pragma once
// The records that travel between the game and its two servers, with their
// exact JSON forms.
//
// Each record describes its members once, in a field table of the same kind
// the stored records use (data/RecordSchema.h): name, C++ type, order. The
// wire's own rules on top of the table:
//
// Writing: one compact object, members in the table's order. The inner
// game-manager record, the request data and the content request leave out
// optional members that hold nothing; the game-manager envelope writes all of
// its members (a failed encipherment is a null `data`).
//
// Reading a reply: members are matched to fields by name, an exact match first
// and otherwise regardless of letter case; members a record does not have are
// ignored, fields without a member keep their defaults. A member of the wrong
// JSON type fails the read with a WireRecordError naming it: the channel turns
// that into an unexpected failure rather than hand the caller a half-read
// record. Null counts as "no member". Values are read as strictly as the
// stored records are (an integer field takes a JSON integer in its range).

#include "data/RecordSchema.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tambrell {

/// A reply (or reply data) that does not have the form its record needs.
class WireRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The member of `object` named `name`: the exact name first, then the first
/// member equal to it regardless of case. Null when there is none, when the
/// member holds null, or when `object` is not an object.
const Json* FindMember(const Json& object, std::string_view name);

/// A copy of `value` in which every member named "token", at any depth, is
/// left out: what the channel logs of a record.
Json WithoutTokens(const Json& value);

// --- reply data --------------------------------------------------------------
// The channel always adds `Error` (the envelope's error code) to the reply
// data, so every reply record starts with it.

struct ReturnData {
    std::int32_t Error = 0;

    static const FieldTable<ReturnData>& Fields();
    static ReturnData FromJson(const Json& json);
    Json ToJson() const;
};

struct TimeReturnData : ReturnData {
    std::int64_t timestamp = 0; ///< milliseconds since 1970-01-01 UTC
    std::string date_time;      ///< the server's own rendering; not used

    static const FieldTable<TimeReturnData>& Fields();
    static TimeReturnData FromJson(const Json& json);
    Json ToJson() const;
};

struct TokenReturnData : ReturnData {
    std::string token;

    static const FieldTable<TokenReturnData>& Fields();
    static TokenReturnData FromJson(const Json& json);
    Json ToJson() const;
};

struct UserReturnData : ReturnData {
    std::string UserId;
    std::int32_t TutorialStatus = 0; ///< Enum::TutorialStatus value
    std::int64_t LastPlaySeconds = 0;

    static const FieldTable<UserReturnData>& Fields();
    static UserReturnData FromJson(const Json& json);
    Json ToJson() const;
};

struct PolicyReturnData : ReturnData {
    std::string name;
    std::string content; ///< rich text with colour tags

    static const FieldTable<PolicyReturnData>& Fields();
    static PolicyReturnData FromJson(const Json& json);
    Json ToJson() const;
};

// --- request data ------------------------------------------------------------

/// Base of the token requests; carries nothing itself.
struct RequestData {
    Json ToJson() const { return Json::object(); }
};

struct TokenRequestData : RequestData {
    std::string token;

    TokenRequestData() = default;
    explicit TokenRequestData(std::string token) : token(std::move(token)) {}
    static const FieldTable<TokenRequestData>& Fields();
    Json ToJson() const;
};

/// Only the fields that were set are written, so a request carries exactly
/// what its sender meant to change.
struct UserRequestData : RequestData {
    std::optional<std::string> UserId;
    std::optional<std::int32_t> TutorialStatus;
    std::optional<std::int64_t> LastPlaySeconds;

    static const FieldTable<UserRequestData>& Fields();
    Json ToJson() const;
};

/// Builds a UserRequestData from the held player record (DataSelf's User).
class UserRequestSetting {
public:
    UserRequestSetting& SetTutorialStatus();
    UserRequestSetting& SetLastPlaySeconds();
    UserRequestData Build() const { return _data; }

private:
    UserRequestData _data;
};

// --- game-manager exchange ---------------------------------------------------

/// The inner record, enciphered before it is sent. The caller's callback lives
/// beside it in the channel and is never written.
struct ConnectionData {
    std::string req_type;
    std::optional<std::string> user_id; ///< absent until the channel is given a user id
    std::optional<std::string> token;   ///< absent until the channel is initialised
    std::string game_id;
    std::optional<Json> data; ///< absent when the request has no data

    /// Every member but `data`, a JSON value of its own written after them.
    static const FieldTable<ConnectionData>& Fields();
    Json ToJson() const;
};

/// The HTTP body of a game-manager request.
struct RequestEncryptedData {
    std::string game_id;
    std::optional<std::string> data; ///< EncryptAES output; null when enciphering failed

    static const FieldTable<RequestEncryptedData>& Fields();
    Json ToJson() const;
};

/// The HTTP body of a game-manager reply. Reading requires an object with an
/// integer `error`: an envelope without one (a proxy's page, `{}` from a wrong
/// address) would otherwise read as success.
struct ResponseEncryptedData {
    std::int32_t error = 0;
    std::string message;
    std::string data; ///< EncryptAES output of the reply data, or empty

    static const FieldTable<ResponseEncryptedData>& Fields();
    static ResponseEncryptedData FromJson(const Json& json);
    Json ToJson() const;
};

// --- content exchange --------------------------------------------------------

/// The HTTP body of a content request, in clear; it never has a data member.
struct FormData {
    std::string req_type;
    std::string name = "Apk";
    std::string app_id;

    static const FieldTable<FormData>& Fields();
    Json ToJson() const;
};

/// The HTTP body of a content reply. Requires an object with an integer
/// `error` and a `data` member that is an object (null only with a non-zero
/// `error`).
struct ResponseData {
    std::int32_t error = 0;
    std::string message;
    Json data; ///< an object, or null with a non-zero error

    /// `error` and `message`; `data` has rules of its own.
    static const FieldTable<ResponseData>& Fields();
    static ResponseData FromJson(const Json& json);
    Json ToJson() const;
};

} // namespace tambrell
