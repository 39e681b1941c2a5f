#pragma once
// The engine's log: one place every layer writes to, backed by spdlog.
//
// Levels are info, warning and error (plus debug and trace for development).
// "Diagnostics" are the info and debug lines: the game may switch them off for
// the rest of the process (it does at the first sign-in step); warnings and
// errors always pass, and errors are always counted for the run report.

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

namespace engine {

enum class LogLevel { Trace, Debug, Info, Warning, Error, Off };

class Log {
public:
    /// Minimum level written to the console (default Info). Lines below it are
    /// neither printed nor seen by listeners.
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    /// Parses "trace", "debug", "info", "warning"/"warn", "error", "off".
    /// Returns false on an unknown name.
    static bool ParseLevel(std::string_view name, LogLevel& out);

    /// False silences info, debug and trace lines from then on.
    static void SetDiagnosticsEnabled(bool enabled);
    static bool DiagnosticsEnabled();

    /// Error lines written since start (or since ResetCounters).
    static std::uint64_t ErrorCount();
    static std::uint64_t WarningCount();
    static void ResetCounters();

    /// Listeners see every line that passes the filters, on the thread that
    /// wrote it. Used by tests and the harness to read what the game logged.
    using Listener = std::function<void(LogLevel, std::string_view)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    static void Write(LogLevel level, std::string_view message);

    static void Trace(std::string_view m) { Write(LogLevel::Trace, m); }
    static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
    static void Info(std::string_view m) { Write(LogLevel::Info, m); }
    static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
    static void Error(std::string_view m) { Write(LogLevel::Error, m); }

    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void Debug(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }
};

/// Collects the lines logged while it lives (tests).
class LogCapture {
public:
    struct Line { LogLevel level; std::string text; };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    /// Number of lines at `level` whose text contains `needle`.
    int Count(LogLevel level, std::string_view needle) const;
    bool Contains(std::string_view needle) const;
    std::string All() const;

private:
    struct State;
    std::shared_ptr<State> _state;
    int _id;
};

} // namespace engine
