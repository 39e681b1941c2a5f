#pragma once
// The JSON form of the game's records, described once per record type.
//
// C++ cannot list a type's fields, so every record type carries a field table
// (`static const FieldTable<T>& Fields()`): for each public field its name, its
// kind and three handlers built from the field's C++ type by FieldCodec:
//   - Write:   the field into its JSON form;
//   - Read:    the strict reader (JSON types must match the field's type exactly);
//   - Convert: the lenient reader's standard conversion from a parsed value.
// The table's order is the order of the stored form. The serializer at the end
// makes every such record usable with nlohmann's ordered_json (and so with
// Extension::Clone).

#include "core/Enum.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tambrell {

using Json = nlohmann::ordered_json;

/// A stored or cloned record that could not be read. `Member()` is the path of
/// the member at fault ("BGM", "ItemDictionary.Ball3.IsPurchased"), empty when
/// the text as a whole is at fault.
class RecordReadError : public std::runtime_error {
public:
    RecordReadError(std::string member, const std::string& problem);
    /// With a message of its own instead of "member \"X\": problem".
    RecordReadError(std::string member, const std::string& problem, const std::string& message);
    const std::string& Member() const { return _member; }
    /// The problem without the member prefix.
    const std::string& Problem() const { return _problem; }

private:
    std::string _member;
    std::string _problem;
};

/// What a record field holds, as far as the readers care.
enum class FieldKind { Int32, Int64, Float, Bool, Text, Enumeration, Optional, Array, Dictionary, Record };

/// What a parsed JSON value is, as the lenient reader sees it. `IntegerList` is
/// a kind that an override entry may expect but that parsing never produces: a
/// parsed array is always `Array`.
enum class ValueKind { Null, Bool, Integer, Float, Text, Array, Object, IntegerList };

ValueKind KindOf(const Json& value);
/// "a 32-bit integer", "a dictionary", ...
std::string_view KindName(FieldKind kind);
/// The value for an error message: `the text "abc"`, `the number 1.5`, `null`.
std::string Describe(const Json& value);
/// `prefix.name`, or `name` at the top.
std::string JoinPath(const std::string& prefix, std::string_view name);

/// Floats are written in their shortest decimal form (0.3f as 0.3, not as the
/// nearest double 0.30000001192092896), so the stored text reads as it was set.
double ShortestDouble(float value);

// --- the lenient reader's standard conversions among numbers, booleans and text.
// A fractional number becomes the nearest integer (halves to even); a number
// out of the target's range, a text that does not spell a value, null, an array
// or an object fail with a RecordReadError naming `path`.
std::int64_t ConvertToInteger(const Json& value, std::int64_t min, std::int64_t max, FieldKind kind,
                              const std::string& path);
double ConvertToNumber(const Json& value, const std::string& path);
bool ConvertToBool(const Json& value, const std::string& path);
std::string ConvertToText(const Json& value, const std::string& path);

// --- strict reads of single values.
std::int64_t ReadInteger(const Json& value, std::int64_t min, std::int64_t max, FieldKind kind,
                         const std::string& path);
float ReadFloat(const Json& value, const std::string& path);

/// One public field of a record type T.
template <class T> struct FieldInfo {
    std::string Name;
    FieldKind Kind;
    std::function<void(const T&, Json&)> Write;
    std::function<void(const Json&, T&, const std::string&)> Read;
    std::function<void(const Json&, T&, const std::string&)> Convert;
};

template <class T> using FieldTable = std::vector<FieldInfo<T>>;

/// A record type with a field table.
template <class T>
concept FieldRecord = requires {
    { T::Fields() } -> std::convertible_to<const FieldTable<T>&>;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::Entries; };

/// "Ball, Trail, Field, ..." for error messages.
template <NamedEnum E> std::string MemberList() {
    std::string out;
    for (auto& [value, name] : EnumNames<E>::Entries) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

template <class V> struct FieldCodec;

template <class T> void ReadFields(const Json& json, T& record, const std::string& prefix);

template <> struct FieldCodec<std::int32_t> {
    static constexpr FieldKind Kind = FieldKind::Int32;
    static void Write(Json& j, std::int32_t v) { j = v; }
    static void Read(const Json& j, std::int32_t& v, const std::string& path) {
        v = static_cast<std::int32_t>(ReadInteger(j, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max(), Kind, path));
    }
    static void Convert(const Json& j, std::int32_t& v, const std::string& path) {
        v = static_cast<std::int32_t>(ConvertToInteger(j, std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max(), Kind, path));
    }
};

template <> struct FieldCodec<std::int64_t> {
    static constexpr FieldKind Kind = FieldKind::Int64;
    static void Write(Json& j, std::int64_t v) { j = v; }
    static void Read(const Json& j, std::int64_t& v, const std::string& path) {
        v = ReadInteger(j, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                        Kind, path);
    }
    static void Convert(const Json& j, std::int64_t& v, const std::string& path) {
        v = ConvertToInteger(j, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), Kind, path);
    }
};

