#include "server/WireRecords.h"

#include "data/DataSelf.h"

#include <initializer_list>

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

void RequireObject(const Json& json, const char* record) {
    if (!json.is_object())
        throw WireRecordError(std::string(record) + " must be a JSON object, found " + json.type_name());
}

/// The envelopes' `error` is what tells success from failure, so it has to be
/// there (an integer: the field table reads it).
void RequireErrorMember(const Json& json, const char* record) {
    RequireObject(json, record);
    if (!FindMember(json, "error")) throw WireRecordError(std::string(record) + " has no integer member \"error\"");
}

/// Fills `record` from a reply object by its field table, the wire's way:
/// members found by FindMember, null as absent, the stored records' strict
/// reads of each value. A failure names record and member in the channel's
/// own words, which its log lines keep.
template <class T> void ReadMembers(const Json& json, T& record, const char* name) {
    for (auto& f : T::Fields()) {
        const Json* v = FindMember(json, f.Name);
        if (!v) continue;
        try {
            f.Read(*v, record, f.Name);
        } catch (const RecordReadError&) {
            std::string problem = f.Kind == FieldKind::Text ? std::string("must be a text, found ") + v->type_name()
                                  : v->is_number_integer()  ? std::string("is out of range")
                                                            : std::string("must be an integer, found ") + v->type_name();
            throw WireRecordError(std::string(name) + ": member \"" + f.Name + "\" " + problem);
        }
    }
}

template <class T> T ReadReply(const Json& json, const char* name) {
    RequireObject(json, name);
    T record{};
    ReadMembers(json, record, name);
    return record;
}

/// What becomes of an optional member that holds nothing.
enum class Absent { Omitted, Null };

template <class T> Json WriteMembers(const T& record, Absent absent = Absent::Omitted) {
    Json j = Json::object();
    for (auto& f : T::Fields()) {
        Json v;
        f.Write(record, v);
        if (f.Kind == FieldKind::Optional && v.is_null() && absent == Absent::Omitted) continue;
        j[f.Name] = std::move(v);
    }
    return j;
}

