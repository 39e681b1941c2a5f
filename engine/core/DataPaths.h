#pragma once
// Where a program finds what it ships with, and where its user's own files
// go. The shipped data (assets/ and config/) is looked up relative to the
// running executable, so an installed tree can sit under any prefix and be
// started from any folder; a build that runs where it was built falls back
// to its source tree. The user's folders follow the XDG base directories.

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class DataPaths {
public:
    /// The folder of the running executable (empty when it cannot be read).
    static std::filesystem::path ExecutableDir();

    /// The folders tried for the shipped data, in order: the installed place
    /// beside the executable (`<bin>/../share/tambrell`), then the source tree
    /// of the build.
    static std::vector<std::filesystem::path> ShippedCandidates();
    /// The first candidate that holds `assets/catalog.json`; when none does,
    /// the installed place (so that errors name where the data was expected).
    /// Found once per process.
    static const std::filesystem::path& Shipped();
    static std::filesystem::path Assets() { return Shipped() / "assets"; }
    static std::filesystem::path Config() { return Shipped() / "config"; }

    /// An XDG base directory: the variable when it holds an absolute path
    /// (relative ones are ignored, as the XDG rules ask), else $HOME joined
    /// with `homeFallback` (".config", ".local/share"); empty without either.
    static std::filesystem::path XdgHome(const char* variable, const char* homeFallback);
    static std::filesystem::path ConfigHome() { return XdgHome("XDG_CONFIG_HOME", ".config"); }
    static std::filesystem::path DataHome() { return XdgHome("XDG_DATA_HOME", ".local/share"); }
};

} // namespace engine
