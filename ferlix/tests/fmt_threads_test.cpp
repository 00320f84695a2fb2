// Tests that tracing, message texts and the type-file cache stay whole under many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_trace.h"

namespace {

// Collect runs on four threads at once, so each insert takes this lock. The loop at the end reads
// gLines without it because the tracing threads have been joined by then.
std::mutex gMutex;
std::set<std::string> gLines;

void Collect(int, const char* line) {
    std::lock_guard lock(gMutex);
    gLines.insert(line);
}

TEST(Threads, TraceLinesArriveWholeWhileTheLanguageChanges) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("ferlix-threads-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // switcher first loads it.
    std::ofstream(dir / "ferlixDEU.strings") << "1103\t    Dateifehler:\n";
    fmtTrace tracer;
    tracer.SetCallback(&Collect);
    tracer.SetMask(7);
    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        while (!stop) {
            ferlix::LoadLanguageModule(dir.string(), "DEU");
            ferlix::UnloadLanguageModule();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&tracer, t] {
            for (int i = 0; i < 500; ++i) {
                tracer.Trace(4, 1103u, int32_t{t});
                EXPECT_FALSE(GetCodeMessage(16).empty());
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // The switcher keeps running until the tracing threads are done, and must be joined before its
    // directory is removed.
    stop = true;
    switcher.join();
    ferlix::UnloadLanguageModule();
    fs::remove_all(dir);
    for (const std::string& line : gLines) {
        bool english = line.rfind("    File error is: '", 0) == 0;
        bool german = line.rfind("    Dateifehler: '", 0) == 0;
        EXPECT_TRUE(english || german) << line;
        EXPECT_EQ(line.back(), '\'');
    }
    // Each thread traces its own number, 0 to 3, so one language gives four distinct lines and
    // both together eight.
    EXPECT_GE(gLines.size(), 4u);
}

}  // namespace
