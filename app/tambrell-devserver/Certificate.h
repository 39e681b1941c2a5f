#pragma once
// The server's TLS identity when none is given: a self-signed certificate for
// "localhost" and 127.0.0.1, made once and kept in the data folder so that a
// client can trust it as its CA file across restarts.

#include <filesystem>

namespace tambrell::devserver {

struct Certificate {
    Certificate() = delete;

    /// Makes an EC P-256 key (written with mode 0600) and a self-signed
    /// certificate valid for a year, as PEM files, unless both exist already.
    /// Returns true when it made them. Throws std::runtime_error naming the
    /// file or step that failed; a lone key or certificate is refused rather
    /// than overwritten.
    static bool EnsureSelfSigned(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);
};

} // namespace tambrell::devserver
