// The serving side of out-of-process automation: the class objects a program offers and the
// channel over which its creating client calls the one object it asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"

namespace platform::com {

/// The switch with which a client starts the program that LocalServer32 names.
inline constexpr std::string_view kAutomationSwitch = "-Automation";

/// Whether an argument is "-Automation", "/Automation", "-Embedding" or "/Embedding" (any case).
bool isAutomationSwitch(std::string_view arg);

inline constexpr uint32_t REGCLS_SINGLEUSE = 0;
inline constexpr uint32_t REGCLS_MULTIPLEUSE = 1;

/// Offers `factory` (an IClassFactory) for `clsid` to clients of this process; `*cookie`
/// names the registration. E_INVALIDARG for a class already offered.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, uint32_t context, uint32_t flags,
                              uint32_t* cookie);
/// Withdraws an offer; E_INVALIDARG for an unknown cookie.
HRESULT CoRevokeClassObject(uint32_t cookie);

/// The channel to the client that started this program. The client first asks for an object
/// of a class offered with CoRegisterClassObject, then calls it (names to ids, get, put,
/// call), and finally releases it or goes away; then the server's work is done and the
/// program should end. Every call runs on the thread that serves (run) or through the poster
/// (start), so a GUI program runs them on its GUI thread.
class LocalServer {
public:
    /// Runs `task` on the GUI thread, in the order posted (for wx: wxTheApp->CallAfter).
    using Poster = std::function<void(std::function<void()> task)>;

    /// The channel that the creating client handed to this process; null (with `*err` set
    /// when not null) when the program was not started by a client.
    static std::unique_ptr<LocalServer> fromEnvironment(std::string* err = nullptr);
    /// Serves over the socket `fd`, which it takes over.
    explicit LocalServer(int fd);
    /// Closes the channel (releasing the object) and stops the reader.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// Console servers: serves on the calling thread until the object is released or the
    /// client is gone. 0 when an object was served, 1 when the client asked for a class
    /// that is not offered or the channel failed before.
    int run();
    /// GUI servers: a reader thread hands every call to `post`; `finished` runs on the GUI
    /// thread once the object is released or the client is gone (when that happens inside a
    /// call, for instance while a modal dialog runs, it waits until that call is over). Call
    /// once, and destroy the server on the GUI thread while `post` still works.
    void start(Poster post, std::function<void()> finished);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::com
