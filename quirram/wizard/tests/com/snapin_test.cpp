// The snap-in library as the host meets it: registered by the tool, created by ProgID, called
// through its interface and by dispatch id.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "create_ctrl.h"
#include "platform/com.h"
#include "platform/registry.h"
#include "quirram/model/core/running_report.h"
#include "quirram/wizard/quirram_ctrl.h"
#include "test_support.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
using quirram::IQuirramCtrl;

// Exercises the built snap-in library through the registry keys it writes, its interface and its
// dispatch ids. The suite runs the registration tool once; each test then enters COM before it
// creates the control and leaves it afterwards. The registry keys are state that the tests share,
// so the test that removes them registers the library again before it ends. Objects are held in
// smart pointers local to a test body, which releases them before TearDown leaves COM.
struct SnapIn : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_EQ(testsupport::run({COM_TOOL_COMREG, QUIRRAM_LIBRARY}), 0);
    }
    void SetUp() override { ASSERT_TRUE(com::SUCCEEDED(com::CoInitialize(nullptr))); }
    void TearDown() override { com::CoUninitialize(); }

    com::ComPtr<IQuirramCtrl> Create() { return snapintest::CreateQuirramCtrl(); }
    // An empty name asks for the key's own value. Neither status is checked here: the text starts
    // empty, and the caller's comparison is what reports a key that could not be read.
    std::string ReadText(const std::string& path, const std::string& name) {
        reg::Key key;
        std::string text;
        reg::Key::root(reg::Hive::ClassesRoot).open(path, reg::kRead, key);
        key.readText(name, &text);
        return text;
    }
};

TEST_F(SnapIn, RegistrationWritesTheClassKeysAndTheSnapInKey) {
    std::string clsid = com::guidToString(quirram::kQuirramCtrlClsid);
    EXPECT_EQ(ReadText("Quenvar.Quirram.1", ""), "QuirramCtrl Class");
    EXPECT_EQ(ReadText("Quenvar.Quirram.1\\CLSID", ""), clsid);
    EXPECT_EQ(ReadText("Quenvar.Quirram\\CurVer", ""), "Quenvar.Quirram.1");
    EXPECT_EQ(ReadText("CLSID\\" + clsid, ""), "QuirramCtrl Class");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\ProgID", ""), "Quenvar.Quirram.1");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\VersionIndependentProgID", ""), "Quenvar.Quirram");
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    char resolved[4096];
    // The server path is registered as an absolute one with its links resolved, so the build's
    // path goes through realpath before the two are compared.
    ASSERT_NE(realpath(QUIRRAM_LIBRARY, resolved), nullptr);
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\InprocServer32", ""), resolved);
    EXPECT_EQ(ReadText("CLSID\\" + clsid + "\\TypeLib", ""),
              com::guidToString(quirram::kQuirramLibId));
    reg::Key programmable;
    // Opening is the whole check, since this key matters by being there and no value is read from
    // it.
    EXPECT_EQ(reg::Key::root(reg::Hive::ClassesRoot)
                  .open("CLSID\\" + clsid + "\\Programmable", reg::kRead, programmable),
              reg::kSuccess);

    // This key lies in the machine's hive, apart from the class keys, and names the server by its
    // versioned ProgID.
    reg::Key snapIn;
    ASSERT_EQ(reg::Key::root(reg::Hive::LocalMachine).open(quirram::kSnapInKey, reg::kRead, snapIn),
              reg::kSuccess);
    std::string server;
    EXPECT_EQ(snapIn.readText("Server", &server), reg::kSuccess);
    EXPECT_EQ(server, "Quenvar.Quirram.1");
}

TEST_F(SnapIn, PropertiesThroughTheInterface) {
    auto ctrl = Create();
    ASSERT_TRUE(ctrl);
    com::Bstr name, maker, languages;
    EXPECT_EQ(ctrl->get_Name(name.put()), com::S_OK);
    EXPECT_EQ(name.latin1(), "Report Generator");
    EXPECT_EQ(ctrl->get_Manufacturer(maker.put()), com::S_OK);
    EXPECT_EQ(maker.latin1(), "Quenvar Corporation");
    EXPECT_EQ(ctrl->get_Languages(languages.put()), com::S_OK);
    EXPECT_EQ(languages.latin1(), "");
    // Characters beyond the code page become '?'.
    com::Bstr set(std::u16string_view(u"deu;\u20AC"));
    EXPECT_EQ(ctrl->put_Languages(set.get()), com::S_OK);
    com::Bstr back;
    EXPECT_EQ(ctrl->get_Languages(back.put()), com::S_OK);
    EXPECT_EQ(back.latin1(), "deu;?");
    // A null out pointer is answered with an error code and not written through.
    EXPECT_EQ(ctrl->get_Name(nullptr), com::E_POINTER);
}

