#include "core/WorkerManager.h"

#include "engine/core/Log.h"

namespace tambrell {

std::mutex& WorkerManager::Mutex() {
    static std::mutex m;
    return m;
}

WorkerManager* WorkerManager::Worker() {
    std::lock_guard lock(Mutex());
    return s_worker;
}

bool WorkerManager::AddJob(Job newJob) {
    std::lock_guard lock(Mutex());
    if (!s_worker) return false;
    s_worker->_jobs.push_back(std::move(newJob));
    return true;
}

std::size_t WorkerManager::PendingJobs() const {
    std::lock_guard lock(Mutex());
    return _jobs.size();
}

void WorkerManager::OnCreate() {
    std::lock_guard lock(Mutex());
    s_worker = this;
    _jobs.clear();
}

void WorkerManager::OnUpdate() {
    while (true) {
        Job job;
        {
            std::lock_guard lock(Mutex());
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        try {
            if (job) job();
        } catch (const std::exception& e) {
            engine::Log::Error("a main-thread job failed: {}", e.what());
        }
    }
}

void WorkerManager::OnDestroy() {
    std::lock_guard lock(Mutex());
    if (s_worker == this) s_worker = nullptr;
    _jobs.clear();
}

} // namespace tambrell
