#include "server/WireRecords.h"

#include "data/DataSelf.h"

#include <limits>

namespace tambrell {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::int64_t ReadInteger(const Json& object, std::string_view name, std::int64_t min, std::int64_t max,
                         std::int64_t fallback, const char* record) {
    const Json* v = FindMember(object, name);
    if (!v) return fallback;
    std::int64_t out = 0;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(max))
            throw WireRecordError(std::string(record) + ": member \"" + std::string(name) + "\" is out of range");
        out = static_cast<std::int64_t>(u);
    } else if (v->is_number_integer()) {
        out = v->get<std::int64_t>();
    } else {
        throw WireRecordError(std::string(record) + ": member \"" + std::string(name) + "\" must be an integer, found " +
                              v->type_name());
    }
    if (out < min || out > max)
        throw WireRecordError(std::string(record) + ": member \"" + std::string(name) + "\" is out of range");
    return out;
}

std::int32_t ReadInt32(const Json& object, std::string_view name, std::int32_t fallback, const char* record) {
    return static_cast<std::int32_t>(ReadInteger(object, name, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), fallback, record));
}

std::int64_t ReadInt64(const Json& object, std::string_view name, std::int64_t fallback, const char* record) {
    return ReadInteger(object, name, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                       fallback, record);
}

std::string ReadText(const Json& object, std::string_view name, std::string fallback, const char* record) {
    const Json* v = FindMember(object, name);
    if (!v) return fallback;
    if (!v->is_string())
        throw WireRecordError(std::string(record) + ": member \"" + std::string(name) + "\" must be a text, found " +
                              v->type_name());
    return v->get<std::string>();
}

void RequireObject(const Json& json, const char* record) {
    if (!json.is_object())
        throw WireRecordError(std::string(record) + " must be a JSON object, found " + json.type_name());
}

/// The envelopes' `error` is what tells success from failure, so it has to be
/// there and be an integer.
std::int32_t RequireErrorCode(const Json& json, const char* record) {
    RequireObject(json, record);
    if (!FindMember(json, "error"))
        throw WireRecordError(std::string(record) + " has no integer member \"error\"");
    return ReadInt32(json, "error", 0, record);
}

} // namespace

const Json* FindMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const Json* found = nullptr;
    if (auto it = object.find(name); it != object.end()) {
        found = &*it;
    } else {
        for (auto it2 = object.begin(); it2 != object.end(); ++it2) {
            if (EqualsIgnoringCase(it2.key(), name)) {
                found = &*it2;
                break;
            }
        }
    }
    return found && !found->is_null() ? found : nullptr;
}

Json WithoutTokens(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (EqualsIgnoringCase(it.key(), "token")) continue;
            out[it.key()] = WithoutTokens(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (auto& e : value) out.push_back(WithoutTokens(e));
        return out;
    }
    return value;
}

// --- reply data --------------------------------------------------------------

void ReturnData::ReadBase(const Json& json) { Error = ReadInt32(json, "Error", Error, "reply data"); }

ReturnData ReturnData::FromJson(const Json& json) {
    RequireObject(json, "ReturnData");
    ReturnData r;
    r.ReadBase(json);
    return r;
}

Json ReturnData::ToJson() const {
    Json j = Json::object();
    j["Error"] = Error;
    return j;
}

TimeReturnData TimeReturnData::FromJson(const Json& json) {
    RequireObject(json, "TimeReturnData");
    TimeReturnData r;
    r.ReadBase(json);
    r.timestamp = ReadInt64(json, "timestamp", r.timestamp, "TimeReturnData");
    r.date_time = ReadText(json, "date_time", r.date_time, "TimeReturnData");
    return r;
}

Json TimeReturnData::ToJson() const {
    Json j = ReturnData::ToJson();
    j["timestamp"] = timestamp;
    j["date_time"] = date_time;
    return j;
}

TokenReturnData TokenReturnData::FromJson(const Json& json) {
    RequireObject(json, "TokenReturnData");
    TokenReturnData r;
    r.ReadBase(json);
    r.token = ReadText(json, "token", r.token, "TokenReturnData");
    return r;
}

Json TokenReturnData::ToJson() const {
    Json j = ReturnData::ToJson();
    j["token"] = token;
    return j;
}

