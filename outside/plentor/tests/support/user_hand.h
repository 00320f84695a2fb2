// Test support: the user's hand on a real display (xdotool), played from a thread of its own
// while the window thread runs its loops, and questions put to the window thread meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/gdicmn.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace usertest {

inline constexpr auto kPatience = std::chrono::seconds(60);

/// Runs `f` on the window thread and answers its result; the test fails when the window thread
/// does not get to it in time.
template <typename F, typename R = decltype(std::declval<F>()())>
R OnWindowThread(F f) {
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    wxTheApp->CallAfter([promise, f]() mutable { promise->set_value(f()); });
    if (future.wait_for(kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "the window thread did not answer";
        return R{};
    }
    return future.get();
}

/// Waits until `ready` (asked on the window thread) holds.
inline bool WaitFor(std::function<bool()> ready) {
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        if (OnWindowThread(ready)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

/// Waits until `flag` (set on any thread) holds.
template <typename Flag>
bool WaitForFlag(const Flag& flag) {
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (!flag && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return flag;
}

/// xdotool with an argument vector; its exit status, -1 when it did not run.
inline int RunXdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

inline void Xdo(std::vector<std::string> args) {
    std::string what = args.empty() ? "" : args[0];
    ASSERT_EQ(RunXdo(std::move(args)), 0) << "xdotool " << what;
}

/// Gives the keyboard to the shown window of that title once it is there; false when none
/// came in time. (A key chained to this in one xdotool call would be sent to the window
/// directly, and the toolkit ignores keys sent that way: press keys with a call of their own.)
inline bool FocusWindowNamed(const std::string& title) {
    auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        if (RunXdo({"search", "--onlyvisible", "--name", title, "windowfocus", "--sync"}) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline void ClickAt(wxPoint point, int button = 1) {
    // One connection moves and clicks, so the click lands where the pointer went.
    Xdo({"mousemove", std::to_string(point.x), std::to_string(point.y), "click",
         std::to_string(button)});
}

/// Runs the window thread's loop until `user` has done its part on a thread of its own; then
/// `cleanUp` runs on the window thread (to close what a failed step left open).
inline void PlayUser(std::function<void()> user, std::function<void()> cleanUp = {}) {
    wxGUIEventLoop loop;
    std::thread hand([&] {
        user();
        OnWindowThread([&] {
            if (cleanUp) {
                cleanUp();
            }
            return true;
        });
        wxTheApp->CallAfter([&loop] { loop.ScheduleExit(); });
    });
    loop.Run();
    hand.join();
}

}  // namespace usertest
