// The serving side of the channel driven from a GUI-like thread: calls run where the poster
// runs them, in order, and the end of the channel waits for a call that is still running.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <platform/com.h>

#include "frame.h"

using namespace platform::com;
using namespace platform::com::detail;

namespace {

constexpr CLSID kClsid = {
    0x7B2E3D01, 0x2A1C, 0x4D9F, {0x8B, 0x22, 0x4F, 0x63, 0x81, 0x12, 0xD3, 0x01}};

// A GUI thread: runs posted tasks in order until told to stop.
class GuiThread {
public:
    GuiThread() : thread_([this] { loop(); }) {}
    ~GuiThread() {
        post(nullptr);
        thread_.join();
    }
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }
    std::thread::id id() const { return thread_.get_id(); }

private:
    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            if (!task) {
                return;
            }
            task();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::thread thread_;
};

std::atomic<int> gAlive{0};
std::thread::id gGuiId;
std::promise<void>* gRelease = nullptr;  // what Wait blocks on
std::promise<void>* gEntered = nullptr;  // set when Wait starts

class Probe final : public DispatchObject<Probe> {
public:
    Probe() { ++gAlive; }
    ~Probe() override { --gAlive; }
    static std::span<const DispatchMember<Probe>> dispatchMembers() {
        static const DispatchMember<Probe> kMembers[] = {
            {"OnGui", 1,
             [](Probe& p, DispatchCall& c) {
                 c.result(std::this_thread::get_id() == gGuiId);
                 c.result(int32_t{++p.calls_});
                 return std::this_thread::get_id() == gGuiId ? S_OK : E_FAIL;
             }},
            {"Wait", 2, nullptr, nullptr,
             [](Probe&, DispatchCall&) {
                 gEntered->set_value();
                 gRelease->get_future().wait();
                 return S_OK;
             }},
        };
        return kMembers;
    }

private:
    int32_t calls_ = 0;
};

class Channel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv_), 0);
        factory_ = ClassFactory::make(&Probe::create);
        ASSERT_EQ(CoRegisterClassObject(kClsid, factory_.get(), CLSCTX_LOCAL_SERVER,
                                        REGCLS_SINGLEUSE, &cookie_),
                  S_OK);
        gui_ = std::make_unique<GuiThread>();
        gGuiId = gui_->id();
        server_ = std::make_unique<LocalServer>(sv_[1]);
        server_->start([this](std::function<void()> t) { gui_->post(std::move(t)); },
                       [this] { finished_.set_value(); });
    }
    void TearDown() override {
        // The server goes on the GUI thread, as a GUI program ends it.
        std::promise<void> gone;
        gui_->post([&] {
            server_.reset();
            gone.set_value();
        });
        gone.get_future().wait();
        gui_.reset();
        if (sv_[0] >= 0) {
            close(sv_[0]);
        }
        CoRevokeClassObject(cookie_);
    }
    Message ask(const Message& m) {
        EXPECT_EQ(sendFrame(sv_[0], encode(m)), IoStatus::Ok);
        std::vector<uint8_t> body;
        Message reply;
        EXPECT_EQ(receiveFrame(sv_[0], &body, nullptr, 0), IoStatus::Ok);
        EXPECT_TRUE(decode(body, &reply));
        return reply;
    }
    Message createMessage() {
        Message m;
        m.op = Op::Create;
        m.clsid = kClsid;
        return m;
    }
    static Message invokeMessage(DISPID id, uint16_t flags) {
        Message m;
        m.op = Op::Invoke;
        m.id = id;
        m.flags = flags;
        return m;
    }

    int sv_[2] = {-1, -1};
    ComPtr<ClassFactory> factory_;
    uint32_t cookie_ = 0;
    std::unique_ptr<GuiThread> gui_;
    std::unique_ptr<LocalServer> server_;
    std::promise<void> finished_;
};

