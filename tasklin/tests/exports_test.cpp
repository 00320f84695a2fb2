// Tests of the shared library's face: every export under its exact name and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "tasklin/tasklin.h"

namespace {

// The plain C names, compared as a whole set with the exported text symbols whose demangled name
// has no "::". Adding or dropping an export fails the symbol table test until this list follows.
// Each name is also looked up with dlsym, which finds it only if it is exported unmangled.
const std::set<std::string> kFunctions = {
    // tasks
    "taskSpawn",
    "taskDelete",
    "taskDelay",
    "taskIdSelf",
    "tickGet",
    "sysClkRateGet",
    "oskInitTls",
    "oskGetThreadHandle",
    // semaphores
    "semBCreatez",
    "semBCreateX",
    "semMCreatez",
    "semMCreateX",
    "semTake",
    "semGive",
    "semFlush",
    "semDelete",
    "semShow",
    "addSem",
    "remSem",
    "lockSem",
    "unlockSem",
    "semCleanLock",
    // tracing
    "oskInit",
    "oskPrintf",
    "oskReportEvent",
    "oskReportUrgent",
    "oskTraceType",
    "oskTracingType",
    "oskSetTraceTypes",
    "oskGetTraceTypes",
    "oskSetReportEventLevel",
    "oskGetReportEventLevel",
    "oskTimeStampEvents",
    "oskSetUseTimeStamps",
    "oskGetUseTimeStamps",
    "oskSetReportCallback",
    "oskClearEventRing",
    "oskReportGo",
    "oskReportSynchronous",
    "oskMemoryFailure",
    "oskMemoryCheck",
    "oskDummyPrintf",
    // message queues
    "msgQCreate",
    "msgQDelete",
    "msgQSend",
    "msgQReceive",
    "msgQNumMsgs",
    // watchdog timers
    "wdCreate",
    "wdStart",
    "wdCancel",
    "wdDelete",
    // datagram sockets
    "osqSocket",
    "osqCloseSocket",
    "osqBind",
    "osqSendTo",
    "osqRecvFrom",
    "osqSelectRead",
    "osqGetHostName",
    "osqGetSockaddr",
    "osqFreeSockaddr",
    "osqAddrName",
    "osqAddrValue",
    "osqSetPort",
    "osqAddrGetPort",
    "osqAddrGetAddr",
    "osqInetAddr",
    "osqValidateIPAddress",
    "osqSetTosBits",
};

// These are matched as text against what nm -C prints, so parameter types and spacing must follow
// the demangler: "unsigned char", never a typedef's name. A constructor or destructor can appear
// as several symbols that demangle to one name; the set merges them.
const std::set<std::string> kMembers = {
    "QvkSem::QvkSem(unsigned char, int)",
    "QvkSem::QvkSem(QvkSem const&)",
    "QvkSem::~QvkSem()",
    "QvkSem::operator=(QvkSem const&)",
    "QvkSem::Construct(unsigned char, int)",
    "QvkSem::take(int)",
    "QvkSem::give()",
    "QvkSem::isLocked()",
    "QvkLock::QvkLock(int)",
    "QvkLock::QvkLock(QvkLock const&)",
    "QvkLock::~QvkLock()",
    "QvkLock::operator=(QvkLock const&)",
    "QvkLock::lock(int)",
    "QvkLock::unlock()",
    "QvkSignal::QvkSignal(int)",
    "QvkSignal::QvkSignal(QvkSignal const&)",
    "QvkSignal::~QvkSignal()",
    "QvkSignal::operator=(QvkSignal const&)",
    "QvkSignal::wait(int)",
    "QvkSignal::signal()",
};

struct Library {
    // RTLD_NOW makes an unresolved symbol fail the load here rather than at a later call, and
    // RTLD_LOCAL keeps the copy's names out of other lookups. RTLD_NODELETE leaves the code mapped
    // after the destructor's dlclose.
    Library() : handle(dlopen(TASKLIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~Library() {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    void* handle;
};

}  // namespace

TEST(Exports, EveryFunctionResolvesByItsExactName) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const auto& name : kFunctions) {
        EXPECT_NE(dlsym(lib.handle, name.c_str()), nullptr) << name;
    }
    // dlsym on a handle also searches the libraries it depends on, so these names must not be
    // reachable through those either.
    for (const char* hidden : {"taskLock", "taskSuspend", "strTokenize", "dirOpen", "osqListen",
                               "osqAccept", "osqGetHostNameByAddr"}) {
        EXPECT_EQ(dlsym(lib.handle, hidden), nullptr) << hidden;
    }
}

TEST(Exports, LoadedLibraryWorksOnItsOwn) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    // Neither compiler nor loader checks these casts, so each must repeat the function's real
    // signature. Calls through the pointers reach the loaded copy, whatever the test program
    // itself is linked with.
    auto rate = reinterpret_cast<int32_t (*)()>(dlsym(lib.handle, "sysClkRateGet"));
    auto create = reinterpret_cast<SEM_ID (*)(int32_t)>(dlsym(lib.handle, "semMCreatez"));
    auto take = reinterpret_cast<STATUS (*)(SEM_ID, int32_t)>(dlsym(lib.handle, "semTake"));
    auto give = reinterpret_cast<STATUS (*)(SEM_ID)>(dlsym(lib.handle, "semGive"));
    auto remove = reinterpret_cast<STATUS (*)(SEM_ID)>(dlsym(lib.handle, "semDelete"));
    ASSERT_TRUE(rate && create && take && give && remove);
    EXPECT_EQ(rate(), 1000);
    SEM_ID m = create(9);
    ASSERT_NE(m, nullptr);
    // The second take comes from the thread that already holds the mutex, so without recursion it
    // would wait for ever. Two takes are then matched by two gives.
    EXPECT_EQ(take(m, WAIT_FOREVER), 0);
    EXPECT_EQ(take(m, WAIT_FOREVER), 0);
    EXPECT_EQ(give(m), 0);
    EXPECT_EQ(give(m), 0);
    EXPECT_EQ(remove(m), 0);
}

