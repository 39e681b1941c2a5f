#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::atomic<LogLevel> level{LogLevel::Info};
    std::atomic<bool> diagnostics{true};
    std::atomic<std::uint64_t> errors{0};
    std::atomic<std::uint64_t> warnings{0};
    std::mutex listenersMutex;
    std::map<int, Log::Listener> listeners;
    int nextId = 1;
    std::shared_ptr<spdlog::logger> logger;

    LogState() {
        // stderr keeps stdout free for tools that print data (tambrell-save).
        logger = spdlog::stderr_color_mt("tambrell");
        logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        logger->set_level(spdlog::level::trace);
    }
};

LogState& State() {
    static LogState state;
    return state;
}

spdlog::level::level_enum ToSpd(LogLevel l) {
    switch (l) {
    case LogLevel::Trace: return spdlog::level::trace;
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
    }
    return spdlog::level::info;
}

} // namespace

void Log::SetLevel(LogLevel level) { State().level = level; }
LogLevel Log::Level() { return State().level; }

bool Log::ParseLevel(std::string_view name, LogLevel& out) {
    static const std::pair<std::string_view, LogLevel> names[] = {
        {"trace", LogLevel::Trace}, {"debug", LogLevel::Debug}, {"info", LogLevel::Info},
        {"warning", LogLevel::Warning}, {"warn", LogLevel::Warning}, {"error", LogLevel::Error},
        {"off", LogLevel::Off}};
    for (auto& [n, l] : names) {
        if (n == name) { out = l; return true; }
    }
    return false;
}

void Log::SetDiagnosticsEnabled(bool enabled) { State().diagnostics = enabled; }
bool Log::DiagnosticsEnabled() { return State().diagnostics; }

std::uint64_t Log::ErrorCount() { return State().errors; }
std::uint64_t Log::WarningCount() { return State().warnings; }
void Log::ResetCounters() { State().errors = 0; State().warnings = 0; }

int Log::AddListener(Listener listener) {
    auto& s = State();
    std::lock_guard lock(s.listenersMutex);
    int id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id) {
    auto& s = State();
    std::lock_guard lock(s.listenersMutex);
    s.listeners.erase(id);
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    if (level == LogLevel::Off) return;
    // Errors are counted even when the console is quieter than error.
    if (level == LogLevel::Error) ++s.errors;
    if (level == LogLevel::Warning) ++s.warnings;
    if (level < LogLevel::Warning && !s.diagnostics) return;
    if (level < s.level.load()) return;
    s.logger->log(ToSpd(level), "{}", message);
    std::lock_guard lock(s.listenersMutex);
    for (auto& [id, l] : s.listeners) l(level, message);
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : _state(std::make_shared<State>()) {
    auto st = _state;
    _id = Log::AddListener([st](LogLevel l, std::string_view t) {
        std::lock_guard lock(st->mutex);
        st->lines.push_back({l, std::string(t)});
    });
}

LogCapture::~LogCapture() { Log::RemoveListener(_id); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(_state->mutex);
    return _state->lines;
}

int LogCapture::Count(LogLevel level, std::string_view needle) const {
    std::lock_guard lock(_state->mutex);
    int n = 0;
    for (auto& l : _state->lines)
        if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
    return n;
}

bool LogCapture::Contains(std::string_view needle) const {
    std::lock_guard lock(_state->mutex);
    for (auto& l : _state->lines)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

std::string LogCapture::All() const {
    std::lock_guard lock(_state->mutex);
    std::string out;
    for (auto& l : _state->lines) { out += l.text; out += '\n'; }
    return out;
}

} // namespace engine
