// The report's worker thread: started once, never waited for by the window thread while it
// runs, and joined when it is done.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace quirram {

class CWorker {
public:
    CWorker() = default;
    /// Joins the thread; the owner lets it finish first (the wizard refuses to close while it
    /// runs).
    ~CWorker();
    CWorker(const CWorker&) = delete;
    CWorker& operator=(const CWorker&) = delete;

    /// Starts `body` on a new thread with COM initialised for it (apartment), then `done` on
    /// that thread. An exception that leaves either is swallowed: it must never end the host's
    /// process. False, and nothing started, when a run was started before.
    bool Start(std::function<void()> body, std::function<void()> done);
    /// Started and not yet through `done`.
    bool IsRunning() const { return running_.load(std::memory_order_acquire); }
    bool HasStarted() const { return thread_.joinable() || started_; }
    /// Waits for the thread when one was started.
    void Join();

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    bool started_ = false;
};

}  // namespace quirram
