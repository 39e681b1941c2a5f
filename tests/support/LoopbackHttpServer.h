/*
 * Listening starts in the constructor and ends in the destructor, so the server lives exactly as
 * long as its object. Control passes from AcceptLoop to one Serve call per socket and on to
 * ServeRequests, which parses a request, records it, asks the handler for a LoopbackReply and acts
 * on it until the connection ends. Recorded requests, open descriptors and the thread list are
 * shared between threads under one mutex, while the stop flag and the counters are atomics. A test
 * supplies the handler, points a client at Url() and then checks Requests() or the counters.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests and benchmarks of the HTTP
// client: one thread accepts, one thread serves each connection, and a
// handler decides per request what the server does, including the ways a
// real server fails (never answering, closing mid-reply, resetting).
//
// The byte stream is pluggable (LoopbackConnection), so a test can put TLS
// under it without this header needing the TLS library.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// Headers keep the order and spelling in which they arrived, duplicates included; the two lookups
// ignore case and take the first match. An absent header and one with an empty value both read as
// "" through Header, so HasHeader is what tells them apart.
struct LoopbackRequest {
    std::string Method;
    std::string Path;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    /// The first header named `name` (case-insensitive), or "" when absent.
    std::string Header(std::string name) const {
        auto lower = [](std::string s) {
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            return s;
        };
        name = lower(name);
        for (const auto& [n, v] : Headers)
            if (lower(n) == name) return v;
        return {};
    }
    bool HasHeader(const std::string& name) const {
        for (const auto& h : Headers)
            if (h.first.size() == name.size() &&
                std::equal(name.begin(), name.end(), h.first.begin(),
                           [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
                return true;
        return false;
    }
};

// What the handler wants done with one request. Hang and CloseWithoutReply use none of the other
// fields. ResetMidReply and Unsized send Status, ContentType and Body just as Respond does, but
// end the connection afterwards.
struct LoopbackReply {
    enum class Action {
        Respond,           ///< status, content type and body, then keep the connection
        Hang,              ///< read the request and never answer
        CloseWithoutReply, ///< close the connection before any byte of reply
        ResetMidReply,     ///< send the head and part of the body, then reset
        Unsized,           ///< the body with no stated length, ended by closing the connection
    };
    Action Do = Action::Respond;
    int Status = 200;
    std::string ContentType = "application/json";
    std::string Body;

    static LoopbackReply Json(std::string body, int status = 200) {
        LoopbackReply r;
        r.Status = status;
        r.Body = std::move(body);
        return r;
    }
    static LoopbackReply Text(std::string body, int status = 200) {
        LoopbackReply r = Json(std::move(body), status);
        r.ContentType = "text/plain";
        return r;
    }
    // Leaves the body empty, so Of(ResetMidReply) sends a head that promises 1000 bytes and then
    // no body at all. Set Body on the result to have part of a body arrive first.
    static LoopbackReply Of(Action a) {
        LoopbackReply r;
        r.Do = a;
        return r;
    }
};

/// One accepted connection's byte stream.
class LoopbackConnection {
public:
    // The descriptor is borrowed: Serve closes it after this object is destroyed, so a subclass
    // must not close it itself.
    explicit LoopbackConnection(int fd) : _fd(fd) {}
    virtual ~LoopbackConnection() = default;
    /// False when the connection cannot be used (a failed handshake).
    virtual bool Open() { return true; }
    /// Bytes read, 0 at the peer's close, negative on an error.
    virtual long Read(char* buffer, std::size_t size) { return ::recv(_fd, buffer, size, 0); }
    // send may take only part of the bytes, so the loop continues from where it stopped.
    // MSG_NOSIGNAL makes a write to a closed peer return an error here; without it SIGPIPE could
    // end the whole test process.
    virtual bool Write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            long n = ::send(_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    int Fd() const { return _fd; }

protected:
    int _fd;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;
    using ConnectionFactory = std::function<std::unique_ptr<LoopbackConnection>(int fd)>;

    // Throws when no socket can be opened or bound. The destructor does not run after a throwing
    // constructor, which is why the failure path below closes the socket by hand.
    explicit LoopbackHttpServer(Handler handler, ConnectionFactory factory = {})
        : _handler(std::move(handler)), _factory(std::move(factory)) {
        if (!_factory) _factory = [](int fd) { return std::make_unique<LoopbackConnection>(fd); };
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_listen < 0) throw std::runtime_error("loopback server: no socket");
        int one = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so servers in parallel tests do not collide.
        // getsockname below reads back the number it chose.
        addr.sin_port = 0;
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(_listen, 64) != 0) {
            ::close(_listen);
            throw std::runtime_error("loopback server: cannot listen on 127.0.0.1");
        }
        socklen_t len = sizeof addr;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        // Started last, because the new thread uses the socket, the handler and the factory at
        // once.
        _acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackHttpServer() {
        // The order matters. Once the acceptor is joined no connection can be added, so the
        // descriptors and threads collected below are the complete set.
        _stop = true;
        _acceptor.join();
        ::close(_listen);
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(_mutex);
            // Wakes connection threads blocked in a read.
            for (int fd : _openFds) ::shutdown(fd, SHUT_RDWR);
            // The threads are moved out so that they can be joined after the lock is released.
            // Serve takes the same mutex before it ends, so joining under the lock would deadlock.
            threads.swap(_threads);
        }
        for (auto& t : threads) t.join();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path = "/", const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(_port) + path;
    }

    /// Requests read so far, in order.
    std::vector<LoopbackRequest> Requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    int ConnectionsAccepted() const { return _accepted.load(); }
    // Counts connections the client ended while the server was still running; those ended by the
    // server's own shutdown are left out.
    int ConnectionsClosedByPeer() const { return _closedByPeer.load(); }
    /// Waits (at most `seconds`) until `done` holds; true if it did.
    static bool WaitFor(const std::function<bool()>& done, double seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the clock, so it runs at least once even with a wait of 0
        // seconds.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    /// A port on 127.0.0.1 that nobody listens on (bound, then released).
    static int UnusedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void AcceptLoop() {
        while (!_stop) {
            pollfd p{_listen, POLLIN, 0};
            // The 20 ms timeout bounds how long the destructor waits for this thread, since a
            // blocking accept would not notice _stop.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(_listen, nullptr, nullptr);
            if (fd < 0) continue;
            ++_accepted;
            // The descriptor and its thread are added under one lock, so the destructor never
            // finds a thread whose socket it cannot shut down.
            std::lock_guard lock(_mutex);
            _openFds.push_back(fd);
            _threads.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        {
            // The inner scope destroys the connection while the descriptor is still open, so a
            // subclass can still use the socket in its destructor.
            auto conn = _factory(fd);
            if (conn->Open()) ServeRequests(*conn);
        }
        {
            // The descriptor leaves the list before it is closed. After the close its number can
            // be reused, and the destructor could then shut down an unrelated socket.
            std::lock_guard lock(_mutex);
            _openFds.erase(std::remove(_openFds.begin(), _openFds.end(), fd), _openFds.end());
        }
        ::close(fd);
    }

    void ServeRequests(LoopbackConnection& conn) {
        // Lives across requests: bytes read beyond the end of one request stay here and become the
        // start of the next.
        std::string buffer;
        char chunk[16384];
        while (!_stop) {
            // Head.
            std::size_t headEnd;
            while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
                long n = conn.Read(chunk, sizeof chunk);
                if (n <= 0) return PeerClosed(n);
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            LoopbackRequest req;
            std::size_t lineEnd = buffer.find("\r\n");
            std::string requestLine = buffer.substr(0, lineEnd);
            std::size_t sp1 = requestLine.find(' ');
            // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so the path is the 2 characters from
            // index 4, "/a".
            std::size_t sp2 = requestLine.find(' ', sp1 + 1);
            req.Method = requestLine.substr(0, sp1);
            req.Path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
            std::size_t pos = lineEnd + 2;
            while (pos < headEnd) {
                std::size_t e = buffer.find("\r\n", pos);
                std::string line = buffer.substr(pos, e - pos);
                std::size_t colon = line.find(':');
                std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
                // For a value that is empty or all spaces the search gives npos, and erase(0,
                // npos) clears the string.
                value.erase(0, value.find_first_not_of(' '));
                req.Headers.emplace_back(line.substr(0, colon), value);
                pos = e + 2;
            }
            buffer.erase(0, headEnd + 4);
            // Body.
            std::size_t length = 0;
            if (req.HasHeader("Content-Length")) length = std::stoul(req.Header("Content-Length"));
            while (buffer.size() < length) {
                long n = conn.Read(chunk, sizeof chunk);
                if (n <= 0) return PeerClosed(n);
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            req.Body = buffer.substr(0, length);
            buffer.erase(0, length);
            {
                // Recorded before the handler runs, so a test can see a request that is never
                // answered.
                std::lock_guard lock(_mutex);
                _requests.push_back(req);
            }

            // Runs on the connection's own thread with no lock held. Handlers can therefore run at
            // the same time, and must guard any state they share.
            LoopbackReply reply = _handler(req);
            switch (reply.Do) {
            case LoopbackReply::Action::Hang:
                // Until the client gives up (or the server stops).
                while (conn.Read(chunk, sizeof chunk) > 0) {}
                return PeerClosed(0);
            case LoopbackReply::Action::CloseWithoutReply:
                return;
            case LoopbackReply::Action::ResetMidReply: {
                // Promises 1000 bytes more than are sent, so the client is still waiting for body
                // when the reset comes. A 20-byte body goes out under a Content-Length of 1020.
                std::string head = Head(reply, reply.Body.size() + 1000);
                conn.Write(head + reply.Body);
                // Only prepares the reset; it happens when Serve closes the descriptor after this
                // return.
                linger l{1, 0}; // close with a reset, not a clean end
                ::setsockopt(conn.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
                return;
            }
            case LoopbackReply::Action::Respond:
                if (!conn.Write(Head(reply, reply.Body.size()) + reply.Body)) return;
                break;
            case LoopbackReply::Action::Unsized:
                // In slices, so the client sees the body arrive in parts.
                if (!conn.Write("HTTP/1.1 " + std::to_string(reply.Status) + " Status\r\nContent-Type: " +
                                reply.ContentType + "\r\nConnection: close\r\n\r\n"))
                    return;
                // A 10000-byte body goes out as 4096, 4096 and 1808 bytes. Returning then closes
                // the connection, which is the client's only sign that the body is complete.
                for (std::size_t at = 0; at < reply.Body.size(); at += 4096)
                    if (!conn.Write(reply.Body.substr(at, 4096))) return;
                return;
            }
            if (req.Header("Connection") == "close") return;
        }
    }

    static std::string Head(const LoopbackReply& r, std::size_t contentLength) {
        return "HTTP/1.1 " + std::to_string(r.Status) + " Status\r\nContent-Type: " + r.ContentType +
               "\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
    }

    void PeerClosed(long n) {
        if (n == 0 && !_stop) ++_closedByPeer;
    }

    Handler _handler;
    ConnectionFactory _factory;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _accepted{0};
    std::atomic<int> _closedByPeer{0};
    std::thread _acceptor;
    mutable std::mutex _mutex;
    // Descriptors being served, kept so that the destructor can wake their threads.
    std::vector<int> _openFds;
    // Finished threads stay here too, and are joined only in the destructor.
    std::vector<std::thread> _threads;
    std::vector<LoopbackRequest> _requests;
};

} // namespace testsupport