TEST_F(SnapIn, PropertiesByDispatchId) {
    auto ctrl = Create();
    ASSERT_TRUE(ctrl);
    struct Case {
        const char* name;
        com::DISPID id;
    };
    // Late-bound callers may keep these numbers, so renumbering a member breaks them. The second
    // name is in lower case here although the interface method is get_Name; the lookup has to
    // accept that spelling.
    for (const Case& c :
         {Case{"Languages", 1}, Case{"name", 2}, Case{"Manufacturer", 3}, Case{"Report", 4}}) {
        com::DISPID id = 0;
        EXPECT_EQ(com::getDispId(ctrl.get(), c.name, &id), com::S_OK);
        EXPECT_EQ(id, c.id) << c.name;
    }
    EXPECT_EQ(com::putProperty(ctrl.get(), 1, com::Variant(std::string_view("fra"))), com::S_OK);
    com::Variant value;
    EXPECT_EQ(com::getProperty(ctrl.get(), 1, &value), com::S_OK);
    EXPECT_EQ(value.text(), "fra");
}

TEST_F(SnapIn, ReportAlwaysSucceedsAndNeverWritesTheResult) {
    testsupport::TempDir dir;
    auto ctrl = Create();
    ASSERT_TRUE(ctrl);
    // 7 and 12345 are marks: finding both unchanged after the call shows that Report wrote to
    // neither pointer.
    int32_t pointerTarget = 7;
    int32_t result = 12345;
    // The folder is never made, yet the call below must still answer S_OK.
    com::Bstr folder(std::string_view(dir.path() + "/missing"));
    com::Bstr set(std::string_view("nothing/here"));
    com::Bstr item(std::string_view("nviA SNVT_x"));
    EXPECT_EQ(ctrl->Report(1, folder.get(), set.get(), item.get(), &pointerTarget, &result),
              com::S_OK);
    EXPECT_EQ(result, 12345);
    EXPECT_EQ(pointerTarget, 7);
    // By dispatch id as well.
    std::vector<com::Variant> args;
    // The arguments stand in the order of the interface's parameters. The sixth, the result, has
    // no place in the list; callMethod gets a null for it.
    args.emplace_back(int32_t{9});
    args.emplace_back(std::string_view("/nowhere"));
    args.emplace_back(std::string_view(""));
    args.emplace_back(std::string_view(""));
    args.push_back(com::Variant::byRef(&pointerTarget));
    EXPECT_EQ(com::callMethod(ctrl.get(), 4, args, nullptr), com::S_OK);
    // Five arguments were accepted and four are too, so the trailing pointer may be left out. With
    // three the call is refused for its count.
    args.pop_back();
    EXPECT_EQ(com::callMethod(ctrl.get(), 4, args, nullptr), com::S_OK);
    args.pop_back();
    EXPECT_EQ(com::callMethod(ctrl.get(), 4, args, nullptr), com::DISP_E_BADPARAMCOUNT);
}

TEST_F(SnapIn, TheLibraryStaysWhileAnObjectLives) {
    auto ctrl = Create();
    ASSERT_TRUE(ctrl);
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so a handle here
    // proves that creating the object loaded it. The handle also keeps the code mapped while
    // canUnload is called after the object is gone.
    void* library = dlopen(QUIRRAM_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto canUnload = reinterpret_cast<com::DllCanUnloadNowFn>(dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), com::S_FALSE);
    // Dropping the last reference must turn the answer from S_FALSE to S_OK.
    ctrl = nullptr;
    EXPECT_EQ(canUnload(), com::S_OK);
    dlclose(library);
}

TEST_F(SnapIn, UnregisteringRemovesTheKeys) {
    ASSERT_EQ(testsupport::run({COM_TOOL_COMREG, "-u", QUIRRAM_LIBRARY}), 0);
    reg::Key key;
    EXPECT_NE(reg::Key::root(reg::Hive::LocalMachine).open(quirram::kSnapInKey, reg::kRead, key),
              reg::kSuccess);
    EXPECT_NE(reg::Key::root(reg::Hive::ClassesRoot).open("Quenvar.Quirram.1", reg::kRead, key),
              reg::kSuccess);
    // Unregistering again: the snap-in key is missing, its message goes to standard error, and
    // the class registration still succeeds.
    EXPECT_EQ(testsupport::run({COM_TOOL_COMREG, "-u", QUIRRAM_LIBRARY}), 0);
    // The suite's set-up runs just once, so the keys are put back here for tests that run after
    // this one.
    ASSERT_EQ(testsupport::run({COM_TOOL_COMREG, QUIRRAM_LIBRARY}), 0);
}

}  // namespace
