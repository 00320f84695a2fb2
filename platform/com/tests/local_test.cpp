// Out-of-process automation: one server process per object, calls of each type over the
// channel, release ending the server, a killed server reported as an error, and comcall.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <array>
#include <thread>

#include "com_fixture.h"
#include "frame.h"
#include "test_ids.h"

using namespace comtest;

namespace {

// Drives a server that runs as a separate program, through the IDispatch that activation returns
// for it. SetUp() lets the program register itself, create() starts it through that registration,
// and pidOf() asks the object for its process, which the tests then compare, probe or kill. Later
// tests point the registration at unsuitable programs, or skip activation and speak the frame
// protocol directly over a socket from startServer(). COM_TEST_MODE selects the kind of server and
// has to be set before the process starts, so it is cleared before and after each test.
class Local : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ::unsetenv("COM_TEST_MODE");
        ASSERT_EQ(runTool({COM_TEST_LOCAL, "-Regserver"}).status, 0);
    }
    void TearDown() override {
        ::unsetenv("COM_TEST_MODE");
        ComTest::TearDown();
    }
    ComPtr<IDispatch> create() {
        ComPtr<IDispatch> d;
        // A non-fatal check, because this function returns a value; on failure the pointer comes
        // back null, so callers test it before use.
        EXPECT_EQ(
            createInstance(kAutomationProgId, CLSCTX_LOCAL_SERVER, IID_IDispatch, d.putVoid()),
            S_OK);
        return d;
    }
    static pid_t pidOf(IDispatch* d) {
        Variant v;
        EXPECT_EQ(getProperty(d, kPid, &v), S_OK);
        return v.get().lVal;
    }
};

TEST_F(Local, RegistrationNamesTheProgram) {
    reg::Key k;
    std::string path;
    ASSERT_EQ(
        reg::Key::root(reg::Hive::ClassesRoot)
            .open("CLSID\\" + guidToString(kAutomationClsid) + "\\LocalServer32", reg::kRead, k),
        reg::kSuccess);
    ASSERT_EQ(k.readText("", &path), reg::kSuccess);
    char buf[4096];
    EXPECT_EQ(path, realpath(COM_TEST_LOCAL, buf));
    ASSERT_EQ(runTool({COM_TEST_LOCAL, "-Unregserver"}).status, 0);
    ComPtr<IDispatch> d;
    // The ProgID went with the registration, so activation already fails at the name and never
    // looks for a program.
    EXPECT_EQ(createInstance(kAutomationProgId, CLSCTX_ALL, IID_IDispatch, d.putVoid()),
              CO_E_CLASSSTRING);
}

