// Helpers shared by the Tasklin tests.
#include "test_support.h"

#include <condition_variable>

#include "hooks.h"
#include "tasklin/tasklin.h"

namespace tasklin_test {
namespace {

// Lets tests observe trace lines and debug text and put a settable clock in place of the real one.
// Each helper installs plain functions as hooks in its constructor and removes them in its
// destructor. The hooks carry no object pointer, so the captured data sits in the globals here,
// and two captures of one kind must not be alive at once.
std::mutex traceMutex;
std::condition_variable traceGateChanged;
std::vector<std::string> traceLines;
bool traceGateOpen = true;
std::atomic<int> traceReceived{0};

std::mutex debugMutex;
std::string debugText;

std::atomic<uint32_t> fakeTick{0};
std::atomic<int64_t> fakeSeconds{0};

uint32_t readFakeTick() {
    return fakeTick.load();
}
int64_t readFakeSeconds() {
    return fakeSeconds.load();
}

}  // namespace

// Old state is cleared before the callback goes in, so no new line is lost.
TraceCapture::TraceCapture() {
    {
        std::lock_guard<std::mutex> hold(traceMutex);
        traceLines.clear();
        traceGateOpen = true;
        traceReceived = 0;
    }
    oskSetReportCallback(onLine);
    oskInit();
}

TraceCapture::~TraceCapture() {
    // Comes first: a callback held at the gate would otherwise block the report call below.
    openGate();
    oskReportSynchronous(0);
    oskSetReportCallback(nullptr);
}

void TraceCapture::onLine(const char* line) {
    // Counted ahead of the gate, so a test can see that a line has arrived while it is still held
    // back.
    traceReceived.fetch_add(1);
    std::unique_lock<std::mutex> hold(traceMutex);
    traceGateChanged.wait(hold, [] { return traceGateOpen; });
    traceLines.emplace_back(line);
}

std::vector<std::string> TraceCapture::lines() {
    // Called before the lock is taken, because onLine needs the same mutex to store its line.
    oskReportSynchronous(0);
    std::lock_guard<std::mutex> hold(traceMutex);
    return traceLines;
}

std::vector<std::string> TraceCapture::linesWith(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& line : lines()) {
        if (line.find(text) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

void TraceCapture::clear() {
    oskReportSynchronous(0);
    std::lock_guard<std::mutex> hold(traceMutex);
    traceLines.clear();
}

void TraceCapture::closeGate() {
    std::lock_guard<std::mutex> hold(traceMutex);
    traceGateOpen = false;
}

void TraceCapture::openGate() {
    {
        std::lock_guard<std::mutex> hold(traceMutex);
        traceGateOpen = true;
    }
    traceGateChanged.notify_all();
}

int TraceCapture::received() {
    return traceReceived.load();
}

DebugCapture::DebugCapture() {
    {
        std::lock_guard<std::mutex> hold(debugMutex);
        debugText.clear();
    }
    tasklin::setDebugSink(onText);
}

DebugCapture::~DebugCapture() {
    tasklin::setDebugSink(nullptr);
}

void DebugCapture::onText(const char* text) {
    std::lock_guard<std::mutex> hold(debugMutex);
    debugText += text;
}

std::string DebugCapture::text() {
    std::lock_guard<std::mutex> hold(debugMutex);
    return debugText;
}

FakeClock::FakeClock() {
    // The start values are in place before the library can read them.
    fakeTick = 1000;
    fakeSeconds = 1000000;
    tasklin::setTickSource(readFakeTick);
    tasklin::setSecondsSource(readFakeSeconds);
}

FakeClock::~FakeClock() {
    tasklin::setTickSource(nullptr);
    tasklin::setSecondsSource(nullptr);
}

void FakeClock::setTick(uint32_t tick) {
    fakeTick = tick;
}
void FakeClock::advance(uint32_t ms) {
    // Wraps past 32 bits: 0xFFFFFFF0 advanced by 32 gives 16.
    fakeTick += ms;
}
void FakeClock::setSeconds(int64_t seconds) {
    fakeSeconds = seconds;
}

}  // namespace tasklin_test
