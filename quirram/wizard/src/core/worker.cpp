// The report's worker thread.
#include "quirram/wizard/worker.h"

#include "platform/com/activation.h"

namespace quirram {

// Runs a body and then a completion callback on one thread that sits in its own COM apartment.
// Start launches it and Join waits for it; the destructor joins as well, because the thread uses
// this object until it clears running_. That is its last step, so once running_ is seen false,
// done has returned too.
CWorker::~CWorker() {
    Join();
}

bool CWorker::Start(std::function<void()> body, std::function<void()> done) {
    if (HasStarted()) {
        return false;
    }
    started_ = true;
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this, body = std::move(body), done = std::move(done)]() noexcept {
        platform::com::HRESULT hr =
            platform::com::CoInitializeEx(nullptr, platform::com::COINIT_APARTMENTTHREADED);
        try {
            body();
        } catch (...) {
            // The body reports its own failures; nothing may end the host's process.
        }
        try {
            done();
        } catch (...) {
        }
        // Only a successful initialisation may be paired with CoUninitialize.
        if (hr >= 0) {
            platform::com::CoUninitialize();
        }
        running_.store(false, std::memory_order_release);
    });
    return true;
}

void CWorker::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace quirram
