#pragma once
// Parsing a JSON document that came from outside the program: a file, a stored
// record, a server reply.
//
// The library reports trouble through several exception types (a syntax error,
// a number too large for a double, a type mix-up further on), and a reader that
// catches only the first lets the others end the program. Here every one of
// them becomes a JsonTextError that names the member being read when the text
// failed, so each reader turns it into the one error of its own kind.
//
// Documents nest at most JSON_MAX_DEPTH levels: the game's own files need a
// handful, and the library's writer and comparison recurse once per level, so
// a text of a million brackets would end the program later, far from here.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int JSON_MAX_DEPTH = 64;

class JsonTextError : public std::runtime_error {
public:
    JsonTextError(std::string where, std::string problem);
    /// The member being read when the text failed ("URL_BASE",
    /// "assets.logo.path", "dataArray[3].Stage"); empty when the text failed
    /// before any member (an empty text, a bare word at the top).
    const std::string& Where() const { return _where; }
    /// What was wrong, one line of printable text, without the text itself
    /// beyond the few characters of a bad number.
    const std::string& Problem() const { return _problem; }

private:
    std::string _where;
    std::string _problem;
};

/// Both throw JsonTextError for anything but one well-formed JSON document.
nlohmann::json ParseJsonText(std::string_view text);
nlohmann::ordered_json ParseOrderedJsonText(std::string_view text);

} // namespace engine