/// A reply record's table: the channel's `Error`, then the record's own fields.
template <class T> FieldTable<T> ReplyFields(std::initializer_list<FieldInfo<T>> own) {
    FieldTable<T> fields{MakeField<T, std::int32_t>("Error", &T::Error)};
    fields.insert(fields.end(), own);
    return fields;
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

const FieldTable<ReturnData>& ReturnData::Fields() {
    static const FieldTable<ReturnData> fields = ReplyFields<ReturnData>({});
    return fields;
}
ReturnData ReturnData::FromJson(const Json& json) { return ReadReply<ReturnData>(json, "ReturnData"); }
Json ReturnData::ToJson() const { return WriteMembers(*this); }

const FieldTable<TimeReturnData>& TimeReturnData::Fields() {
    static const FieldTable<TimeReturnData> fields = ReplyFields<TimeReturnData>({
        MakeField("timestamp", &TimeReturnData::timestamp),
        MakeField("date_time", &TimeReturnData::date_time),
    });
    return fields;
}
TimeReturnData TimeReturnData::FromJson(const Json& json) { return ReadReply<TimeReturnData>(json, "TimeReturnData"); }
Json TimeReturnData::ToJson() const { return WriteMembers(*this); }

const FieldTable<TokenReturnData>& TokenReturnData::Fields() {
    static const FieldTable<TokenReturnData> fields = ReplyFields<TokenReturnData>({
        MakeField("token", &TokenReturnData::token),
    });
    return fields;
}
TokenReturnData TokenReturnData::FromJson(const Json& json) { return ReadReply<TokenReturnData>(json, "TokenReturnData"); }
Json TokenReturnData::ToJson() const { return WriteMembers(*this); }

const FieldTable<UserReturnData>& UserReturnData::Fields() {
    static const FieldTable<UserReturnData> fields = ReplyFields<UserReturnData>({
        MakeField("UserId", &UserReturnData::UserId),
        MakeField("TutorialStatus", &UserReturnData::TutorialStatus),
        MakeField("LastPlaySeconds", &UserReturnData::LastPlaySeconds),
    });
    return fields;
}
UserReturnData UserReturnData::FromJson(const Json& json) { return ReadReply<UserReturnData>(json, "UserReturnData"); }
Json UserReturnData::ToJson() const { return WriteMembers(*this); }

const FieldTable<PolicyReturnData>& PolicyReturnData::Fields() {
    static const FieldTable<PolicyReturnData> fields = ReplyFields<PolicyReturnData>({
        MakeField("name", &PolicyReturnData::name),
        MakeField("content", &PolicyReturnData::content),
    });
    return fields;
}
PolicyReturnData PolicyReturnData::FromJson(const Json& json) {
    return ReadReply<PolicyReturnData>(json, "PolicyReturnData");
}
Json PolicyReturnData::ToJson() const { return WriteMembers(*this); }

// --- request data ------------------------------------------------------------

const FieldTable<TokenRequestData>& TokenRequestData::Fields() {
    static const FieldTable<TokenRequestData> fields{MakeField("token", &TokenRequestData::token)};
    return fields;
}
Json TokenRequestData::ToJson() const { return WriteMembers(*this); }

const FieldTable<UserRequestData>& UserRequestData::Fields() {
    static const FieldTable<UserRequestData> fields{
        MakeField("UserId", &UserRequestData::UserId),
        MakeField("TutorialStatus", &UserRequestData::TutorialStatus),
        MakeField("LastPlaySeconds", &UserRequestData::LastPlaySeconds),
    };
    return fields;
}
Json UserRequestData::ToJson() const { return WriteMembers(*this); }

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

const FieldTable<ConnectionData>& ConnectionData::Fields() {
    static const FieldTable<ConnectionData> fields{
        MakeField("req_type", &ConnectionData::req_type),
        MakeField("user_id", &ConnectionData::user_id),
        MakeField("token", &ConnectionData::token),
        MakeField("game_id", &ConnectionData::game_id),
    };
    return fields;
}
Json ConnectionData::ToJson() const {
    Json j = WriteMembers(*this);
    if (data && !data->is_null()) j["data"] = *data;
    return j;
}

const FieldTable<RequestEncryptedData>& RequestEncryptedData::Fields() {
    static const FieldTable<RequestEncryptedData> fields{
        MakeField("game_id", &RequestEncryptedData::game_id),
        MakeField("data", &RequestEncryptedData::data),
    };
    return fields;
}
Json RequestEncryptedData::ToJson() const { return WriteMembers(*this, Absent::Null); }

const FieldTable<ResponseEncryptedData>& ResponseEncryptedData::Fields() {
    static const FieldTable<ResponseEncryptedData> fields{
        MakeField("error", &ResponseEncryptedData::error),
        MakeField("message", &ResponseEncryptedData::message),
        MakeField("data", &ResponseEncryptedData::data),
    };
    return fields;
}
ResponseEncryptedData ResponseEncryptedData::FromJson(const Json& json) {
    RequireErrorMember(json, "the reply envelope");
    return ReadReply<ResponseEncryptedData>(json, "the reply envelope");
}
Json ResponseEncryptedData::ToJson() const { return WriteMembers(*this); }

// --- content exchange --------------------------------------------------------

const FieldTable<FormData>& FormData::Fields() {
    static const FieldTable<FormData> fields{
        MakeField("req_type", &FormData::req_type),
        MakeField("name", &FormData::name),
        MakeField("app_id", &FormData::app_id),
    };
    return fields;
}
Json FormData::ToJson() const { return WriteMembers(*this); }

const FieldTable<ResponseData>& ResponseData::Fields() {
    static const FieldTable<ResponseData> fields{
        MakeField("error", &ResponseData::error),
        MakeField("message", &ResponseData::message),
    };
    return fields;
}

ResponseData ResponseData::FromJson(const Json& json) {
    RequireErrorMember(json, "the content reply");
    ResponseData r = ReadReply<ResponseData>(json, "the content reply");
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
    Json j = WriteMembers(*this);
    j["data"] = data;
    return j;
}

} // namespace tambrell
