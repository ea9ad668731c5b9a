#include "raster/WorkerPool.h"

#include <algorithm>
#include <system_error>

namespace platform::raster {

uint32_t DefaultConcurrency() {
    const uint32_t cores = std::thread::hardware_concurrency();
    return std::clamp<uint32_t>(cores, 1, 4);
}

WorkerPool::WorkerPool(uint32_t concurrency) : concurrency_(std::max<uint32_t>(concurrency, 1)) {}

WorkerPool::~WorkerPool() { StopThreads(); }

void WorkerPool::SetConcurrency(uint32_t concurrency) {
    StopThreads();
    concurrency_ = std::max<uint32_t>(concurrency, 1);
}

void WorkerPool::StartThreads() {
    try {
        threads_.reserve(concurrency_ - 1);
        while (threads_.size() + 1 < concurrency_) {
            threads_.emplace_back([this] { WorkerLoop(); });
        }
    } catch (const std::exception&) {
        // No more threads (system_error or bad_alloc): work with those we have.
    }
}

void WorkerPool::StopThreads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
}

void WorkerPool::WorkOn(uint32_t generation, Task task, void* context, uint32_t parts) {
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(ticket >> 32) != generation || static_cast<uint32_t>(ticket) >= parts) {
            return;
        }
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) {
            continue;  // ticket now holds the current value
        }
        task(context, static_cast<uint32_t>(ticket), parts);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_all();
        }
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void WorkerPool::WorkerLoop() {
    uint32_t seen = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = generation_;
    }
    for (;;) {
        Task task = nullptr;
        void* context = nullptr;
        uint32_t parts = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) {
                return;
            }
            seen = generation_;
            task = task_;
            context = context_;
            parts = parts_;
        }
        WorkOn(seen, task, context, parts);
    }
}

void WorkerPool::Run(Task task, void* context, uint32_t parts) {
    if (parts == 0) {
        return;
    }
    if (parts > 1 && concurrency_ > 1 && threads_.empty()) {
        StartThreads();
    }
    if (parts == 1 || threads_.empty()) {
        for (uint32_t p = 0; p < parts; ++p) {
            task(context, p, parts);
        }
        return;
    }
    uint32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = ++generation_;
        task_ = task;
        context_ = context;
        parts_ = parts;
        pending_.store(parts, std::memory_order_relaxed);
        ticket_.store(uint64_t{generation} << 32, std::memory_order_release);
    }
    start_.notify_all();
    WorkOn(generation, task, context, parts);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_.load(std::memory_order_acquire) == 0; });
}

}  // namespace platform::raster
