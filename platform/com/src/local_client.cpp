// The client side of out-of-process automation: one server process per object, reached over
// a socket pair whose other end the process inherits.
#include "local_client.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "frame.h"
#include "local_channel.h"
#include "platform/com/local_server.h"

// Runs an automation object in a process of its own and forwards IDispatch calls to it over a
// socket pair. createLocalObject starts the program, wraps the client's end and the pid in a
// RemoteObject and sends the Create request with a time limit. After that, GetIDsOfNames and
// Invoke each make one roundTrip under the mutex. A broken exchange sets dead_ for good, so later
// calls fail at once. The destructor tells a live server to let go, closes the channel and waits
// for the process to end.
extern char** environ;

namespace platform::com::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long a new server may take to answer its first request.
constexpr auto kCreateTimeout = std::chrono::seconds(30);
// How long a released server may take to end before it is killed.
constexpr auto kExitTimeout = std::chrono::seconds(5);
// How often a waiting client looks whether its server still runs.
constexpr int kSliceMs = 100;

class RemoteObject final : public ComObject<RemoteObject, IDispatch> {
public:
    RemoteObject(int fd, pid_t pid) : fd_(fd), pid_(pid) {}

    ~RemoteObject() override {
        // A dead channel may be out of step, so no Release is sent on it.
        if (!dead_) {
            try {
                Message m;
                m.op = Op::Release;
                sendFrame(fd_, encode(m));
            } catch (...) {
                // closing the channel releases the object all the same
            }
        }
        ::close(fd_);
        // Comes after the close, so that the server can see the end of the stream; it may hold up
        // the last release of this object for about five seconds.
        reap();
    }

