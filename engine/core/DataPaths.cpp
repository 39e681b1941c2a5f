/*
 * Resolves shipped data by probing candidate folders built from the executable's location, and
 * user folders from environment variables; lookup failures yield empty or fallback paths instead
 * of exceptions.
 */
#include "engine/core/DataPaths.h"

#include <cstdlib>
#include <system_error>

#ifndef TAMBRELL_DATA_FROM_BIN
#define TAMBRELL_DATA_FROM_BIN "../share/tambrell"
#endif

namespace engine {

std::filesystem::path DataPaths::ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

std::vector<std::filesystem::path> DataPaths::ShippedCandidates() {
    std::vector<std::filesystem::path> candidates;
    // For a binary in /opt/x/bin the default gives /opt/x/share/tambrell; the ".." is folded
    // textually, without touching the disk.
    if (auto bin = ExecutableDir(); !bin.empty())
        candidates.push_back((bin / TAMBRELL_DATA_FROM_BIN).lexically_normal());
#ifdef TAMBRELL_SOURCE_DIR
    candidates.emplace_back(TAMBRELL_SOURCE_DIR);
#endif
    return candidates;
}

const std::filesystem::path& DataPaths::Shipped() {
    // Initialised on the first call, thread-safely; the returned reference stays valid, but data
    // appearing later is not noticed.
    static const std::filesystem::path found = [] {
        auto candidates = ShippedCandidates();
        for (auto& c : candidates) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(c / "assets" / "catalog.json", ec)) return c;
        }
        // With no candidates at all, the result is relative to the working directory.
        return candidates.empty() ? std::filesystem::path(TAMBRELL_DATA_FROM_BIN) : candidates.front();
    }();
    return found;
}

std::filesystem::path DataPaths::XdgHome(const char* variable, const char* homeFallback) {
    // An empty variable counts as unset.
    if (const char* v = std::getenv(variable); v && *v && std::filesystem::path(v).is_absolute())
        return std::filesystem::path(v);
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / homeFallback;
    return {};
}

} // namespace engine
