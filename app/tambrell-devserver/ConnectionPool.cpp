#include "app/tambrell-devserver/ConnectionPool.h"

#include "engine/core/Log.h"

#include <system_error>

namespace tambrell::devserver {

ConnectionPool::ConnectionPool(std::size_t initial, std::size_t ceiling, std::function<void()> afterEach)
    : _ceiling(ceiling), _afterEach(std::move(afterEach)) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < initial && i < ceiling; ++i) AddWorker();
}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::AddWorker() {
    try {
        _threads.emplace_back([this] { Work(); });
    } catch (const std::system_error& e) {
        // Out of threads: the connection waits for a worker that is there.
        engine::Log::Warning("devserver: cannot start another worker ({}); {} serve the queue", e.what(),
                             _threads.size());
    }
}

void ConnectionPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
        // Every waiting job beyond the sleeping workers needs a thread.
        if (!_stopping && _jobs.size() > _idle && _threads.size() < _ceiling) AddWorker();
    }
    _wake.notify_one();
}

void ConnectionPool::shutdown() {
    {
        std::lock_guard lock(_mutex);
        if (_stopping && _threads.empty()) return;
        _stopping = true;
    }
    _wake.notify_all();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_mutex);
        threads.swap(_threads);
    }
    for (auto& t : threads) t.join();
}

std::size_t ConnectionPool::Workers() const {
    std::lock_guard lock(_mutex);
    return _threads.size();
}

void ConnectionPool::Work() {
    std::unique_lock lock(_mutex);
    for (;;) {
        ++_idle;
        _wake.wait(lock, [&] { return _stopping || !_jobs.empty(); });
        --_idle;
        if (_jobs.empty()) return; // stopping, and nothing left to run
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        job();
        if (_afterEach) _afterEach();
        lock.lock();
    }
}

} // namespace tambrell::devserver
