// A test automation program: serves one object over the channel from its creating client, on
// the main thread either directly (console) or through a posted queue (as a GUI program).
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "test_ids.h"

using namespace comtest;

namespace {

// Runs a separate program that serves one Automation object to the client that started it. main
// handles the registration switches first and exits. Otherwise it needs the automation switch,
// takes its channel from the environment and registers a class factory before serving calls. In
// console mode server->run() does the serving, while in GUI mode the server posts its work to a
// MainLoop that the main thread runs. Several members of Automation report on process and thread,
// so a client can check where its call was carried out.
std::thread::id gMainThread;

// Clients reach this object through dispatch alone, so the table below is its whole interface.
class Automation final : public DispatchObject<Automation> {
public:
    static std::span<const DispatchMember<Automation>> dispatchMembers() {
        static const DispatchMember<Automation> kMembers[] = {
            {"Text", kText,
             [](Automation& a, DispatchCall& c) {
                 c.result(std::string_view(a.text_));
                 return S_OK;
             },
             [](Automation& a, DispatchCall& c) { return c.args(&a.text_); }},
            {"Number", kNumber,
             [](Automation& a, DispatchCall& c) {
                 c.result(a.number_);
                 return S_OK;
             },
             [](Automation& a, DispatchCall& c) { return c.args(&a.number_); }},
            {"Pid", kPid,
             [](Automation&, DispatchCall& c) {
                 // A value different from the client's own process id proves that the call crossed
                 // into another process.
                 c.result(static_cast<int32_t>(getpid()));
                 return S_OK;
             }},
            {"OnMainThread", kOnMainThread,
             [](Automation&, DispatchCall& c) {
                 // In GUI mode this is true only if the call was handed over to the main loop and
                 // not run on the thread that reads the channel.
                 c.result(std::this_thread::get_id() == gMainThread);
                 return S_OK;
             }},
            {"Sum", kSum, nullptr, nullptr,
             [](Automation&, DispatchCall& c) {
                 int32_t a = 0;
                 int16_t b = 0;
                 bool negate = false;
                 HRESULT hr = c.args(&a, &b, &negate);
                 // Takes three argument types in one call: 5, 3 and true give -8, and with false
                 // they give 8.
                 c.result(negate ? -(a + b) : a + b);
                 return hr;
             }},
            {"Double", kDouble, nullptr, nullptr,
             [](Automation&, DispatchCall& c) {
                 int32_t* p = nullptr;
                 HRESULT hr = c.args(&p);
                 // p is still null when the arguments could not be read, so it may be followed
                 // only after success.
                 if (SUCCEEDED(hr)) {
                     *p *= 2;
                 }
                 return hr;
             }},
            {"Block", kBlock, nullptr, nullptr,
             [](Automation&, DispatchCall&) {
                 // Gives no answer for two minutes, so that a client has a call that hangs. In GUI
                 // mode the tasks queued behind it wait as well.
                 std::this_thread::sleep_for(std::chrono::seconds(120));
                 return S_OK;
             }},
            {"Refuse", kRefuse, nullptr, nullptr,
             [](Automation&, DispatchCall& c) {
                 // Reports the failure as a dispatch exception, which carries a text next to the
                 // code.
                 return c.exception(E_ACCESSDENIED, "no data here");
             }},
            {"Self", kSelf,
             [](Automation& a, DispatchCall& c) {
                 // The cast makes the result an object reference, which lets a client receive an
                 // object from a call and not just plain values.
                 c.result(static_cast<IDispatch*>(&a));
                 return S_OK;
             }},
        };
        return kMembers;
    }

private:
    std::string text_;
    int32_t number_ = 0;
};

// The registration that Abaxen-like programs write for themselves.
std::vector<RegKey> script() {
    // The class id is put into the script as finished text, which leaves MODULE as the one
    // variable to supply.
    std::string clsid = guidToString(kAutomationClsid);
    std::vector<RegKey> keys;
    keys.push_back(
        RegKey(kAutomationProgId).value("Test Automation").key(RegKey("CLSID").value(clsid)));
    // CLSID is shared with other classes and must stay on removal, while this program's own key
    // below it is replaced as a whole.
    keys.push_back(std::move(RegKey("CLSID").noRemove().key(
        std::move(RegKey(clsid)
                      .forceRemove()
                      .value("Test Automation")
                      .key(RegKey("LocalServer32").value("%MODULE%"))))));
    return keys;
}

// A main loop for the GUI mode: tasks posted from any thread run here in order.
class MainLoop {
public:
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }
    void quit() { quit_ = true; }
    void run() {
        while (!quit_) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // The condition is tested before waiting as well, so a task posted earlier isn't
                // missed, and a wakeup without a task goes back to waiting.
                ready_.wait(lock, [&] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs after the lock is gone. A task can therefore post another one without deadlock,
            // and other threads can post while it runs.
            task();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Must be set before calls are served, since OnMainThread compares against it.
    gMainThread = std::this_thread::get_id();
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // A registration switch ends the program at once, whatever other arguments there are. The
        // exit code is 0 on success and 2 on failure.
        if (a == "-Regserver" || a == "-Unregserver") {
            auto keys = script();
            // Registering writes this program's own path. Removal has no use for a path but still
            // defines MODULE, because a script with an unknown variable is refused.
            HRESULT hr = a == "-Regserver" ? registerScript(keys, {{"MODULE", programPath()}})
                                           : unregisterScript(keys, {{"MODULE", ""}});
            return SUCCEEDED(hr) ? 0 : 2;
        }
        automation = automation || isAutomationSwitch(a);
    }
    if (!automation) {
        std::fprintf(stderr,
                     "com_test_local: start with -Automation, -Regserver or -Unregserver\n");
        return 2;
    }
    std::string err;
    // Fails when the program wasn't given a channel, for instance when started by hand with the
    // switch. The reason is printed and the exit code is 3.
    std::unique_ptr<LocalServer> server = LocalServer::fromEnvironment(&err);
    if (!server) {
        std::fprintf(stderr, "com_test_local: %s\n", err.c_str());
        return 3;
    }
    ComPtr<ClassFactory> factory = ClassFactory::make(&Automation::create);
    uint32_t cookie = 0;
    // The factory has to be registered before the server starts, or the client's request for the
    // class would find nothing. The cookie is needed to revoke it at the end.
    CoRegisterClassObject(kAutomationClsid, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                          &cookie);
    int rc = 0;
    const char* mode = std::getenv("COM_TEST_MODE");
    // getenv returns null for an unset variable, so that is tested before strcmp. Any mode but
    // "gui" means console.
    if (mode && std::strcmp(mode, "gui") == 0) {
        MainLoop loop;
        // Both callbacks hold the loop by reference, so it must outlive the server's use of them.
        server->start([&loop](std::function<void()> task) { loop.post(std::move(task)); },
                      [&loop] { loop.quit(); });
        loop.run();
        server.reset();  // stops the reader before the loop it posts to goes
    } else {
        rc = server->run();
    }
    // Ends the server before its class object is revoked. After GUI mode the pointer is already
    // empty and this does nothing.
    server.reset();
    CoRevokeClassObject(cookie);
    return rc;
}
