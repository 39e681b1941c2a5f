#pragma once
// Shared by the fuzz harnesses: each defines LLVMFuzzerTestOneInput, built
// either with libFuzzer (scripts/fuzz.sh) or with the replay driver that runs
// the committed corpus in the normal test suite.
//
// A harness fails by calling Finding(): a broken promise of the code under
// test (a round trip that changes the value, an error of the wrong kind). A
// crash, a sanitizer report or an exception that leaves the harness is a
// finding as well.

#include "engine/core/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void Finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The game's log is off: a harness runs millions of inputs, and every
/// refused one would print its warning.
inline void Quiet() { engine::Log::SetLevel(engine::LogLevel::Off); }

} // namespace fuzz
