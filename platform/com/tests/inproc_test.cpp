// In-process servers: registration through the library's exports, activation by ProgID and
// CLSID, reference counts and unloading, dual interfaces, events, and the comreg tool.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>

#include "com_fixture.h"
#include "test_ids.h"

using namespace comtest;

namespace {

// Exercises a COM server library inside the test process, from registration to unloading, and the
// command-line tools that work on it. The fixture looks up the library's exports before each test;
// tests that activate a class by name or CLSID first call registerLibrary(), because activation
// finds the library through the registry keys it writes. The object tests then reach the same
// object through its own interface and through IDispatch, while the tool tests start separate
// processes and judge them by exit status and output. The library's lock and object counts outlive
// a single test, so each test has to release what it creates.
struct Exports {
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

Exports loadExports() {
    // RTLD_NODELETE keeps the library mapped for the life of the process, so the function pointers
    // stay valid even after CoFreeUnusedLibraries() lets go of it. If the load fails, the pointers
    // stay null and SetUp() reports it.
    void* h = dlopen(COM_TEST_INPROC, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    Exports e;
    if (h) {
        e.registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(h, "DllRegisterServer"));
        e.unregisterServer =
            reinterpret_cast<DllUnregisterServerFn>(dlsym(h, "DllUnregisterServer"));
        e.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(h, "DllCanUnloadNow"));
    }
    return e;
}

std::string modulePath() {
    char buf[4096];
    // Registration is expected to store the resolved path, so links and relative parts are removed
    // before comparing. A failure gives an empty string.
    return realpath(COM_TEST_INPROC, buf) ? buf : "";
}

class Inproc : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        exports = loadExports();
        // A fatal failure in SetUp() makes the framework skip the test body, so no test calls
        // through a null pointer.
        ASSERT_TRUE(exports.registerServer && exports.unregisterServer && exports.canUnloadNow);
    }
    void registerLibrary() { ASSERT_EQ(exports.registerServer(), S_OK); }
    Exports exports;
};

