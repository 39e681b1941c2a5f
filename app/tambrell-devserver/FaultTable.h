#pragma once
// Faults the server plays on purpose, per request type, so that tests (and a
// developer at the keyboard) can watch the game cope with a bad network.
//
// A fault is written KIND[,times=N]:
//   delay=MS      answer normally, MS milliseconds late
//   status=CODE   answer with that HTTP status and a short plain-text body
//   garbage       answer 200 with a body that is not JSON
//   drop          send the reply's headers, then close the connection before the body
//   badcipher     answer 200 with a well-formed envelope whose data does not decipher
//   error=CODE    answer 200 with an envelope carrying that error code and no data
// With times=N the fault is played N times and then removed. The request type
// "*" stands for every type that has no fault of its own.

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tambrell::devserver {

class FaultError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Fault {
    enum class Kind { Delay, Status, Garbage, Drop, BadCipher, Error };
    Kind Type = Kind::Delay;
    int Value = 0;       ///< milliseconds, HTTP status or error code
    int Remaining = -1;  ///< plays left; -1 = until removed

    /// Parses "KIND[,times=N]". Throws FaultError naming what is wrong.
    static Fault Parse(const std::string& text);
    std::string ToString() const;
};

class FaultTable {
public:
    /// "TYPE=KIND[,times=N]" as given to --fault. Throws FaultError.
    void SetFromArgument(const std::string& argument);
    void Set(const std::string& requestType, const Fault& fault);
    void Clear(const std::string& requestType);
    void ClearAll();
    /// The fault to play now for `requestType`, counting one play.
    std::optional<Fault> Take(const std::string& requestType);
    /// Request type -> fault text, for the health page.
    std::map<std::string, std::string> Snapshot() const;

private:
    mutable std::mutex _mutex;
    std::map<std::string, Fault> _faults;
};

} // namespace tambrell::devserver
