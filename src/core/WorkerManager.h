#pragma once
// Runs jobs on the main thread in the next frame. AddJob may be called from
// any thread (SDK callbacks); the queue is drained in the per-frame update,
// in queueing order, jobs queued during the drain included.

#include "engine/core/Object.h"

#include <deque>
#include <functional>
#include <mutex>

namespace tambrell {

class WorkerManager : public engine::Component {
public:
    using Job = std::function<void()>;

    /// The most recently created live WorkerManager, or null.
    static WorkerManager* Worker();

    /// Queues a job for the next per-frame update of the live WorkerManager.
    /// With no live WorkerManager the job is dropped (and true is not
    /// returned), so a job never waits on a queue nobody drains.
    static bool AddJob(Job newJob);

    std::size_t PendingJobs() const;

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    /// One lock for the static Worker and every queue: the test "is there a
    /// worker" and the append happen in one locked step, as do the emptiness
    /// test and the take in the drain.
    static std::mutex& Mutex();
    static inline WorkerManager* s_worker = nullptr;
    std::deque<Job> _jobs;
};

} // namespace tambrell
