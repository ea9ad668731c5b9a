// A small pool of worker threads that splits one job into parts: the large
// fast-path quads (the full-window stretch, big dirty rectangles) are drawn
// by several cores at once. The calling thread works on the parts too, and
// Run returns only when every part is done, so draws stay in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::raster {

class WorkerPool {
public:
    using Task = void (*)(void* context, uint32_t part, uint32_t parts);

    // `concurrency` counts the calling thread: 1 runs everything inline.
    // Threads start on the first Run that needs them.
    explicit WorkerPool(uint32_t concurrency);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    uint32_t Concurrency() const { return concurrency_; }
    // Takes effect on the next Run; running threads are stopped first.
    void SetConcurrency(uint32_t concurrency);

    // Calls task(context, part, parts) once for every part in [0, parts).
    // If threads cannot be started the parts run on the calling thread.
    void Run(Task task, void* context, uint32_t parts);

private:
    void StartThreads();
    void StopThreads();
    void WorkerLoop();
    // Claims and runs parts of generation `generation` until none is left.
    void WorkOn(uint32_t generation, Task task, void* context, uint32_t parts);

    uint32_t concurrency_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    bool stop_ = false;
    uint32_t generation_ = 0;
    Task task_ = nullptr;
    void* context_ = nullptr;
    uint32_t parts_ = 0;
    // Generation in the high half, next unclaimed part in the low half, so a
    // late worker can never claim a part of a later job with an old context.
    std::atomic<uint64_t> ticket_{0};
    std::atomic<uint32_t> pending_{0};
};

// The default: the machine's cores, at most four, so that a draw never
// occupies a whole shared machine.
uint32_t DefaultConcurrency();

}  // namespace platform::raster
