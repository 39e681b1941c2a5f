#pragma once
// How many connections one client address may hold open at once.
//
// Every open connection holds a worker (a thread) until it closes or times
// out, so one client that opens connections faster than they time out would
// take every worker from the others. Past the limit its further connections
// are refused at once, before any byte of theirs is read, while other
// addresses are served as usual.
//
// The HTTP library serves a connection on one worker from accept to close, so
// a connection is known here by the thread that serves it: Enter on that
// thread when the connection starts, Leave on it once it is closed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tambrell::devserver {

class ConnectionLimit {
public:
    /// What --max-connections-per-address starts at: far more than the game
    /// (one kept-alive connection) or a developer's tools need at once.
    static constexpr std::size_t DEFAULT_PER_ADDRESS = 64;
    /// Refusals from one address with less than this between them are one
    /// burst, logged once.
    static constexpr std::chrono::seconds BURST_QUIET{10};

    explicit ConnectionLimit(std::size_t perAddress);

    /// The connection this thread serves comes from `address`: true when it
    /// may be served, false (logged once per burst) when the address already
    /// holds its limit. A second call for the same connection changes nothing.
    bool Enter(const std::string& address);
    /// The connection this thread served is closed (nothing when it never
    /// entered or was refused).
    void Leave();

    std::size_t PerAddress() const { return _perAddress; }
    std::size_t Open(const std::string& address) const;
    /// Connections refused since the start.
    std::uint64_t Refused() const;

private:
    struct Peer {
        std::size_t Open = 0;
        /// The last refusal; none yet is the clock's epoch.
        std::chrono::steady_clock::time_point LastRefused{};
    };
    bool Quiet(const Peer& peer, std::chrono::steady_clock::time_point now) const;

    const std::size_t _perAddress;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, Peer> _peers;
    std::uint64_t _refused = 0;
};

} // namespace tambrell::devserver
