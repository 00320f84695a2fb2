// Another X client for tests: it takes the clipboard with the targets it is given, answers
// (or never answers) what it is asked, and counts the asks.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pemlin::testing {

/// Its own connection to the display of $DISPLAY, served by a thread of its own, so it answers
/// while the test's window waits.
class CClipboardOwner {
public:
    CClipboardOwner();
    ~CClipboardOwner();
    CClipboardOwner(const CClipboardOwner&) = delete;
    CClipboardOwner& operator=(const CClipboardOwner&) = delete;

    /// False when the display could not be opened.
    bool Connected() const { return display_ != nullptr; }

    /// Takes the clipboard offering `targets` (TARGETS itself is always offered); each of them
    /// is answered with `text`. answers false: a hung owner that never answers at all.
    /// Returns once the server has made it the owner.
    void Offer(std::vector<std::string> targets, std::string text, bool answers = true);
    /// Gives the clipboard up (no owner).
    void Clear();

    /// How often the clipboard was asked for `target` since it was taken last.
    int Asked(const std::string& target) const;

private:
    void Run();
    /// Runs `step` on the thread that serves the display and waits for it.
    void OnServingThread(std::function<void()> step);
    void Answer(const void* request);

    void* display_ = nullptr;  // Display*
    unsigned long window_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::function<void()>> steps_;
    bool quit_ = false;
    // Served state, read by the thread under the mutex.
    std::vector<std::string> targets_;
    std::string text_;
    bool answers_ = true;
    std::map<std::string, int> asked_;
};

}  // namespace pemlin::testing