UserReturnData UserReturnData::FromJson(const Json& json) {
    RequireObject(json, "UserReturnData");
    UserReturnData r;
    r.ReadBase(json);
    r.UserId = ReadText(json, "UserId", r.UserId, "UserReturnData");
    r.TutorialStatus = ReadInt32(json, "TutorialStatus", r.TutorialStatus, "UserReturnData");
    r.LastPlaySeconds = ReadInt64(json, "LastPlaySeconds", r.LastPlaySeconds, "UserReturnData");
    return r;
}

Json UserReturnData::ToJson() const {
    Json j = ReturnData::ToJson();
    j["UserId"] = UserId;
    j["TutorialStatus"] = TutorialStatus;
    j["LastPlaySeconds"] = LastPlaySeconds;
    return j;
}

PolicyReturnData PolicyReturnData::FromJson(const Json& json) {
    RequireObject(json, "PolicyReturnData");
    PolicyReturnData r;
    r.ReadBase(json);
    r.name = ReadText(json, "name", r.name, "PolicyReturnData");
    r.content = ReadText(json, "content", r.content, "PolicyReturnData");
    return r;
}

Json PolicyReturnData::ToJson() const {
    Json j = ReturnData::ToJson();
    j["name"] = name;
    j["content"] = content;
    return j;
}

// --- request data ------------------------------------------------------------

Json TokenRequestData::ToJson() const {
    Json j = Json::object();
    j["token"] = token;
    return j;
}

Json UserRequestData::ToJson() const {
    Json j = Json::object();
    if (UserId) j["UserId"] = *UserId;
    if (TutorialStatus) j["TutorialStatus"] = *TutorialStatus;
    if (LastPlaySeconds) j["LastPlaySeconds"] = *LastPlaySeconds;
    return j;
}

UserRequestSetting& UserRequestSetting::SetTutorialStatus() {
    auto* data = DataSelf::GetInstance();
    if (data && data->User()) _data.TutorialStatus = data->User()->TutorialStatus;
    return *this;
}

UserRequestSetting& UserRequestSetting::SetLastPlaySeconds() {
    auto* data = DataSelf::GetInstance();
    if (data && data->User()) _data.LastPlaySeconds = data->User()->LastPlaySeconds;
    return *this;
}

// --- game-manager exchange ---------------------------------------------------

Json ConnectionData::ToJson() const {
    Json j = Json::object();
    j["req_type"] = req_type;
    if (user_id) j["user_id"] = *user_id;
    if (token) j["token"] = *token;
    j["game_id"] = game_id;
    if (data && !data->is_null()) j["data"] = *data;
    return j;
}

Json RequestEncryptedData::ToJson() const {
    Json j = Json::object();
    j["game_id"] = game_id;
    j["data"] = data ? Json(*data) : Json(nullptr);
    return j;
}

ResponseEncryptedData ResponseEncryptedData::FromJson(const Json& json) {
    ResponseEncryptedData r;
    r.error = RequireErrorCode(json, "the reply envelope");
    r.message = ReadText(json, "message", r.message, "the reply envelope");
    r.data = ReadText(json, "data", r.data, "the reply envelope");
    return r;
}

Json ResponseEncryptedData::ToJson() const {
    Json j = Json::object();
    j["error"] = error;
    j["message"] = message;
    j["data"] = data;
    return j;
}

// --- content exchange --------------------------------------------------------

Json FormData::ToJson() const {
    Json j = Json::object();
    j["req_type"] = req_type;
    j["name"] = name;
    j["app_id"] = app_id;
    return j;
}

ResponseData ResponseData::FromJson(const Json& json) {
    ResponseData r;
    r.error = RequireErrorCode(json, "the content reply");
    r.message = ReadText(json, "message", r.message, "the content reply");
    // FindMember reads a null member as missing; tell the two apart here.
    bool present = false;
    for (auto it = json.begin(); it != json.end() && !present; ++it)
        present = EqualsIgnoringCase(it.key(), "data");
    if (!present) throw WireRecordError("the content reply has no member \"data\"");
    const Json* data = FindMember(json, "data");
    if (!data) {
        if (r.error == 0) throw WireRecordError("the content reply's \"data\" is null on success");
        r.data = nullptr;
    } else if (!data->is_object()) {
        throw WireRecordError(std::string("the content reply's \"data\" must be an object, found ") +
                              data->type_name());
    } else {
        r.data = *data;
    }
    return r;
}

Json ResponseData::ToJson() const {
    Json j = Json::object();
    j["error"] = error;
    j["message"] = message;
    j["data"] = data;
    return j;
}

} // namespace tambrell