TEST_F(Local, RoundTripOfEachType) {
    ComPtr<IDispatch> d = create();
    ASSERT_TRUE(d);
    EXPECT_NE(pidOf(d.get()), getpid());

    DISPID id = 0;
    ASSERT_EQ(getDispId(d.get(), "text", &id), S_OK);
    EXPECT_EQ(id, kText);
    // id still holds the number of Text from the lookup before; the failed one must replace it
    // with DISPID_UNKNOWN.
    EXPECT_EQ(getDispId(d.get(), "Missing", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);

    Variant v;
    ASSERT_EQ(putProperty(d.get(), kText, Variant(Bstr(std::u16string_view(u"z\u20AC\u00E9")))),
              S_OK);
    ASSERT_EQ(getProperty(d.get(), kText, &v), S_OK);
    // The server keeps 8-bit text, so the euro sign does not survive; the e-acute does.
    EXPECT_EQ(v.text(), "z?\xE9");
    ASSERT_EQ(putProperty(d.get(), kNumber, Variant(int32_t{-123456})), S_OK);
    ASSERT_EQ(getProperty(d.get(), kNumber, &v), S_OK);
    EXPECT_EQ(v.vt(), VT_I4);
    EXPECT_EQ(v.get().lVal, -123456);

    // The server converts each argument to its parameter's type: the text "40" becomes a number,
    // the 16-bit 2 is added, and true as the last argument negates the sum, giving -42.
    std::array<Variant, 3> sum = {Variant("40"), Variant(int16_t{2}), Variant(true)};
    ASSERT_EQ(callMethod(d.get(), kSum, sum, &v), S_OK);
    EXPECT_EQ(v.get().lVal, -42);

    int32_t n = 21;
    // The server cannot write to this process's memory. The value of n travels with the call, and
    // the changed value comes back in the reply and is stored through the pointer.
    std::array<Variant, 1> ref = {Variant::byRef(&n)};
    ASSERT_EQ(callMethod(d.get(), kDouble, ref, nullptr), S_OK);
    EXPECT_EQ(n, 42);

    ASSERT_EQ(getProperty(d.get(), kOnMainThread, &v), S_OK);
    EXPECT_EQ(v.get().boolVal, VARIANT_TRUE);
}

TEST_F(Local, ErrorsCrossTheChannel) {
    ComPtr<IDispatch> d = create();
    ASSERT_TRUE(d);
    uint32_t argErr = 99;
    // 70000 does not fit the 16-bit second parameter. The index of the offending argument must
    // come back too: 1, replacing the 99 set above.
    std::vector<Variant> bad = {Variant(int32_t{1}), Variant(int32_t{70000}), Variant(false)};
    EXPECT_EQ(invoke(d.get(), kSum, DISPATCH_METHOD, bad, nullptr, &argErr), DISP_E_OVERFLOW);
    EXPECT_EQ(argErr, 1u);
    EXPECT_EQ(putProperty(d.get(), kPid, Variant(int32_t{1})), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(putProperty(d.get(), kNumber, Variant("lots")), DISP_E_TYPEMISMATCH);
    // Passed by value there is no place for the doubled number to go, so the method insists on a
    // reference.
    std::array<Variant, 1> value = {Variant(int32_t{2})};
    EXPECT_EQ(callMethod(d.get(), kDouble, value, nullptr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(callMethod(d.get(), 77, {}, nullptr), DISP_E_MEMBERNOTFOUND);
    EXCEPINFO info;
    EXPECT_EQ(invoke(d.get(), kRefuse, DISPATCH_METHOD, {}, nullptr, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_ACCESSDENIED);
    EXPECT_EQ(latin1FromBstr(info.bstrDescription), "no data here");
    // The caller owns the strings in the structure and has to free them.
    freeExcepInfo(&info);
    // Objects do not cross, either way.
    Variant v;
    EXPECT_EQ(getProperty(d.get(), kSelf, &v), DISP_E_BADVARTYPE);
    std::array<Variant, 1> obj = {Variant(d.get())};
    // The same method answered DISP_E_TYPEMISMATCH to a plain number above; the different code
    // here shows that the object was refused for its type, not by the method's own argument check.
    EXPECT_EQ(callMethod(d.get(), kDouble, obj, nullptr), DISP_E_BADVARTYPE);
    // The object still serves after all these.
    EXPECT_EQ(getProperty(d.get(), kNumber, &v), S_OK);
    ComPtr<IClassFactory> none;
    EXPECT_EQ(d.as(&none), E_NOINTERFACE);
}

TEST_F(Local, OneProcessPerObjectAndReleaseEndsIt) {
    ComPtr<IDispatch> a = create();
    ComPtr<IDispatch> b = create();
    ASSERT_TRUE(a && b);
    pid_t pa = pidOf(a.get()), pb = pidOf(b.get());
    EXPECT_NE(pa, pb);
    ASSERT_EQ(putProperty(a.get(), kNumber, Variant(int32_t{1})), S_OK);
    ASSERT_EQ(putProperty(b.get(), kNumber, Variant(int32_t{2})), S_OK);
    Variant v;
    ASSERT_EQ(getProperty(a.get(), kNumber, &v), S_OK);
    EXPECT_EQ(v.get().lVal, 1);
    a.reset();
    // Released: the server ended and was reaped.
    EXPECT_EQ(kill(pa, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    ASSERT_EQ(getProperty(b.get(), kNumber, &v), S_OK);
    EXPECT_EQ(v.get().lVal, 2);
}

TEST_F(Local, AKilledServerIsAnError) {
    ComPtr<IDispatch> d = create();
    ASSERT_TRUE(d);
    pid_t pid = pidOf(d.get());
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    Variant v;
    HRESULT hr = getProperty(d.get(), kNumber, &v);
    // The first call may notice the loss while sending or while waiting for the answer, so either
    // code is right. Once noticed, the state is fixed, and the next call must report a
    // disconnected object.
    EXPECT_TRUE(hr == RPC_E_SERVER_DIED || hr == RPC_E_DISCONNECTED) << hresultName(hr);
    EXPECT_EQ(getProperty(d.get(), kNumber, &v), RPC_E_DISCONNECTED);
}

TEST_F(Local, AServerKilledDuringACallEndsTheCall) {
    ComPtr<IDispatch> d = create();
    ASSERT_TRUE(d);
    pid_t pid = pidOf(d.get());
    std::thread killer([pid] {
        // Gives the main thread time to get its call to the server, so that the kill arrives while
        // the call waits for a reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGKILL);
    });
    HRESULT hr = callMethod(d.get(), kBlock, {}, nullptr);  // would block for minutes
    // Joined before anything else, because destroying a thread that is still joinable ends the
    // program.
    killer.join();
    EXPECT_TRUE(FAILED(hr)) << hresultName(hr);
}

TEST_F(Local, CallsRunOnTheMainThreadOfAGuiServer) {
    ::setenv("COM_TEST_MODE", "gui", 1);
    ComPtr<IDispatch> d = create();
    ASSERT_TRUE(d);
    Variant v;
    ASSERT_EQ(getProperty(d.get(), kOnMainThread, &v), S_OK);
    EXPECT_EQ(v.get().boolVal, VARIANT_TRUE);
    int32_t n = 5;
    std::array<Variant, 1> ref = {Variant::byRef(&n)};
    ASSERT_EQ(callMethod(d.get(), kDouble, ref, nullptr), S_OK);
    EXPECT_EQ(n, 10);
    pid_t pid = pidOf(d.get());
    d.reset();
    EXPECT_EQ(kill(pid, 0), -1);
}

TEST_F(Local, ProgramsThatCannotServe) {
    reg::Key k;
    const std::string server = "CLSID\\" + guidToString(kAutomationClsid) + "\\LocalServer32";
    ASSERT_EQ(reg::Key::root(reg::Hive::ClassesRoot).open(server, reg::kAllAccess, k),
              reg::kSuccess);
    struct Case {
        std::string program;
        HRESULT hr;
    };
    // The registered value is taken as one absolute path, so a switch after it makes it the name
    // of a file that does not exist. /bin/true does start, but exits without answering, which is
    // why it gets a different code.
    const Case kCases[] = {
        {"", CO_E_APPNOTFOUND},
        {"com_test_local", CO_E_APPNOTFOUND},  // not searched for
        {"/nonexistent/program", CO_E_APPNOTFOUND},
        {std::string(COM_TEST_LOCAL) + " -Regserver", CO_E_APPNOTFOUND},  // no command line
        {"/bin/true", CO_E_SERVER_EXEC_FAILURE},                          // ends without serving
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        ASSERT_EQ(k.setText("", c.program), reg::kSuccess);
        ComPtr<IDispatch> d;
        EXPECT_EQ(CoCreateInstance(kAutomationClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                   d.putVoid()),
                  c.hr);
        EXPECT_FALSE(d);
    }
    // A server that does not offer the class says so.
    ASSERT_EQ(k.setText("", COM_TEST_LOCAL), reg::kSuccess);
    const CLSID other = {0x6A1D2CFF, 0, 0, {0}};
    // Registers a second CLSID for the same program. The server starts properly but has no such
    // class, and its own refusal must reach the caller instead of a general start failure. The
    // shared CLSID key is marked so that unregistering would leave it.
    std::vector<RegKey> alias = {std::move(RegKey("CLSID").noRemove().key(std::move(
        RegKey(guidToString(other)).key(RegKey("LocalServer32").value(COM_TEST_LOCAL)))))};
    ASSERT_EQ(registerScript(alias, {}), S_OK);
    ComPtr<IDispatch> d;
    EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, d.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
}

// Starts the server by hand on a socket pair, as a client does, and returns the client end.
int startServer(pid_t* pid) {
    int sv[2];
    // With close-on-exec the child does not inherit the client's end. If it did, it would hold the
    // stream open itself and never see the client go away.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copy at descriptor 3 stays open across exec, unlike the originals; the number must match
    // the one in the environment variable below.
    posix_spawn_file_actions_adddup2(&fa, sv[1], 3);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.push_back("MIRABUS_COM_CHANNEL=3");
    // The pointers refer into the strings of env, so they are collected only after the last
    // push_back(), which may move the strings.
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string path = COM_TEST_LOCAL, sw = "-Automation";
    char* argv[] = {path.data(), sw.data(), nullptr};
    int rc = posix_spawn(pid, path.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The child has its own copy. Keeping this one would hide the server's end from a client
    // waiting for a reply.
    close(sv[1]);
    if (rc != 0) {
        close(sv[0]);
        return -1;
    }
    return sv[0];
}

TEST_F(Local, AClientThatGoesAwayEndsTheServer) {
    for (const char* mode : {"console", "gui"}) {
        SCOPED_TRACE(mode);
        ::setenv("COM_TEST_MODE", mode, 1);
        pid_t pid = -1;
        int fd = startServer(&pid);
        ASSERT_GE(fd, 0);
        using namespace platform::com::detail;
        Message create;
        create.op = Op::Create;
        create.clsid = kAutomationClsid;
        ASSERT_EQ(sendFrame(fd, encode(create)), IoStatus::Ok);
        std::vector<uint8_t> body;
        // Waiting for the reply makes sure that the server holds a live object when the connection
        // breaks, not merely a start that was never finished.
        ASSERT_EQ(receiveFrame(fd, &body, nullptr, 0), IoStatus::Ok);
        close(fd);  // no release: the client died
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The server has to leave by itself with status 0; being ended by a signal would not
        // count.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(Local, TheServerRefusesAStartWithoutChannel) {
    // The switch alone is not enough: without a channel in the environment the program ends with
    // 3, and without any switch with 2.
    EXPECT_EQ(runTool({COM_TEST_LOCAL, "-Automation"}).status, 3);
    EXPECT_EQ(runTool({COM_TEST_LOCAL}).status, 2);
}

TEST_F(Local, ComcallDrivesAnAutomationObject) {
    // The str: prefix takes all the rest as text, so "i4:1" is stored as written and not read as a
    // number. The false leaves the sum positive, in contrast to the -42 above.
    ToolResult r = runTool({COM_TOOL_COMCALL,
                            kAutomationProgId,
                            "put",
                            "Number",
                            "7",
                            "get",
                            "Number",
                            "call",
                            "Sum",
                            "40",
                            "2",
                            "false",
                            "--",
                            "put",
                            "Text",
                            "str:i4:1",
                            "get",
                            "Text",
                            "get",
                            "OnMainThread"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "7\n42\ni4:1\nTrue\n");
    r = runTool({COM_TOOL_COMCALL, kAutomationProgId, "put", "Pid", "1"});
    EXPECT_EQ(r.status, 1);
    // This run gets a new server, so Number is 0 again and not the 7 stored before.
    r = runTool(
        {COM_TOOL_COMCALL, kAutomationProgId, "get", "Number", "call", "Refuse", "get", "Number"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0\n");  // stops at the failure
}

}  // namespace
