#include "data/RecordSchema.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tambrell {

RecordReadError::RecordReadError(std::string member, const std::string& problem)
    : std::runtime_error(member.empty() ? problem : "member \"" + member + "\": " + problem),
      _member(std::move(member)), _problem(problem) {}

RecordReadError::RecordReadError(std::string member, const std::string& problem, const std::string& message)
    : std::runtime_error(message), _member(std::move(member)), _problem(problem) {}

ValueKind KindOf(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return ValueKind::Null;
    case Json::value_t::boolean: return ValueKind::Bool;
    case Json::value_t::number_integer: return ValueKind::Integer;
    // Parsed numbers are 64-bit signed integers or floating point; an unsigned
    // value beyond the signed range only fits the latter.
    case Json::value_t::number_unsigned:
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? ValueKind::Integer
                   : ValueKind::Float;
    case Json::value_t::number_float: return ValueKind::Float;
    case Json::value_t::string: return ValueKind::Text;
    case Json::value_t::array: return ValueKind::Array;
    default: return ValueKind::Object;
    }
}

std::string_view KindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Int32: return "a 32-bit integer";
    case FieldKind::Int64: return "a 64-bit integer";
    case FieldKind::Float: return "a 32-bit float";
    case FieldKind::Bool: return "true or false";
    case FieldKind::Text: return "a string";
    case FieldKind::Enumeration: return "an enumeration value";
    case FieldKind::Optional: return "an optional value";
    case FieldKind::Array: return "an array";
    case FieldKind::Dictionary: return "a dictionary";
    case FieldKind::Record: return "a record";
    }
    return "a value";
}

std::string Describe(const Json& value) {
    constexpr std::size_t LIMIT = 40;
    auto clip = [](std::string text) {
        if (text.size() > LIMIT) text = text.substr(0, LIMIT) + "...";
        return text;
    };
    switch (KindOf(value)) {
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return value.get<bool>() ? "true" : "false";
    case ValueKind::Integer:
    case ValueKind::Float: return "the number " + value.dump();
    case ValueKind::Text: return "the string " + clip(value.dump());
    case ValueKind::Array: return "an array";
    default: return "an object";
    }
}

std::string JoinPath(const std::string& prefix, std::string_view name) {
    if (prefix.empty()) return std::string(name);
    std::string out = prefix;
    out += '.';
    out += name;
    return out;
}

double ShortestDouble(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    double out = value;
    std::from_chars(buffer.data(), end, out);
    return out;
}

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string NumberText(double value) {
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

[[noreturn]] void CannotConvert(const Json& value, FieldKind kind, const std::string& path) {
    throw RecordReadError(path, "cannot convert " + Describe(value) + " to " + std::string(KindName(kind)));
}

std::int64_t CheckRange(double value, std::int64_t min, std::int64_t max, FieldKind kind, const Json& source,
                        const std::string& path) {
    if (!std::isfinite(value)) CannotConvert(source, kind, path);
    double rounded = std::nearbyint(value); // the default rounding mode: nearest, halves to even
    // Comparing in double: max of 64 bits is not representable, 2^63 is the first value beyond it.
    if (rounded < static_cast<double>(min) || rounded >= std::ldexp(1.0, 63) ||
        rounded > static_cast<double>(max))
        throw RecordReadError(path, Describe(source) + " is out of range for " + std::string(KindName(kind)));
    return static_cast<std::int64_t>(rounded);
}

} // namespace