TEST_F(Inproc, RegistrationWritesTheStandardKeysAndRemovesThem) {
    // Comparing two snapshots leaves out whatever the registry held before registration.
    auto before = snapshotClasses();
    registerLibrary();
    const std::string thing = "CLSID\\" + guidToString(kThingClsid);
    const std::string counter = "CLSID\\" + guidToString(kCounterClsid);
    const std::string lib = guidToString(kLibid);
    const std::string path = modulePath();
    // An entry without a bar is a key; one with a bar is a value written as key|name=data, and an
    // empty name means the default value. The sets must be equal, so an extra key fails the test
    // as well as a missing one. The Counter class has no version-independent ProgID, hence no
    // CurVer and no VersionIndependentProgID entries for it.
    const std::set<std::string> kExpected = {
        "ComTest.Thing.1",
        "ComTest.Thing.1|=Test Thing Class",
        "ComTest.Thing.1\\CLSID",
        "ComTest.Thing.1\\CLSID|=" + guidToString(kThingClsid),
        "ComTest.Thing",
        "ComTest.Thing|=Test Thing Class",
        "ComTest.Thing\\CLSID",
        "ComTest.Thing\\CLSID|=" + guidToString(kThingClsid),
        "ComTest.Thing\\CurVer",
        "ComTest.Thing\\CurVer|=ComTest.Thing.1",
        "ComTest.Counter.1",
        "ComTest.Counter.1|=Test Counter Class",
        "ComTest.Counter.1\\CLSID",
        "ComTest.Counter.1\\CLSID|=" + guidToString(kCounterClsid),
        "CLSID",
        thing,
        thing + "|=Test Thing Class",
        thing + "\\ProgID",
        thing + "\\ProgID|=ComTest.Thing.1",
        thing + "\\VersionIndependentProgID",
        thing + "\\VersionIndependentProgID|=ComTest.Thing",
        thing + "\\Programmable",
        thing + "\\InprocServer32",
        thing + "\\InprocServer32|=" + path,
        thing + "\\InprocServer32|ThreadingModel=Apartment",
        thing + "\\TypeLib",
        thing + "\\TypeLib|=" + lib,
        counter,
        counter + "|=Test Counter Class",
        counter + "\\ProgID",
        counter + "\\ProgID|=ComTest.Counter.1",
        counter + "\\Programmable",
        counter + "\\InprocServer32",
        counter + "\\InprocServer32|=" + path,
        counter + "\\InprocServer32|ThreadingModel=Both",
        counter + "\\TypeLib",
        counter + "\\TypeLib|=" + lib,
        "TypeLib",
        "TypeLib\\" + lib,
        "TypeLib\\" + lib + "\\1.0",
        "TypeLib\\" + lib + "\\1.0|=ComTest 1.0 Type Library",
        "TypeLib\\" + lib + "\\1.0\\0",
        "TypeLib\\" + lib + "\\1.0\\0\\linux",
        "TypeLib\\" + lib + "\\1.0\\0\\linux|=" + path,
        "TypeLib\\" + lib + "\\1.0\\FLAGS",
        "TypeLib\\" + lib + "\\1.0\\FLAGS|=0",
        "Interface",
        "Interface\\" + guidToString(ITestThing::kIid),
        "Interface\\" + guidToString(ITestThing::kIid) + "|=ITestThing",
        "Interface\\" + guidToString(ITestThing::kIid) + "\\TypeLib",
        "Interface\\" + guidToString(ITestThing::kIid) + "\\TypeLib|=" + lib,
    };
    EXPECT_EQ(added(before, snapshotClasses()), kExpected);
    ASSERT_EQ(exports.unregisterServer(), S_OK);
    // The never-removed parents stay; everything else is gone.
    EXPECT_EQ(added(before, snapshotClasses()),
              (std::set<std::string>{"CLSID", "TypeLib", "Interface"}));
}

TEST_F(Inproc, ActivationByProgIdAndClsid) {
    registerLibrary();
    const std::string clsidText = guidToString(kThingClsid);
    for (const std::string& name :
         {std::string(kThingProgId), std::string(kThingViProgId), clsidText}) {
        SCOPED_TRACE(name);
        CLSID clsid;
        // One function takes both forms: a ProgID is looked up in the registry, a text in braces
        // is parsed as a CLSID.
        ASSERT_EQ(CLSIDFromString(name, &clsid), S_OK);
        EXPECT_EQ(clsid, kThingClsid);
        ComPtr<ITestThing> thing;
        ASSERT_EQ(createInstance(name, CLSCTX_INPROC_SERVER, ITestThing::kIid, thing.putVoid()),
                  S_OK);
        Bstr v;
        EXPECT_EQ(thing->get_Version(v.put()), S_OK);
        EXPECT_EQ(v.latin1(), "1.0");
    }
    // The second class of the same library.
    ComPtr<IDispatch> counter;
    ASSERT_EQ(createInstance(kCounterProgId, CLSCTX_ALL, IID_IDispatch, counter.putVoid()), S_OK);
    Variant v;
    ASSERT_EQ(getProperty(counter.get(), DISPID_VALUE, &v), S_OK);
    // The second read must give 2, which shows that the object keeps its state between calls and
    // that both calls reach the same instance.
    ASSERT_EQ(getProperty(counter.get(), DISPID_VALUE, &v), S_OK);
    EXPECT_EQ(v.text(), "2");
}

