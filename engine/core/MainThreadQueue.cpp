#include "engine/core/MainThreadQueue.h"

#include "engine/core/Log.h"

#include <chrono>
#include <optional>

namespace engine {

void MainThreadQueue::Post(Job job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _cv.notify_all();
}

void MainThreadQueue::BeginWork() {
    std::lock_guard lock(_mutex);
    ++_outstanding;
}

void MainThreadQueue::PostAndEnd(Job job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        --_outstanding;
    }
    _cv.notify_all();
}

std::size_t MainThreadQueue::Drain() {
    std::deque<Job> jobs;
    {
        std::lock_guard lock(_mutex);
        // Most frames have nothing posted: no queue is made for them.
        if (_jobs.empty()) return 0;
        jobs.swap(_jobs);
    }
    for (auto& j : jobs) {
        try {
            j();
        } catch (const std::exception& e) {
            Log::Error("main-thread job failed: {}", e.what());
        }
    }
    return jobs.size();
}

bool MainThreadQueue::DrainAll(double timeoutSeconds) {
    // The clock is read once there is something to wait for.
    std::optional<std::chrono::steady_clock::time_point> waitUntil;
    while (true) {
        Drain();
        std::unique_lock lock(_mutex);
        if (_jobs.empty() && _outstanding == 0) return true;
        if (!waitUntil)
            waitUntil = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>(timeoutSeconds));
        auto deadline = *waitUntil;
        if (_jobs.empty()) {
            if (!_cv.wait_until(lock, deadline, [&] { return !_jobs.empty() || _outstanding == 0; })) return false;
        }
    }
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(_mutex);
    return _jobs.size();
}

int MainThreadQueue::OutstandingWork() const {
    std::lock_guard lock(_mutex);
    return _outstanding;
}

} // namespace engine
