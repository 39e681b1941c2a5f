#pragma once
// Text from a client, made safe to put in a log line: every byte that is not
// printable ASCII is written as an escape (\n, \t, \\, \xHH), so a client can
// neither start a line of its own in the log nor send terminal control codes
// to whoever reads it; and it is cut to a length that fits a line, saying how
// long the text really was.

#include <cstddef>
#include <string>
#include <string_view>

namespace tambrell::devserver {

/// Longest piece of client text shown in one log line, before escaping.
constexpr std::size_t LOG_TEXT_MAX = 80;

std::string LogText(std::string_view text, std::size_t max = LOG_TEXT_MAX);

} // namespace tambrell::devserver
