#include "app/tambrell-devserver/ConnectionLimit.h"

#include "app/tambrell-devserver/LogText.h"
#include "engine/core/Log.h"

namespace tambrell::devserver {

namespace {

/// The connection the current worker serves: which limit it counts against
/// and from where. Workers are reused, so this is cleared at Leave.
struct Held {
    ConnectionLimit* Owner = nullptr;
    std::string Address;
};
thread_local Held held;

} // namespace

ConnectionLimit::ConnectionLimit(std::size_t perAddress) : _perAddress(perAddress) {}

bool ConnectionLimit::Quiet(const Peer& peer, std::chrono::steady_clock::time_point now) const {
    return peer.LastRefused == std::chrono::steady_clock::time_point{} || now - peer.LastRefused >= BURST_QUIET;
}

bool ConnectionLimit::Enter(const std::string& address) {
    if (held.Owner == this) return true; // a renegotiation on the same connection
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(_mutex);
    Peer& peer = _peers[address];
    if (peer.Open < _perAddress) {
        ++peer.Open;
        held = {this, address};
        return true;
    }
    ++_refused;
    if (Quiet(peer, now)) {
        engine::Log::Warning("devserver: refusing connections from {}: it holds {} open, the limit per address "
                             "(--max-connections-per-address); further refusals in this burst are not logged",
                             LogText(address), peer.Open);
        // Addresses that closed everything and have been quiet since are
        // forgotten here, on this rare path, so the table stays small.
        std::erase_if(_peers, [&](const auto& p) { return p.second.Open == 0 && Quiet(p.second, now); });
    }
    _peers[address].LastRefused = now;
    return false;
}

void ConnectionLimit::Leave() {
    if (held.Owner != this) return;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(_mutex);
        auto it = _peers.find(held.Address);
        if (it != _peers.end() && it->second.Open > 0 && --it->second.Open == 0 && Quiet(it->second, now)) {
            _peers.erase(it);
        }
    }
    held = {};
}

std::size_t ConnectionLimit::Open(const std::string& address) const {
    std::lock_guard lock(_mutex);
    auto it = _peers.find(address);
    return it == _peers.end() ? 0 : it->second.Open;
}

std::uint64_t ConnectionLimit::Refused() const {
    std::lock_guard lock(_mutex);
    return _refused;
}

} // namespace tambrell::devserver