template <> struct FieldCodec<float> {
    static constexpr FieldKind Kind = FieldKind::Float;
    static void Write(Json& j, float v) { j = ShortestDouble(v); }
    static void Read(const Json& j, float& v, const std::string& path) { v = ReadFloat(j, path); }
    static void Convert(const Json& j, float& v, const std::string& path);
};

template <> struct FieldCodec<bool> {
    static constexpr FieldKind Kind = FieldKind::Bool;
    static void Write(Json& j, bool v) { j = v; }
    static void Read(const Json& j, bool& v, const std::string& path);
    static void Convert(const Json& j, bool& v, const std::string& path) { v = ConvertToBool(j, path); }
};

template <> struct FieldCodec<std::string> {
    static constexpr FieldKind Kind = FieldKind::Text;
    static void Write(Json& j, const std::string& v) { j = v; }
    static void Read(const Json& j, std::string& v, const std::string& path);
    static void Convert(const Json& j, std::string& v, const std::string& path) { v = ConvertToText(j, path); }
};

/// Enumerations are stored as integers; a named enumeration accepts only the
/// values its members have.
template <class E>
    requires std::is_enum_v<E>
struct FieldCodec<E> {
    using U = std::underlying_type_t<E>;
    static constexpr FieldKind Kind = FieldKind::Enumeration;
    static void Write(Json& j, E v) { j = static_cast<std::int64_t>(v); }
    static void Read(const Json& j, E& v, const std::string& path) {
        auto raw = ReadInteger(j, std::numeric_limits<U>::min(), std::numeric_limits<U>::max(), Kind, path);
        auto value = static_cast<E>(raw);
        if constexpr (NamedEnum<E>) {
            if (Enum::Name(value).empty())
                throw RecordReadError(path, "expected the value of one of " + MemberList<E>() + ", found " +
                                                std::to_string(raw));
        }
        v = value;
    }
    static void Convert(const Json&, E&, const std::string& path) {
        throw RecordReadError(path, "no conversion to an enumeration exists");
    }
};

template <class V> struct FieldCodec<std::optional<V>> {
    static constexpr FieldKind Kind = FieldKind::Optional;
    static void Write(Json& j, const std::optional<V>& v) {
        if (v) FieldCodec<V>::Write(j, *v);
        else j = nullptr;
    }
    static void Read(const Json& j, std::optional<V>& v, const std::string& path) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        V inner{};
        FieldCodec<V>::Read(j, inner, path);
        v = std::move(inner);
    }
    // A null stands for "absent" rather than failing the conversion.
    static void Convert(const Json& j, std::optional<V>& v, const std::string& path) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        V inner{};
        FieldCodec<V>::Convert(j, inner, path);
        v = std::move(inner);
    }
};

template <class V> struct FieldCodec<std::vector<V>> {
    static constexpr FieldKind Kind = FieldKind::Array;
    static void Write(Json& j, const std::vector<V>& v) {
        j = Json::array();
        for (auto& e : v) {
            Json item;
            FieldCodec<V>::Write(item, e);
            j.push_back(std::move(item));
        }
    }
    static void Read(const Json& j, std::vector<V>& v, const std::string& path) {
        if (!j.is_array()) throw RecordReadError(path, "expected an array, found " + Describe(j));
        std::vector<V> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            V e{};
            FieldCodec<V>::Read(j[i], e, path + "[" + std::to_string(i) + "]");
            out.push_back(std::move(e));
        }
        v = std::move(out);
    }
    static void Convert(const Json& j, std::vector<V>& v, const std::string& path) {
        if (!j.is_array()) throw RecordReadError(path, "no conversion from " + Describe(j) + " to an array exists");
        std::vector<V> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            V e{};
            FieldCodec<V>::Convert(j[i], e, path + "[" + std::to_string(i) + "]");
            out.push_back(std::move(e));
        }
        v = std::move(out);
    }
};

/// Dictionary keys: enumeration member names, or the decimal text of an integer.
template <class K> struct DictionaryKey;

