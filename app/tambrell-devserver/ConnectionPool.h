#pragma once
// The server's workers: one thread per open connection, made when a
// connection finds no free worker, up to a ceiling.
//
// The HTTP library serves each connection on one worker from accept to close,
// idle keep-alive waits and unfinished handshakes included. With a fixed pool
// a few dozen idle connections took every worker and valid requests waited in
// the queue for seconds; here an idle connection costs one sleeping thread and
// others get theirs at once. Past the ceiling connections wait in order for a
// worker, each held at most for the server's read and keep-alive time-outs.
// What one client address may hold is bounded beside this (ConnectionLimit),
// so one client cannot take the whole ceiling.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tambrell::devserver {

class ConnectionPool final : public httplib::TaskQueue {
public:
    /// `initial` workers start at once; at most `ceiling` ever run.
    /// `afterEach` runs on the worker once each job (one connection, served
    /// to its close) is over.
    ConnectionPool(std::size_t initial, std::size_t ceiling, std::function<void()> afterEach = {});
    ~ConnectionPool() override;

    void enqueue(std::function<void()> job) override;
    /// Runs the jobs queued so far, then joins every worker.
    void shutdown() override;

    std::size_t Workers() const;

private:
    void AddWorker();
    void Work();

    const std::size_t _ceiling;
    const std::function<void()> _afterEach;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    std::size_t _idle = 0;
    bool _stopping = false;
};

} // namespace tambrell::devserver