std::int64_t ConvertToInteger(const Json& value, std::int64_t min, std::int64_t max, FieldKind kind,
                              const std::string& path) {
    switch (KindOf(value)) {
    case ValueKind::Integer: {
        auto v = value.get<std::int64_t>();
        if (v < min || v > max)
            throw RecordReadError(path, Describe(value) + " is out of range for " + std::string(KindName(kind)));
        return v;
    }
    case ValueKind::Float: return CheckRange(value.get<double>(), min, max, kind, value, path);
    case ValueKind::Bool: return value.get<bool>() ? 1 : 0;
    case ValueKind::Text: {
        auto text = Trim(value.get_ref<const std::string&>());
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || end != text.data() + text.size()) {
            throw RecordReadError(path, Describe(value) + " is not a whole number");
        }
        if (ec != std::errc{} || v < min || v > max)
            throw RecordReadError(path, Describe(value) + " is out of range for " + std::string(KindName(kind)));
        return v;
    }
    default: CannotConvert(value, kind, path);
    }
}

double ConvertToNumber(const Json& value, const std::string& path) {
    switch (KindOf(value)) {
    case ValueKind::Integer:
    case ValueKind::Float: return value.get<double>();
    case ValueKind::Bool: return value.get<bool>() ? 1.0 : 0.0;
    case ValueKind::Text: {
        auto text = Trim(value.get_ref<const std::string&>());
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        double v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v))
            throw RecordReadError(path, Describe(value) + " is not a number");
        return v;
    }
    default: CannotConvert(value, FieldKind::Float, path);
    }
}

bool ConvertToBool(const Json& value, const std::string& path) {
    switch (KindOf(value)) {
    case ValueKind::Bool: return value.get<bool>();
    case ValueKind::Integer: return value.get<std::int64_t>() != 0;
    case ValueKind::Float: return value.get<double>() != 0.0;
    case ValueKind::Text: {
        auto text = Lower(Trim(value.get_ref<const std::string&>()));
        if (text == "true") return true;
        if (text == "false") return false;
        throw RecordReadError(path, Describe(value) + " is neither true nor false");
    }
    default: CannotConvert(value, FieldKind::Bool, path);
    }
}

std::string ConvertToText(const Json& value, const std::string& path) {
    switch (KindOf(value)) {
    case ValueKind::Text: return value.get<std::string>();
    case ValueKind::Bool: return value.get<bool>() ? "true" : "false";
    case ValueKind::Integer: return std::to_string(value.get<std::int64_t>());
    case ValueKind::Float: return NumberText(value.get<double>());
    default: CannotConvert(value, FieldKind::Text, path);
    }
}

std::int64_t ReadInteger(const Json& value, std::int64_t min, std::int64_t max, FieldKind kind,
                         const std::string& path) {
    bool inRange = false;
    std::int64_t v = 0;
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(max);
        v = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        v = value.get<std::int64_t>();
        inRange = v >= min && v <= max;
    } else {
        // An enumeration is stored as a plain integer, so say that rather than the field's kind.
        std::string expected = kind == FieldKind::Enumeration ? "an integer" : std::string(KindName(kind));
        throw RecordReadError(path, "expected " + expected + ", found " + Describe(value));
    }
    if (!inRange)
        throw RecordReadError(path, Describe(value) + " is out of range for " + std::string(KindName(kind)));
    return v;
}

float ReadFloat(const Json& value, const std::string& path) {
    if (!value.is_number()) throw RecordReadError(path, "expected a number, found " + Describe(value));
    double v = value.get<double>();
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        throw RecordReadError(path, Describe(value) + " is out of range for a 32-bit float");
    return static_cast<float>(v);
}

void FieldCodec<float>::Convert(const Json& j, float& v, const std::string& path) {
    double d = ConvertToNumber(j, path);
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        throw RecordReadError(path, Describe(j) + " is out of range for a 32-bit float");
    v = static_cast<float>(d);
}

void FieldCodec<bool>::Read(const Json& j, bool& v, const std::string& path) {
    if (!j.is_boolean()) throw RecordReadError(path, "expected true or false, found " + Describe(j));
    v = j.get<bool>();
}

void FieldCodec<std::string>::Read(const Json& j, std::string& v, const std::string& path) {
    if (!j.is_string()) throw RecordReadError(path, "expected a string, found " + Describe(j));
    v = j.get<std::string>();
}

} // namespace tambrell