TEST_F(Inproc, ActivationErrors) {
    ComPtr<IUnknown> u;
    // Nothing registered yet.
    EXPECT_EQ(createInstance(kThingProgId, CLSCTX_ALL, IID_IUnknown, u.putVoid()),
              CO_E_CLASSSTRING);
    EXPECT_EQ(CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(createInstance("{not a clsid}", CLSCTX_ALL, IID_IUnknown, u.putVoid()),
              CO_E_CLASSSTRING);
    // The backslash separates registry keys, so a ProgID containing one must not be used as a path
    // to a subkey.
    EXPECT_EQ(createInstance("Bad\\ProgID", CLSCTX_ALL, IID_IUnknown, u.putVoid()),
              CO_E_CLASSSTRING);

    registerLibrary();
    // Here the class is found and its library loads; only the requested interface is missing from
    // the object.
    EXPECT_EQ(createInstance(kThingProgId, CLSCTX_ALL, IClassFactory::kIid, u.putVoid()),
              E_NOINTERFACE);
    // The library registers InprocServer32 and no LocalServer32, so a request limited to local
    // servers finds nothing.
    EXPECT_EQ(createInstance(kThingProgId, CLSCTX_LOCAL_SERVER, IID_IUnknown, u.putVoid()),
              REGDB_E_CLASSNOTREG);
    ComPtr<IUnknown> outer;
    ASSERT_EQ(createInstance(kCounterProgId, CLSCTX_ALL, IID_IUnknown, outer.putVoid()), S_OK);
    // COM lets an aggregating caller ask for IUnknown only, so that is the interface requested
    // here; the refusal is then due to the outer object alone.
    EXPECT_EQ(CoCreateInstance(kThingClsid, outer.get(), CLSCTX_ALL, IID_IUnknown, u.putVoid()),
              CLASS_E_NOAGGREGATION);

    // A registered path is used only when it is absolute, and must load.
    reg::Key k;
    const std::string server = "CLSID\\" + guidToString(kThingClsid) + "\\InprocServer32";
    // The loop below overwrites the default value of this key, which holds the library's path.
    ASSERT_EQ(reg::Key::root(reg::Hive::ClassesRoot).open(server, reg::kAllAccess, k),
              reg::kSuccess);
    struct Case {
        const char* path;
        HRESULT hr;
    };
    // A file that cannot be used as named gives CO_E_DLLNOTFOUND, including the bare file name,
    // which must not be searched for. A library that does load but lacks the entry points gives
    // CO_E_ERRORINDLL.
    const Case kCases[] = {
        {"libcom_test_inproc.so", CO_E_DLLNOTFOUND},
        {"", CO_E_DLLNOTFOUND},
        {"/nonexistent/lib.so", CO_E_DLLNOTFOUND},
        {"/lib/x86_64-linux-gnu/libm.so.6", CO_E_ERRORINDLL},  // a library without the exports
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(k.setText("", c.path), reg::kSuccess);
        // The class was already activated from its proper path above, so these results also
        // require the path to be read from the registry on each activation.
        EXPECT_EQ(CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IID_IUnknown, u.putVoid()),
                  c.hr);
    }
}

TEST_F(Inproc, ReferenceCountsDecideUnloading) {
    registerLibrary();
    CoFreeUnusedLibraries();
    // The starting point for the checks below: an object or lock left over from an earlier test
    // would show up here.
    ASSERT_EQ(exports.canUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kThingClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.putVoid()),
              S_OK);
    EXPECT_EQ(exports.canUnloadNow(), S_OK);  // holding a factory is no lock
    ASSERT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(exports.canUnloadNow(), S_FALSE);
    ComPtr<ITestThing> thing;
    ASSERT_EQ(factory->CreateInstance(nullptr, ITestThing::kIid, thing.putVoid()), S_OK);
    // The lock is dropped while the object exists, so from here on the object alone keeps the
    // library in use.
    ASSERT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(exports.canUnloadNow(), S_FALSE);  // the object still lives
    ComPtr<IDispatch> second;
    ASSERT_EQ(thing.as(&second), S_OK);
    // Both pointers refer to one object. Giving up the first must not free it, since the reference
    // taken through as() is still held.
    thing.reset();
    EXPECT_EQ(exports.canUnloadNow(), S_FALSE);
    CoFreeUnusedLibraries();  // the library is kept while it says no
    second.reset();
    EXPECT_EQ(exports.canUnloadNow(), S_OK);
    // The factory's code lives in the library, so it is released before the call that may unload
    // that library.
    factory.reset();
    CoFreeUnusedLibraries();
    // Forgotten libraries load again.
    ASSERT_EQ(createInstance(kThingProgId, CLSCTX_ALL, ITestThing::kIid, thing.putVoid()), S_OK);
}

