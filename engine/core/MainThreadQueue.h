#pragma once
// Jobs that other threads post to run on the main thread (asset loads, HTTP
// replies, SDK callbacks). Posting is thread-safe; Drain runs on the main
// thread, outside the lock.
//
// Outstanding work: a worker announces work it has started (BeginWork) and
// ends it by posting its completion (PostAndEnd). A deterministic (headless)
// run waits for outstanding work at the drain, so that how fast the disk is
// never changes in which frame a load completes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace engine {

class MainThreadQueue {
public:
    using Job = std::function<void()>;

    void Post(Job job);
    void BeginWork();
    /// Posts the completion of work announced with BeginWork.
    void PostAndEnd(Job job);

    /// Runs every job queued now; returns how many ran.
    std::size_t Drain();
    /// Drains until no announced work is outstanding and the queue is empty
    /// (jobs may start new work). Gives up after `timeoutSeconds` and returns
    /// false.
    bool DrainAll(double timeoutSeconds);

    std::size_t Pending() const;
    int OutstandingWork() const;

private:
    mutable std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Job> _jobs;
    int _outstanding = 0;
};

} // namespace engine