template <NamedEnum K> struct DictionaryKey<K> {
    static std::string Text(K key) { return EnumText(key); }
    static K Parse(const std::string& text, const std::string& path) {
        if (auto k = Enum::Parse<K>(text)) return *k;
        throw RecordReadError(path, "\"" + text + "\" is not a member name (expected one of " + MemberList<K>() +
                                        ")");
    }
};

template <std::integral K> struct DictionaryKey<K> {
    static std::string Text(K key) { return std::to_string(key); }
    static K Parse(const std::string& text, const std::string& path) {
        K key{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
        if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
            throw RecordReadError(path, "\"" + text + "\" is not a whole-number key in range");
        return key;
    }
};

/// Any map-like container: std::map keeps keys sorted, nlohmann::ordered_map
/// keeps them in insertion order; the stored form follows the container.
template <class M>
concept MapLike = requires(M m, typename M::key_type k) {
    typename M::mapped_type;
    m.emplace(k, typename M::mapped_type{});
    m.begin();
};

template <MapLike M>
    requires(!std::same_as<M, std::string>)
struct FieldCodec<M> {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static constexpr FieldKind Kind = FieldKind::Dictionary;
    static void Write(Json& j, const M& m) {
        j = Json::object();
        for (auto& [k, v] : m) FieldCodec<V>::Write(j[DictionaryKey<K>::Text(k)], v);
    }
    static void Read(const Json& j, M& m, const std::string& path) {
        if (!j.is_object()) throw RecordReadError(path, "expected an object, found " + Describe(j));
        M out;
        for (auto& [text, value] : j.items()) {
            auto entryPath = JoinPath(path, text);
            K key = DictionaryKey<K>::Parse(text, entryPath);
            V v{};
            FieldCodec<V>::Read(value, v, entryPath);
            out[key] = std::move(v);
        }
        m = std::move(out);
    }
    static void Convert(const Json&, M&, const std::string& path) {
        throw RecordReadError(path, "no conversion to a dictionary exists");
    }
};

/// A record inside a record (ItemData in the player record's dictionary).
template <FieldRecord R> struct FieldCodec<R> {
    static constexpr FieldKind Kind = FieldKind::Record;
    static void Write(Json& j, const R& r) {
        j = Json::object();
        for (auto& f : R::Fields()) f.Write(r, j[f.Name]);
    }
    static void Read(const Json& j, R& r, const std::string& path) {
        R out{};
        ReadFields(j, out, path);
        r = std::move(out);
    }
    static void Convert(const Json&, R&, const std::string& path) {
        throw RecordReadError(path, "no conversion to a record exists");
    }
};

/// A field of T whose JSON form and readers follow from the C++ type of the member.
template <class T, class V> FieldInfo<T> MakeField(std::string name, V T::*member) {
    using C = FieldCodec<V>;
    return FieldInfo<T>{
        std::move(name),
        C::Kind,
        [member](const T& r, Json& j) { C::Write(j, r.*member); },
        [member](const Json& j, T& r, const std::string& path) { C::Read(j, r.*member, path); },
        [member](const Json& j, T& r, const std::string& path) { C::Convert(j, r.*member, path); },
    };
}

/// An integer field that holds the value of an enumeration the game does not
/// name itself (the platform's language numbering): stored and read strictly
/// as an integer, but, like every enumeration, without a lenient conversion.
template <class T> FieldInfo<T> MakeEnumerationField(std::string name, std::int32_t T::*member) {
    auto field = MakeField(std::move(name), member);
    field.Kind = FieldKind::Enumeration;
    field.Convert = [](const Json&, T&, const std::string& path) {
        throw RecordReadError(path, "no conversion to an enumeration exists");
    };
    return field;
}

/// Strict fill of `record` from a JSON object: members that name a field must
/// match its type, other members are ignored, fields without a member keep
/// their values.
template <class T> void ReadFields(const Json& json, T& record, const std::string& prefix) {
    if (!json.is_object()) {
        throw RecordReadError(prefix, "expected an object, found " + Describe(json));
    }
    for (auto& f : T::Fields()) {
        auto it = json.find(f.Name);
        if (it != json.end()) f.Read(*it, record, JoinPath(prefix, f.Name));
    }
}

} // namespace tambrell

/// Every record with a field table converts to and from ordered_json, wherever
/// it is declared (a free to_json would only be found for types declared
/// directly in namespace tambrell). Reading is strict, into the record given.
template <tambrell::FieldRecord T> struct nlohmann::adl_serializer<T, void> {
    static void to_json(tambrell::Json& json, const T& record) { tambrell::FieldCodec<T>::Write(json, record); }
    static void from_json(const tambrell::Json& json, T& record) { tambrell::ReadFields(json, record, ""); }
};