    // Sends `request` and waits for its reply; until `deadline` when given.
    HRESULT roundTrip(const Message& request, Message* reply,
                      std::optional<Clock::time_point> deadline = std::nullopt) {
        // Held for the whole exchange: frames carry no call number, so a reply belongs to the one
        // request under way. Other threads wait.
        std::lock_guard lock(mutex_);
        if (dead_) {
            return RPC_E_DISCONNECTED;
        }
        IoStatus s = sendFrame(fd_, encode(request));
        if (s != IoStatus::Ok) {
            return lost(s);
        }
        std::vector<uint8_t> body;
        bool timedOut = false;
        s = receiveFrame(
            fd_, &body,
            [&] {
                // Notices a server that has ended even if another process still holds its end open
                // and no end of stream comes.
                if (exited()) {
                    return false;
                }
                if (deadline && Clock::now() > *deadline) {
                    timedOut = true;
                    return false;
                }
                return true;
            },
            kSliceMs);
        if (s != IoStatus::Ok) {
            // After a timeout a late reply could be taken for the answer to the next request, so
            // the channel is given up.
            return timedOut ? (dead_ = true, RPC_E_TIMEOUT) : lost(s);
        }
        if (!decode(body, reply) || reply->op != Op::Reply) {
            dead_ = true;
            return RPC_E_INVALID_DATAPACKET;
        }
        return S_OK;
    }

    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, uint32_t count, LCID, DISPID* ids) override {
        if (!names || !ids) {
            return E_POINTER;
        }
        return guarded([&] {
            Message m;
            m.op = Op::Names;
            for (uint32_t i = 0; i < count; ++i) {
                m.names.emplace_back(names[i] ? names[i] : u"");
            }
            Message reply;
            HRESULT hr = roundTrip(m, &reply);
            if (FAILED(hr)) {
                return hr;
            }
            for (uint32_t i = 0; i < count; ++i) {
                // Ids missing from a short reply are reported as unknown rather than left unset.
                ids[i] = i < reply.ids.size() ? reply.ids[i] : DISPID_UNKNOWN;
            }
            return reply.hr;
        });
    }

    HRESULT Invoke(DISPID id, REFIID iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, uint32_t* argErr) override {
        if (iid != IID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        DISPPARAMS none;
        if (!params) {
            params = &none;
        }
        if (params->cArgs > 0 && !params->rgvarg) {
            return E_POINTER;
        }
        // Message has no field for named arguments, so only the form that the flags already imply
        // can be sent.
        if (params->cNamedArgs > 0 &&
            !((flags & DISPATCH_PROPERTYPUT) && params->cNamedArgs == 1 &&
              params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)) {
            return DISP_E_NONAMEDARGS;
        }
        return guarded([&] {
            Message m;
            m.op = Op::Invoke;
            m.id = id;
            m.flags = flags;
            m.args.resize(params->cArgs);
            // With three arguments, m.args[0] comes from slot 2, and a failure there reports 2.
            for (uint32_t i = 0; i < params->cArgs; ++i) {
                uint32_t slot = params->cArgs - 1 - i;  // natural order on the wire
                HRESULT hr = toWire(params->rgvarg[slot], &m.args[i]);
                if (FAILED(hr)) {
                    if (argErr) {
                        *argErr = slot;
                    }
                    return hr;
                }
            }
            Message reply;
            HRESULT hr = roundTrip(m, &reply);
            if (FAILED(hr)) {
                return hr;
            }
            // Values that the server changed through by-reference arguments come back.
            size_t next = 0;
            // Goes in the order of sending and counts only by-reference arguments: for (5, &x,
            // &y), reply.args[0] belongs to x and reply.args[1] to y. toWire has already refused a
            // null plVal.
            for (uint32_t i = 0; i < params->cArgs; ++i) {
                VARIANT& v = params->rgvarg[params->cArgs - 1 - i];
                if (v.vt == (VT_BYREF | VT_I4) && next < reply.args.size()) {
                    *v.plVal = reply.args[next++].number;
                }
            }
            // A position outside the argument list is not passed on.
            if (argErr && reply.argErr < params->cArgs) {
                *argErr = reply.argErr;
            }
            if (excep && reply.hr == DISP_E_EXCEPTION) {
                freeExcepInfo(excep);
                excep->scode = reply.scode;
                excep->bstrDescription = SysAllocStringLen(
                    reply.description.data(), static_cast<uint32_t>(reply.description.size()));
            }
            if (result && SUCCEEDED(reply.hr)) {
                hr = fromWire(reply.result, result);
                if (FAILED(hr)) {
                    return hr;
                }
            }
            return reply.hr;
        });
    }

private:
    HRESULT lost(IoStatus s) {
        dead_ = true;
        (void)s;
        // The state of the process picks the code, not the I/O status: an ended server is told
        // apart from a lost channel.
        return exited() ? RPC_E_SERVER_DIED : RPC_E_DISCONNECTED;
    }

    // Whether the server has ended (and is reaped).
    bool exited() {
        // Once reaped, the pid may be given to another process and must not be waited for or
        // killed.
        if (reaped_) {
            return true;
        }
        int status;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, for instance because it was reaped
        // elsewhere.
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            reaped_ = true;
        }
        return reaped_;
    }

    // Polls because waitpid has no time limit. SIGKILL cannot be caught, so the blocking wait
    // after it comes to an end.
    void reap() {
        auto until = Clock::now() + kExitTimeout;
        while (!exited()) {
            if (Clock::now() > until) {
                ::kill(pid_, SIGKILL);
                int status;
                while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
                }
                reaped_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::mutex mutex_;
    int fd_;
    pid_t pid_;
    bool dead_ = false;
    bool reaped_ = false;
};

// The environment of the server: ours, with the channel variable set to the fd.
std::vector<std::string> serverEnvironment() {
    std::vector<std::string> env;
    std::string prefix = std::string(kChannelVariable) + "=";
    for (char** e = environ; e && *e; ++e) {
        // An inherited entry is dropped, so that the server finds only the new one; the prefix
        // includes the equals sign, so longer names stay.
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back(prefix + std::to_string(kChannelFd));
    return env;
}

}  // namespace

HRESULT createLocalObject(const std::string& program, REFCLSID clsid, REFIID iid, void** ppv) {
    *ppv = nullptr;
    // RemoteObject is asked for no other interface, and this is settled before a process is
    // started.
    if (iid != IID_IDispatch && iid != IID_IUnknown) {
        return E_NOINTERFACE;
    }
    // The registered program is run as it stands: no search, no shell.
    if (program.empty() || program.front() != '/' || ::access(program.c_str(), X_OK) != 0) {
        return CO_E_APPNOTFOUND;
    }
    int sv[2];
    // Close-on-exec keeps the client's end out of the server, which would otherwise hold its own
    // peer open and miss the end of the stream.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        return E_OUTOFMEMORY;
    }
    int child = sv[1];
    if (child == kChannelFd) {
        // dup2 onto itself would leave close-on-exec set.
        child = ::fcntl(sv[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
        ::close(sv[1]);
        if (child < 0) {
            ::close(sv[0]);
            return E_OUTOFMEMORY;
        }
    }
    std::vector<std::string> env = serverEnvironment();
    std::vector<char*> envp;
    // Points into env, which must stay unchanged until the spawn.
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    std::string sw(kAutomationSwitch);
    char* argv[] = {path.data(), sw.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Done in the child only; the copy made by dup2 has no close-on-exec flag and so survives the
    // exec.
    posix_spawn_file_actions_adddup2(&actions, child, kChannelFd);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    if (rc != 0) {
        ::close(sv[0]);
        return CO_E_SERVER_EXEC_FAILURE;
    }

    // The object now owns the descriptor and the process, so the failing returns below clean up
    // both.
    ComPtr<RemoteObject> remote = RemoteObject::make(sv[0], pid);
    Message m;
    m.op = Op::Create;
    m.clsid = clsid;
    Message reply;
    HRESULT hr = remote->roundTrip(m, &reply, Clock::now() + kCreateTimeout);
    if (FAILED(hr)) {
        return CO_E_SERVER_EXEC_FAILURE;
    }
    // The server's own refusal is passed on, while a failed exchange counts as a failed start.
    if (FAILED(reply.hr)) {
        return reply.hr;
    }
    return remote->QueryInterface(iid, ppv);
}

}  // namespace platform::com::detail