TEST_F(Channel, CallsRunOnTheGuiThreadInOrder) {
    EXPECT_EQ(ask(createMessage()).hr, S_OK);
    EXPECT_EQ(gAlive.load(), 1);
    EXPECT_EQ(ask(createMessage()).hr, E_UNEXPECTED);  // one object a channel
    // Several requests sent at once are answered in order.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(sendFrame(sv_[0], encode(invokeMessage(1, DISPATCH_PROPERTYGET))), IoStatus::Ok);
    }
    for (int i = 1; i <= 5; ++i) {
        std::vector<uint8_t> body;
        Message reply;
        ASSERT_EQ(receiveFrame(sv_[0], &body, nullptr, 0), IoStatus::Ok);
        ASSERT_TRUE(decode(body, &reply));
        EXPECT_EQ(reply.hr, S_OK);
        EXPECT_EQ(reply.result.number, i);
    }
    Message release;
    release.op = Op::Release;
    ASSERT_EQ(sendFrame(sv_[0], encode(release)), IoStatus::Ok);
    finished_.get_future().wait();
    EXPECT_EQ(gAlive.load(), 0);
}

TEST_F(Channel, AClosedChannelWaitsForTheRunningCall) {
    std::promise<void> entered, release;
    gEntered = &entered;
    gRelease = &release;
    EXPECT_EQ(ask(createMessage()).hr, S_OK);
    ASSERT_EQ(sendFrame(sv_[0], encode(invokeMessage(2, DISPATCH_METHOD))), IoStatus::Ok);
    entered.get_future().wait();
    // The client goes away while the call runs (a modal dialog, say).
    close(sv_[0]);
    sv_[0] = -1;
    std::future<void> done = finished_.get_future();
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(gAlive.load(), 1);
    release.set_value();
    done.wait();
    EXPECT_EQ(gAlive.load(), 0);
}

TEST_F(Channel, GarbageEndsTheChannel) {
    EXPECT_EQ(ask(createMessage()).hr, S_OK);
    ASSERT_EQ(sendFrame(sv_[0], {0x55, 1, 2}), IoStatus::Ok);
    std::vector<uint8_t> body;
    Message reply;
    ASSERT_EQ(receiveFrame(sv_[0], &body, nullptr, 0), IoStatus::Ok);
    ASSERT_TRUE(decode(body, &reply));
    EXPECT_EQ(reply.hr, RPC_E_INVALID_DATAPACKET);
    finished_.get_future().wait();
    EXPECT_EQ(gAlive.load(), 0);
}

TEST_F(Channel, RequestsBeforeCreateAreRefused) {
    EXPECT_EQ(ask(invokeMessage(1, DISPATCH_PROPERTYGET)).hr, E_UNEXPECTED);
    Message names;
    names.op = Op::Names;
    names.names = {u"OnGui"};
    EXPECT_EQ(ask(names).hr, E_UNEXPECTED);
    Message other = createMessage();
    other.clsid.Data1 ^= 1;
    EXPECT_EQ(ask(other).hr, CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(ask(createMessage()).hr, S_OK);
    Message ids = ask(names);
    EXPECT_EQ(ids.hr, S_OK);
    EXPECT_EQ(ids.ids, std::vector<DISPID>{1});
}

TEST(ClassObjects, OfferAndWithdraw) {
    ComPtr<ClassFactory> f = ClassFactory::make(&Probe::create);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(CoRegisterClassObject(kClsid, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &a),
              S_OK);
    EXPECT_EQ(CoRegisterClassObject(kClsid, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &b),
              E_INVALIDARG);
    EXPECT_EQ(CoRevokeClassObject(a), S_OK);
    EXPECT_EQ(CoRevokeClassObject(a), E_INVALIDARG);
    EXPECT_TRUE(isAutomationSwitch("-Automation"));
    EXPECT_TRUE(isAutomationSwitch("/embedding"));
    EXPECT_FALSE(isAutomationSwitch("Automation"));
    EXPECT_FALSE(isAutomationSwitch("-Automations"));
}

}  // namespace
