// The serving side of out-of-process automation: offered class objects and the channel loop.
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "frame.h"
#include "local_channel.h"
#include "platform/com/local_server.h"

namespace platform::com {

using namespace detail;

namespace {

// Serves one automation object to a client over a socket. Class factories wait in a mutex-guarded
// table until a Create request looks one up by class id; the object it makes then answers the
// Names and Invoke requests. A LocalServer is built from the inherited channel and driven either
// by run(), which blocks the calling thread, or by start(), whose reader thread hands each frame
// to a poster. Both feed the same shared State, which decodes, executes and replies, and which
// drops the object once the client releases it or the channel ends.
struct Offer {
    CLSID clsid;
    ComPtr<IClassFactory> factory;
};
std::mutex gOffersMutex;
std::map<uint32_t, Offer> gOffers;
uint32_t gNextCookie = 1;

// Returns its own reference, so the factory stays usable after the lock is dropped, even if
// another thread revokes the offer meanwhile.
ComPtr<IClassFactory> offeredFactory(REFCLSID clsid) {
    std::lock_guard lock(gOffersMutex);
    for (auto& [cookie, offer] : gOffers) {
        if (offer.clsid == clsid) {
            return offer.factory;
        }
    }
    return {};
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Accepts either prefix and any letter case: "/automation" and "-Embedding" both match, while
// "--Automation" does not, since only one prefix character is removed.
bool isAutomationSwitch(std::string_view arg) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
        return false;
    }
    arg.remove_prefix(1);
    return equalsNoCase(arg, "Automation") || equalsNoCase(arg, "Embedding");
}

// Offers a factory until its cookie is revoked. The context and flag arguments are ignored.
// Cookies are counted from 1 and *cookie is zeroed first, so a caller that gets a failure past the
// pointer check is left with 0. A second offer for the same class is refused with E_INVALIDARG.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, uint32_t, uint32_t,
                              uint32_t* cookie) {
    if (!factory || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    return guarded([&] {
        ComPtr<IClassFactory> f;
        if (FAILED(factory->QueryInterface(IID_IClassFactory, f.putVoid()))) {
            return E_NOINTERFACE;
        }
        std::lock_guard lock(gOffersMutex);
        for (auto& [c, offer] : gOffers) {
            if (offer.clsid == clsid) {
                return E_INVALIDARG;
            }
        }
        uint32_t c = gNextCookie++;
        gOffers.emplace(c, Offer{clsid, std::move(f)});
        *cookie = c;
        return S_OK;
    });
}

HRESULT CoRevokeClassObject(uint32_t cookie) {
    // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
    // unlocked first, and a factory whose last release runs code that uses this table does not
    // deadlock.
    ComPtr<IClassFactory> gone;  // released outside the lock
    std::lock_guard lock(gOffersMutex);
    auto it = gOffers.find(cookie);
    if (it == gOffers.end()) {
        return E_INVALIDARG;
    }
    gone = std::move(it->second.factory);
    gOffers.erase(it);
    return S_OK;
}

// Everything a connection needs, held by shared_ptr so that tasks still queued in a poster keep it
// alive. It owns the descriptor, which is closed only when the last holder lets go.
struct LocalServer::State {
    explicit State(int f) : fd(f) {}
    ~State() { ::close(fd); }

    // Runs one request; false when no reply is due (release).
    bool handle(const Message& req, Message* reply) {
        reply->op = Op::Reply;
        switch (req.op) {
            case Op::Create:
                reply->hr = create(req.clsid);
                return true;
            case Op::Names:
                names(req, reply);
                return true;
            case Op::Invoke:
                call(req, reply);
                return true;
            case Op::Release:
                // A release can arrive while Invoke is still running, if the object's method pumps
                // the event loop that delivers frames. The object is then kept until the outer
                // call has unwound.
                if (depth > 0) {
                    closePending = true;
                } else {
                    finish();
                }
                return false;
            case Op::Reply:
                break;
        }
        reply->hr = E_UNEXPECTED;
        return true;
    }

    HRESULT create(REFCLSID clsid) {
        if (object) {
            return E_UNEXPECTED;  // one object a process
        }
        ComPtr<IClassFactory> factory = offeredFactory(clsid);
        if (!factory) {
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        HRESULT hr = factory->CreateInstance(nullptr, IID_IDispatch, object.putVoid());
        // Stays true once an object has been made, even after that object is released; run()
        // derives its exit code from it.
        served = served || SUCCEEDED(hr);
        return hr;
    }

    void names(const Message& req, Message* reply) {
        if (!object) {
            reply->hr = E_UNEXPECTED;
            return;
        }
        // GetIDsOfNames takes non-const string pointers, so it works on a copy. The pointers refer
        // into texts, which must not change until the call returns.
        std::vector<std::u16string> texts = req.names;
        std::vector<LPOLESTR> ptrs;
        for (auto& t : texts) {
            ptrs.push_back(t.data());
        }
        reply->ids.assign(texts.size(), DISPID_UNKNOWN);
        reply->hr = texts.empty() ? S_OK
                                  : object->GetIDsOfNames(IID_NULL, ptrs.data(),
                                                          static_cast<uint32_t>(ptrs.size()), 0,
                                                          reply->ids.data());
    }

    void call(const Message& req, Message* reply) {
        if (!object) {
            reply->hr = E_UNEXPECTED;
            return;
        }
        size_t n = req.args.size();
        std::vector<VARIANT> args(n);
        // Sized up front and never grown, because by-reference arguments point straight into its
        // elements.
        std::vector<int32_t> refs(n);
        HRESULT hr = S_OK;
        for (size_t i = 0; i < n && SUCCEEDED(hr); ++i) {
            // The wire carries arguments first to last, while DISPPARAMS wants them last to first.
            // With n = 3, wire argument 0 lands in args[2] and wire argument 2 in args[0].
            VARIANT& v = args[n - 1 - i];
            if (req.args[i].vt == (VT_BYREF | VT_I4)) {
                refs[i] = req.args[i].number;
                v.vt = VT_BYREF | VT_I4;
                v.plVal = &refs[i];
            } else {
                hr = fromWire(req.args[i], &v);
            }
        }
        if (SUCCEEDED(hr)) {
            DISPID putId = DISPID_PROPERTYPUT;
            DISPPARAMS params;
            params.rgvarg = args.empty() ? nullptr : args.data();
            params.cArgs = static_cast<uint32_t>(n);
            // A property put must name its new value with DISPID_PROPERTYPUT. That value is the
            // last wire argument, so it sits at args[0], where named arguments are expected.
            if (req.flags & DISPATCH_PROPERTYPUT) {
                params.rgdispidNamedArgs = &putId;
                params.cNamedArgs = 1;
            }
            VARIANT result;
            uint32_t argErr = UINT32_MAX;
            ComPtr<IDispatch> keep = object;  // the call may end the object's channel
            ++depth;
            EXCEPINFO excep;
            hr = keep->Invoke(req.id, IID_NULL, 0, req.flags, &params, &result, &excep, &argErr);
            --depth;
            reply->argErr = argErr;
            if (hr == DISP_E_EXCEPTION) {
                reply->scode = excep.scode;
                // The length comes from the string's own count, so embedded nulls survive; a null
                // description has length 0 and gives an empty text.
                reply->description.assign(excep.bstrDescription ? excep.bstrDescription : u"",
                                          SysStringLen(excep.bstrDescription));
            }
            freeExcepInfo(&excep);
            HRESULT wire = toWire(result, &reply->result);
            // A conversion failure replaces only a success, so an error from the object itself
            // reaches the client unchanged.
            if (SUCCEEDED(hr) && FAILED(wire)) {
                hr = wire;  // a result that cannot cross, such as an object
            }
            VariantClear(&result);
            // Only by-reference slots travel back, in wire order and without their positions. For
            // arguments (value, ref, ref) the reply holds two entries, refs[1] and then refs[2],
            // which the client has to match up by order.
            for (size_t i = 0; i < n; ++i) {
                if (req.args[i].vt == (VT_BYREF | VT_I4)) {
                    WireValue w;
                    w.vt = VT_BYREF | VT_I4;
                    w.number = refs[i];
                    reply->args.push_back(w);
                }
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (args[i].vt != (VT_BYREF | VT_I4)) {
                VariantClear(&args[i]);
            }
        }
        reply->hr = hr;
    }

    // The client is gone or released its object: the object goes and the work is done.
    void finish() {
        if (done) {
            return;
        }
        // Set before the object and the callback are touched, so a nested call to finish() returns
        // at once and the callback runs at most once.
        done = true;
        object.reset();
        if (finished) {
            finished();
        }
    }

    // One frame arrived: run it and answer.
    // No exception leaves the posted task: a failure ends the channel.
    void onFrame(const std::vector<uint8_t>& body) noexcept {
        try {
            frame(body);
        } catch (...) {
            onClosed();
        }
    }

    // Ends the work now, or marks it pending when a call is in progress; frame() finishes the job
    // once depth is back to 0.
    void onClosed() noexcept {
        try {
            if (depth > 0) {
                closePending = true;  // a call is still running further up the stack
            } else {
                finish();
            }
        } catch (...) {
        }
    }

    void frame(const std::vector<uint8_t>& body) {
        // Frames already queued when the work ended are dropped here.
        if (done) {
            return;
        }
        Message req, reply;
        if (!decode(body, &req)) {
            reply.op = Op::Reply;
            reply.hr = RPC_E_INVALID_DATAPACKET;
            sendFrame(fd, encode(reply));
            onClosed();  // a peer that sends garbage is not trusted further
            return;
        }
        // Preset because handle() may throw before it assigns a value; a release must stay
        // unanswered even then.
        bool answer = req.op != Op::Release;
        HRESULT failure = guarded([&] {
            answer = handle(req, &reply);
            return S_OK;
        });
        if (FAILED(failure)) {
            // The client waits for an answer, so it gets one, with the failure.
            reply = Message();
            reply.hr = failure;
        }
        if (answer && !done) {
            if (sendFrame(fd, encode(reply)) != IoStatus::Ok) {
                onClosed();
            }
        }
        // Comes after the reply, so a client that is still listening gets the result of its last
        // call before the object goes.
        if (depth == 0 && closePending) {
            finish();
        }
    }

    int fd;
    ComPtr<IDispatch> object;
    bool served = false;
    bool done = false;
    int depth = 0;
    bool closePending = false;
    std::function<void()> finished;
    std::thread reader;
};

// Takes over the channel named in the environment, or returns null and puts a reason in err when
// that is given. On success the descriptor belongs to the server and the variable is removed, so a
// second call fails.
std::unique_ptr<LocalServer> LocalServer::fromEnvironment(std::string* err) {
    auto fail = [&](const char* why) -> std::unique_ptr<LocalServer> {
        if (err) {
            *err = why;
        }
        return nullptr;
    };
    const char* v = std::getenv(kChannelVariable);
    if (!v) {
        return fail("not started by an automation client");
    }
    int fd = -1;
    auto r = std::from_chars(v, v + std::strlen(v), fd);
    // The whole text must be a number: "12" passes, while "12x" stops at the x and is refused.
    // "-1" parses but fails the range test.
    if (r.ec != std::errc() || *r.ptr || fd < 0) {
        return fail("the automation channel is not a descriptor number");
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return fail("the automation channel is not open");
    }
    // Programs this server starts must not hold the channel open.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::unsetenv(kChannelVariable);
    return std::make_unique<LocalServer>(fd);
}

LocalServer::LocalServer(int fd) : state_(std::make_shared<State>(fd)) {}

// Shutting the socket down wakes a reader blocked in a receive; without that the join could wait
// forever. The callback is cleared because queued tasks may outlive this object and still reach
// finish().
LocalServer::~LocalServer() {
    ::shutdown(state_->fd, SHUT_RDWR);
    if (state_->reader.joinable()) {
        state_->reader.join();
    }
    state_->finished = nullptr;
    state_->object.reset();
}

// Handles frames on the calling thread until the work is done or the channel ends. Returns 0 if an
// object was ever created, otherwise 1.
int LocalServer::run() {
    std::vector<uint8_t> body;
    while (!state_->done) {
        IoStatus s = receiveFrame(state_->fd, &body, nullptr, 0);
        if (s != IoStatus::Ok) {
            state_->onClosed();
            break;
        }
        state_->onFrame(body);
    }
    return state_->served ? 0 : 1;
}

// Returns at once. The reader thread only receives; requests run wherever post runs its tasks.
// State has no lock, so those tasks must run one at a time. Call it at most once: assigning over a
// joinable thread terminates the program.
void LocalServer::start(Poster post, std::function<void()> finished) {
    std::shared_ptr<State> state = state_;
    state->finished = std::move(finished);
    state->reader = std::thread([state, post = std::move(post)] {
        try {
            std::vector<uint8_t> body;
            for (;;) {
                IoStatus s = receiveFrame(state->fd, &body, nullptr, 0);
                if (s != IoStatus::Ok) {
                    post([state] { state->onClosed(); });
                    return;
                }
                // The body is captured by copy, since the next receive reuses the buffer before
                // this task may have run.
                post([state, body] { state->onFrame(body); });
            }
        } catch (...) {
            // Out of memory while handing a call over: the client sees the channel end.
            ::shutdown(state->fd, SHUT_RDWR);
        }
    });
}

}  // namespace platform::com