TEST_F(Inproc, DualInterfaceEarlyAndLateBound) {
    registerLibrary();
    ComPtr<ITestThing> thing;
    ASSERT_EQ(createInstance(kThingProgId, CLSCTX_ALL, ITestThing::kIid, thing.putVoid()), S_OK);
    // Text given as a string_view is Latin-1, where the byte FC is the u-umlaut. It becomes a BSTR
    // on the way in, and text() turns it back into the same single byte.
    Bstr name(std::string_view("M\xFCller"));
    ASSERT_EQ(thing->put_Name(name.get()), S_OK);
    ASSERT_EQ(thing->put_Count(41), S_OK);

    // Borrowed from thing without a reference of its own, so it is valid only as long as thing
    // holds the object.
    IDispatch* d = thing.get();
    DISPID id;
    // Asked for in lower case although the member is Name: the lookup ignores case.
    ASSERT_EQ(getDispId(d, "name", &id), S_OK);
    Variant v;
    ASSERT_EQ(getProperty(d, id, &v), S_OK);
    EXPECT_EQ(v.text(), "M\xFCller");
    ASSERT_EQ(getProperty(d, kCount, &v), S_OK);
    EXPECT_EQ(v.get().lVal, 41);

    ASSERT_EQ(putProperty(d, kSmall, Variant(int16_t{-3})), S_OK);
    int16_t small = 0;
    ASSERT_EQ(thing->get_Small(&small), S_OK);
    EXPECT_EQ(small, -3);
    ASSERT_EQ(putProperty(d, kFlag, Variant(true)), S_OK);
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(thing->get_Flag(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);

    // The arguments differ in width, 32 and 16 bits, and the method must bring them to a common
    // type: 40 + 2 gives 42 as a 32-bit integer.
    std::array<Variant, 2> add = {Variant(int32_t{40}), Variant(int16_t{2})};
    ASSERT_EQ(callMethod(d, kAdd, add, &v), S_OK);
    EXPECT_EQ(v.get().lVal, 42);
    int32_t n = 21;
    // The variant holds the address of n, not its value, so n must outlive the call; the method
    // doubles it in place and 21 becomes 42.
    std::array<Variant, 1> ref = {Variant::byRef(&n)};
    ASSERT_EQ(callMethod(d, kTwice, ref, nullptr), S_OK);
    EXPECT_EQ(n, 42);

    // An object as an argument, called back through its own dispatch.
    ComPtr<IDispatch> other;
    ASSERT_EQ(createInstance(kThingProgId, CLSCTX_ALL, IID_IDispatch, other.putVoid()), S_OK);
    ASSERT_EQ(putProperty(other.get(), kName, Variant("Other")), S_OK);
    std::array<Variant, 1> obj = {Variant(other.get())};
    ASSERT_EQ(callMethod(d, kDescribe, obj, &v), S_OK);
    EXPECT_EQ(v.text(), "Other seen by M\xFCller");

    // Two different refusals: Version cannot be written at all, while Count can, but the text
    // "many" does not convert to a number.
    EXPECT_EQ(putProperty(d, kVersion, Variant("2.0")), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(putProperty(d, kCount, Variant("many")), DISP_E_TYPEMISMATCH);
}

// A host's sink: records the events it gets.
class Sink final : public DispatchObject<Sink> {
public:
    static std::span<const DispatchMember<Sink>> dispatchMembers() {
        // Static because the returned span only points at the table, which therefore has to
        // outlive the call.
        static const DispatchMember<Sink> kMembers[] = {
            {"Changed", kChangedEvent, nullptr, nullptr,
             [](Sink& s, DispatchCall& c) {
                 std::string text;
                 int32_t count = 0;
                 HRESULT hr = c.args(&text, &count);
                 // The event is recorded whatever hr says, so one with unsuitable arguments still
                 // appears in the list and upsets the comparison in the test.
                 s.seen.push_back(text + "/" + std::to_string(count));
                 return hr;
             }},
        };
        return kMembers;
    }
    std::vector<std::string> seen;
};

TEST_F(Inproc, EventsReachTheSinks) {
    registerLibrary();
    ComPtr<ITestThing> thing;
    ASSERT_EQ(createInstance(kThingProgId, CLSCTX_ALL, ITestThing::kIid, thing.putVoid()), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(thing.as(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    // The container knows its connection points by the event interface; the general IDispatch is
    // not accepted in its place, although the sinks are called through it.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, point.put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kEventsIid, point.put()), S_OK);
    IID iid;
    ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEventsIid);

    ComPtr<Sink> a = Sink::make(), b = Sink::make();
    uint32_t ca = 0, cb = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(a.get()), &ca), S_OK);
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(b.get()), &cb), S_OK);
    EXPECT_NE(ca, cb);
    // Setting the count raises no event of its own. It supplies the number each later event
    // carries, the 3 in "one/3".
    ASSERT_EQ(thing->put_Count(3), S_OK);
    ASSERT_EQ(thing->Fire(Bstr(std::string_view("one")).get()), S_OK);
    // Dropped between the two events, so the first sink must see only "one" while the second sees
    // both. The cookie is used up: giving it back again is an error.
    ASSERT_EQ(point->Unadvise(ca), S_OK);
    EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(thing->Fire(Bstr(std::string_view("two")).get()), S_OK);
    EXPECT_EQ(a->seen, (std::vector<std::string>{"one/3"}));
    EXPECT_EQ(b->seen, (std::vector<std::string>{"one/3", "two/3"}));

    // A sink that is no dispatch object cannot connect.
    ComPtr<ClassFactory> notASink = ClassFactory::make(nullptr);
    // Starts as 7 so that the check below can tell that a failed Advise() sets it to zero.
    uint32_t cookie = 7;
    EXPECT_EQ(point->Advise(static_cast<IClassFactory*>(notASink.get()), &cookie),
              CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
}

TEST_F(Inproc, ComregRegistersAndUnregisters) {
    auto before = snapshotClasses();
    EXPECT_EQ(runTool({COM_TOOL_COMREG, COM_TEST_INPROC}).status, 0);
    CLSID clsid;
    // The tool ran in another process, so this lookup succeeds only if its registration reached
    // the registry shared with this one.
    EXPECT_EQ(CLSIDFromProgID(kThingProgId, &clsid), S_OK);
    EXPECT_EQ(runTool({COM_TOOL_COMREG, "-u", COM_TEST_INPROC}).status, 0);
    EXPECT_EQ(CLSIDFromProgID(kThingProgId, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(added(before, snapshotClasses()),
              (std::set<std::string>{"CLSID", "TypeLib", "Interface"}));
    // Status 1 stands for a library that cannot be loaded or lacks the exports, status 2 for a
    // wrong command line.
    EXPECT_EQ(runTool({COM_TOOL_COMREG, "/nonexistent/lib.so"}).status, 1);
    EXPECT_EQ(runTool({COM_TOOL_COMREG, "/lib/x86_64-linux-gnu/libm.so.6"}).status, 1);
    EXPECT_EQ(runTool({COM_TOOL_COMREG}).status, 2);
    EXPECT_EQ(runTool({COM_TOOL_COMREG, "-x", COM_TEST_INPROC}).status, 2);
}

TEST_F(Inproc, ComcallDrivesAnInProcessObject) {
    registerLibrary();
    // All commands work on one object in turn. A plain 40 gets its type from its text, i2:2 names
    // it, and -- ends the arguments of call, so that the next get is read as a command. The put
    // prints nothing, which leaves three lines of output.
    ToolResult r = runTool({COM_TOOL_COMCALL, kThingProgId, "put", "Name", "caf\xC3\xA9", "get",
                            "Name", "call", "Add", "40", "i2:2", "--", "get", "Version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "caf\xC3\xA9\n42\n1.0\n");
    r = runTool({COM_TOOL_COMCALL, kThingProgId, "get", "Nope"});
    EXPECT_EQ(r.status, 1);
    // A value that does not fit its stated type counts as a failed command with status 1; the
    // unknown command below is a usage error with status 2.
    r = runTool({COM_TOOL_COMCALL, kThingProgId, "put", "Count", "i4:many"});
    EXPECT_EQ(r.status, 1);
    r = runTool({COM_TOOL_COMCALL, "No.Such.Class", "get", "Name"});
    EXPECT_EQ(r.status, 1);
    r = runTool({COM_TOOL_COMCALL, kThingProgId, "jump"});
    EXPECT_EQ(r.status, 2);
}

TEST_F(Inproc, ComcallNamesWhatACodeMeans) {
    registerLibrary();
    struct Row {
        std::vector<std::string> args;
        const char* said;
    } rows[] = {
        {{COM_TOOL_COMCALL, "No.Such.Class", "get", "Name"},
         "CO_E_CLASSSTRING (class not registered)"},
        {{COM_TOOL_COMCALL, kThingProgId, "get", "Nope"},
         "DISP_E_UNKNOWNNAME (unknown member name)"},
        {{COM_TOOL_COMCALL, kThingProgId, "put", "Version", "2"},
         "DISP_E_MEMBERNOTFOUND (read-only property)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        ToolResult r = runTool(row.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
    }
}

TEST_F(Inproc, ComcallHelpGoesToStandardOutput) {
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        ToolResult r = runTool({COM_TOOL_COMCALL, word});
        EXPECT_EQ(r.status, 0);
        // A search from the end limited to position 0 matches only at the start, so nothing may be
        // printed ahead of the usage text.
        EXPECT_EQ(r.out.rfind("usage: comcall", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    ToolResult r = runTool({COM_TOOL_COMCALL});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: comcall"), std::string::npos);
}

TEST_F(Inproc, ToolsShowTheRegistrysRefusal) {
    registerLibrary();
    // A hive that is a FIFO is refused at once, and the tools say why.
    const std::string hive = root_ + "/registry/HKLM.reg";
    // Registering first makes sure the hive file exists; this form of rename throws if it does
    // not.
    std::filesystem::rename(hive, root_ + "/kept.reg");
    // Opening a FIFO for reading normally waits for a writer, so a tool that did not check the
    // file's type could hang here instead of failing.
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {COM_TOOL_COMREG, COM_TEST_INPROC}, {COM_TOOL_COMCALL, kThingProgId, "get", "Name"}}) {
        SCOPED_TRACE(args[0]);
        ToolResult r = runTool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(hive), std::string::npos) << r.err;
    }
}

TEST_F(Inproc, ComregSaysWhichWayItFailed) {
    registerLibrary();
    const std::string hive = root_ + "/registry/HKLM.reg";
    std::filesystem::rename(hive, root_ + "/kept.reg");
    ASSERT_EQ(::mkfifo(hive.c_str(), 0600), 0);
    struct Row {
        std::vector<std::string> args;
        const char* said;
        const char* notSaid;
    } rows[] = {
        {{COM_TOOL_COMREG, COM_TEST_INPROC}, "could not be registered", "unregistered"},
        {{COM_TOOL_COMREG, "-u", COM_TEST_INPROC}, "could not be unregistered", " registered"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.said);
        ToolResult r = runTool(row.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(row.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(row.notSaid), std::string::npos) << r.err;
    }
}

}  // namespace
