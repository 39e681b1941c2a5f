#pragma once
// Reading a record back from its stored JSON text.
//
// The strict reader is the normal path. When it rejects a text, the lenient
// reader gets a second chance: it walks the stored members in order and sets
// each named field through the standard conversions among numbers, booleans
// and text, so a record made only of such fields (and optionals and arrays of
// them) survives a member whose JSON type changed. Enumerations and
// dictionaries have no such conversion, so a player or device record that the
// strict reader rejects is not recovered by the lenient one either: the error
// reaches the caller with both reasons, and the stored text is left alone.

#include "data/RecordSchema.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tambrell {

/// The stored key of a record type: its type name with every "Data" removed.
std::string GetKey(std::string_view typeName);
template <class T> std::string GetKey() { return GetKey(T::TypeName); }

/// Lenient-reader override for one member: when the stored value is of kind
/// `Expected` it is taken as it is, otherwise the field gets the fallback.
template <class T> struct OverrideEntry {
    ValueKind Expected;
    std::function<void(T&)> SetFallback;
};
template <class T> using OverrideTable = std::map<std::string, OverrideEntry<T>, std::less<>>;

/// The JSON form of a record, compact; an empty record is the literal null.
template <FieldRecord T> std::string ToJsonText(const T& record) { return Json(record).dump(); }
template <FieldRecord T> std::string ToJsonText(const std::optional<T>& record) {
    return record ? ToJsonText(*record) : std::string("null");
}

/// Parses `text` as JSON; malformed text fails with a RecordReadError.
Json ParseRecordText(std::string_view text);

/// Strict read into a new T: JSON types must match the field types exactly;
/// collections are replaced, not filled; members that name no field are
/// ignored; fields without a member keep the parameterless constructor's
/// values. The literal null gives no record.
template <FieldRecord T> std::optional<T> ReadStrict(std::string_view text) {
    Json json = ParseRecordText(text);
    if (json.is_null()) return std::nullopt;
    if (!json.is_object())
        throw RecordReadError("", std::string(T::TypeName) + " must be a JSON object, found " + Describe(json));
    T record{};
    ReadFields(json, record, "");
    return record;
}

/// Lenient read, member by member in stored order (see the file comment).
/// Fails on the first member that names no field or cannot be converted.
template <FieldRecord T> T ReadLenient(std::string_view text, const OverrideTable<T>& overrides = {}) {
    Json json = ParseRecordText(text);
    if (!json.is_object())
        throw RecordReadError("", std::string(T::TypeName) + " must be a JSON object, found " + Describe(json));
    T record{};
    const auto& fields = T::Fields();
    for (auto& [name, value] : json.items()) {
        const FieldInfo<T>* field = nullptr;
        for (auto& f : fields)
            if (f.Name == name) field = &f;
        if (!field) throw RecordReadError(name, "names no field of " + std::string(T::TypeName));

        if (auto entry = overrides.find(name); entry != overrides.end()) {
            if (KindOf(value) == entry->second.Expected) field->Convert(value, record, name);
            else entry->second.SetFallback(record);
            continue;
        }
        if (value.is_array() && field->Kind != FieldKind::Array)
            throw RecordReadError(name, "cannot convert an array to " + std::string(KindName(field->Kind)));
        // Arrays element by element, optionals through their inner type, every
        // other field by the standard conversion: the field's codec knows which.
        field->Convert(value, record, name);
    }
    return record;
}

/// The store's read: strict, then lenient when strict fails. When both fail
/// the error carries both reasons and names the member the lenient read
/// stopped at.
template <FieldRecord T>
std::optional<T> ReadRecord(std::string_view text, const OverrideTable<T>& overrides = {}) {
    try {
        return ReadStrict<T>(text);
    } catch (const RecordReadError& strict) {
        try {
            return ReadLenient<T>(text, overrides);
        } catch (const RecordReadError& lenient) {
            auto message = std::string(T::TypeName) + " cannot be read. Strict read: " + strict.what() +
                           ". Lenient read: " + lenient.what();
            throw RecordReadError(lenient.Member(), lenient.Problem(), message);
        }
    }
}

} // namespace tambrell
