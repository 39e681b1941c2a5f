#pragma once
// The one exception the storage cipher raises. Its message says what was wrong
// with the input (never the pass phrase, the key or the plain text), so the
// local store can name the damaged record and move it aside.

#include <stdexcept>
#include <string>

namespace tambrell {

class CipherError : public std::runtime_error {
public:
    explicit CipherError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace tambrell