TEST(Exports, UnloadLeavesTheLibraryMappedUnderItsOwnTasks) {
    // A client that loads the library, makes it start its timer task and unloads it again
    // must not leave that task running in unmapped code. Run apart, so the second copy of the
    // library and its signal handlers stay out of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process whose exit code is the verdict: 0 still mapped after
    // dlclose, 1 unmapped, 2 not loadable, 3 a function missing or failing. The load leaves out
    // RTLD_NODELETE, which would pin the library by itself and prove nothing. RTLD_NOLOAD answers
    // a handle only if the library is still resident.
    EXPECT_EXIT(
        {
            void* handle = dlopen(TASKLIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                // _Exit runs no exit handlers or static destructors, so nothing can replace the
                // code given here.
                std::_Exit(2);
            }
            auto create = reinterpret_cast<WD_ID (*)()>(dlsym(handle, "wdCreate"));
            auto remove = reinterpret_cast<STATUS (*)(WD_ID)>(dlsym(handle, "wdDelete"));
            if (create == nullptr || remove == nullptr || remove(create()) != 0) {
                std::_Exit(3);
            }
            dlclose(handle);
            void* again = dlopen(TASKLIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            std::_Exit(again != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Exports, SymbolTableHoldsExactlyTheInterface) {
    // popen succeeds even where nm is missing, because the shell itself starts. With stderr thrown
    // away, that case shows up as empty output and is handled after the loop.
    FILE* nm = popen("nm -D --defined-only -C '" TASKLIN_LIBRARY_PATH "' 2>/dev/null", "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> functions, members, other;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, nm) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        // "<address> <type> <name>"
        std::istringstream in(line);
        std::string address, type;
        in >> address >> type;
        std::string name;
        // The rest of the line is read whole because demangled names contain spaces: ">>" would
        // cut "QvkSem::take(int)" nowhere, but "QvkSem::QvkSem(unsigned char, int)" after
        // "unsigned".
        std::getline(in >> std::ws, name);
        // T is a global function. Weak symbols (W, V, w), such as instantiated templates and
        // inline functions, and absolute ones (A) are passed over, since they depend on the
        // compiler and linker.
        if (type == "T") {
            (name.find("::") != std::string::npos ? members : functions).insert(name);
        } else if (type != "W" && type != "V" && type != "w" && type != "A") {
            other.insert(type + " " + name);  // exported data
        }
    }
    const int status = pclose(nm);
    if (functions.empty() && members.empty()) {
        GTEST_SKIP() << "nm is not available (status " << status << ")";
    }
    // Equality of the sets catches both a missing export and an extra one.
    EXPECT_EQ(functions, kFunctions);
    EXPECT_EQ(members, kMembers);
    // Only symbols of the run-time tools may be there besides.
    for (const auto& o : other) {
        // An entry is the type letter and the name: "B __bss_start" passes by its double
        // underscore, while an exported variable with an ordinary name fails.
        EXPECT_TRUE(o.find("__") != std::string::npos || o.find("_init") != std::string::npos ||
                    o.find("_fini") != std::string::npos)
            << o;
    }
}
