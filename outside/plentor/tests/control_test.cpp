// The control as its host sees it: dispatch members, events, the call log and the report road
// through a registered snap-in.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include "catalog_tree.h"
#include "platform/com.h"
#include "platform/gui/testing.h"
#include "platform/gui/testing/layout.h"
#include "platform/registry.h"
#include "plentor/plentor.h"
#include "recording_dispatch.h"
#include "snap_in.h"
#include "test_snapin_setup.h"
#include "user_hand.h"

// Drives a live control as its host does: members are called by number through IDispatch, and the
// events that come back are compared as joined strings. The fixture gives each control test its
// own copy of the sample catalog, a frame that holds the control, and a sink joined to its
// connection point. A test usually opens the catalog, clears the recorded calls just before the
// action it is about, then checks the events, the tree's rows and the selected node. Report tests
// also register a snap-in and read the file it leaves behind. The menu tests play real pointer and
// key input. The last test needs no window and checks a plain mapping.
MIRABUS_GUI_TEST_ENVIRONMENT();

namespace plentor {
namespace {

namespace com = platform::com;
namespace fs = std::filesystem;
namespace reg = platform::registry;
using com::Variant;

/// Records the control's events.
class EventSink final : public testing::RecordingDispatch<EventSink> {
public:
    /// The events as "id:arg,arg,...".
    std::vector<std::string> events() const {
        // Built anew from the recorded calls on every request, so a returned list does not change
        // when more events arrive. The order is the order of arrival, which the tests rely on.
        std::vector<std::string> out;
        for (const auto& c : calls) {
            out.push_back(c.joined());
        }
        return out;
    }
};

// Holds what a control test needs from creation to teardown. gtest runs TearDown even when an
// ASSERT in SetUp has cut it short, so TearDown tests the connection point and the frame before it
// uses them.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters in place, so the path has to sit in
        // a writable string and not in a literal.
        std::string t = (fs::temp_directory_path() / "plentor-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
        // The tests rename, cut short and delete catalog files, so they work on a copy and the
        // samples stay as they are for the next test.
        fs::copy(MIRABUS_SAMPLES_DIR "/Types", dir_ + "/Types", fs::copy_options::recursive);
        ASSERT_EQ(com::CoInitialize(nullptr), com::S_OK);
        frame_ = new wxFrame(nullptr, wxID_ANY, "host");
        com::CLSID clsid;
        com::guidFromString(kClassId, &clsid);
        // The number 101 given here is the window id by which the control is looked up in the
        // frame just below; the two have to stay equal.
        ASSERT_EQ(ControlWindow::create(clsid, frame_, 101, wxRect(0, 0, 600, 600), wxBORDER_SIMPLE,
                                        "VarselTamvel", control_.put()),
                  com::S_OK);
        // The dispatch pointer shows only the host's side. The tests also need the window itself,
        // to select rows and read its log, and the cast gives null if the child is of another
        // type.
        window_ = dynamic_cast<ControlWindow*>(frame_->FindWindow(101));
        ASSERT_NE(window_, nullptr);
        com::ComPtr<com::IConnectionPointContainer> cpc;
        ASSERT_EQ(control_->QueryInterface(com::IConnectionPointContainer::kIid, cpc.putVoid()),
                  com::S_OK);
        ASSERT_EQ(cpc->FindConnectionPoint(kEventsIid, point_.put()), com::S_OK);
        sink_ = EventSink::make();
        // The sink is connected only after the control exists, so events raised during creation
        // are not recorded.
        ASSERT_EQ(point_->Advise(sink_.get(), &cookie_), com::S_OK);
    }
    void TearDown() override {
        // The cookie means something only to the connection point that issued it, so the sink is
        // disconnected before that pointer is let go.
        if (point_) {
            point_->Unadvise(cookie_);
        }
        point_.reset();
        control_.reset();
        if (frame_) {
            // wxWidgets puts off the deletion of a top-level window. The events processed next let
            // it happen while COM is still initialized and the catalog's files still exist.
            frame_->Destroy();
        }
        platform::gui::testkit::processPendingEvents();
        com::CoUninitialize();
        fs::remove_all(dir_);
    }

    // True only when the call succeeded and its answer converts to a nonzero integer. A failed
    // HRESULT and an answer of 0 both give false, so a test that must tell them apart uses
    // com::callMethod directly.
    bool call(com::DISPID id, std::vector<Variant> args, Variant* result = nullptr) {
        Variant r;
        com::HRESULT hr = com::callMethod(control_.get(), id, args, &r);
        // Copied before the conversion below, so the caller sees the answer in the type the
        // control gave it.
        if (result) {
            *result = r;
        }
        return com::SUCCEEDED(hr) && com::SUCCEEDED(r.changeType(com::VT_I4)) && r.get().lVal != 0;
    }
    // Member 11 opens an existing catalog folder; member 12, used elsewhere, also makes a catalog
    // where there is none. The answer is returned unasserted because some tests expect the opening
    // to fail.
    bool open() { return call(11, {Variant(std::string_view(dir_ + "/Types"))}); }

    // The temporary folder as it was named, without resolving links. Some events carry the
    // resolved path instead, and those are compared with fs::canonical(dir_).
    std::string dir_;
    wxFrame* frame_ = nullptr;
    com::ComPtr<com::IDispatch> control_;
    // Not owned: the window goes with frame_, and this pointer must not be used once the frame has
    // been destroyed.
    ControlWindow* window_ = nullptr;
    com::ComPtr<com::IConnectionPoint> point_;
    com::ComPtr<EventSink> sink_;
    uint32_t cookie_ = 0;
};

// Selecting a set raises two events: 1 describes the selected row and 4 names the active set by
// its path. In event 1 the fourth value is the item type, here 2 for a set and 14 for a language
// file, and the fifth is the language.
TEST_F(ControlTest, OpensTheCatalogAndReportsTheSelection) {
    ASSERT_TRUE(open());
    sink_->calls.clear();
    ASSERT_TRUE(window_->selectByLabel("hollen"));
    ASSERT_EQ(sink_->events().size(), 2u);
    EXPECT_EQ(sink_->events()[0], "1:hollen,,3,2,,");
    // The set is named by folder and base name without an extension, hence "hollen/hollen". The
    // path is the resolved one, which differs from dir_ when the temporary folder is reached
    // through a link.
    EXPECT_EQ(sink_->events()[1], "4:" + fs::canonical(dir_).string() + "/Types/hollen/hollen,0");

    sink_->calls.clear();
    ASSERT_TRUE(window_->selectByLabel("Resource Strings (deu)"));
    EXPECT_EQ(sink_->events().at(0), "1:stdtypes,,0,14,deu,");
    EXPECT_FALSE(window_->selectByLabel("no such item"));
}

TEST_F(ControlTest, ReopeningKeepsTheSelectionAndReportsIt) {
    ASSERT_TRUE(open());
    const std::string types = fs::canonical(dir_).string() + "/Types";
    // Nothing selected: a reload selects nothing.
    sink_->calls.clear();
    // Member 29 reloads the catalog. Its first event is "4:,0", which clears the active set, and
    // with no row selected nothing follows.
    ASSERT_TRUE(call(29, {}));
    EXPECT_EQ(sink_->events(), std::vector<std::string>{"4:,0"});
    EXPECT_EQ(window_->selectedNode(), nullptr);

    // With a row selected the reload clears the active set first, then reports the row again and
    // last the set it belongs to. A host that follows the events in order ends with the right set
    // active.
    ASSERT_TRUE(window_->selectByLabel("SNVT_amp"));
    sink_->calls.clear();
    ASSERT_TRUE(call(29, {}));
    ASSERT_NE(window_->selectedNode(), nullptr);
    EXPECT_EQ(window_->selectedNode()->label, "SNVT_amp");
    EXPECT_EQ(sink_->events(), (std::vector<std::string>{"4:,0", "1:stdtypes,SNVT_amp,0,5,,",
                                                         "4:" + types + "/standard/stdtypes,0"}));

    // In another catalog the item is gone: the catalog itself is selected.
    sink_->calls.clear();
    // The folder does not exist yet, so member 12 makes an empty catalog there. SNVT_amp cannot be
    // found in it and the selection falls back to the top row, of item type 1. No set belongs to
    // that row, so no second event 4 comes.
    ASSERT_TRUE(call(12, {Variant(std::string_view(dir_ + "/fresh"))}));
    ASSERT_NE(window_->selectedNode(), nullptr);
    EXPECT_EQ(window_->selectedNode()->itemType, 1);
    EXPECT_EQ(sink_->events(), (std::vector<std::string>{"4:,0", "1:" + dir_ + "/fresh,,0,1,,"}));
}

// Event 2 carries the item type of the copied row: 5 for SNVT_amp, 2 for the set hollen. A group
// row, an obsolete type and the catalog itself raise nothing.
TEST_F(ControlTest, TreeCopyOnlyForCopyableItems) {
    ASSERT_TRUE(open());
    const struct {
        const char* label;
        std::vector<std::string> events;
    } cases[] = {
        {"SNVT_amp", {"2:5"}},
        {"hollen", {"2:2"}},
        {"Network Variable Types", {}},
        {"SNVT_old_level", {}},  // obsolete
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(window_->selectByLabel(c.label));
        // Cleared after the selection, which raises events of its own, so that only the copy's
        // event is compared.
        sink_->calls.clear();
        // The command is handed straight to the window, as if chosen from the menu. The control
        // therefore has to refuse uncopyable rows itself and cannot rely on a greyed menu item.
        wxCommandEvent copy(wxEVT_MENU, kCopyCommand);
        window_->ProcessWindowEvent(copy);
        EXPECT_EQ(sink_->events(), c.events);
    }
    // Kept out of the table because this label contains the temporary folder and is known only at
    // run time.
    ASSERT_TRUE(window_->selectByLabel("Catalog " + dir_ + "/Types"));
    sink_->calls.clear();
    wxCommandEvent copy(wxEVT_MENU, kCopyCommand);
    window_->ProcessWindowEvent(copy);
    EXPECT_TRUE(sink_->events().empty());
}

// Answers the search's question with a text, as a user types it.
class TypeText : public wxExpectModalBase<wxTextEntryDialog, TypeText> {
public:
    explicit TypeText(wxString text) : text_(std::move(text)) {}

protected:
    // wxWidgets calls this in place of showing the dialog and takes the returned id as the user's
    // answer. The text has to be set before returning, since the search reads it afterwards.
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        dialog->SetValue(text_);
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "the search's text entry"; }

private:
    wxString text_;
};

// Guards against a search that squeezes text into a narrow character set. If characters outside it
// became "?", a folder "Typ?" would match a typed name ending in such a character, and two
// different characters of that kind would match each other; the last two cases expect no match.
TEST_F(ControlTest, SearchFindsARowByTheTextTypedWhole) {
    // The catalog's row names its folder as the folder is named, in characters Latin-1 may
    // not hold.
    const struct {
        const char* folder;  // UTF-8
        const char* typed;   // UTF-8
        bool found;
    } cases[] = {
        {"Typ\xe2\x82\xac", "Typ\xe2\x82\xac", true},
        {"Typ?", "Typ?", true},
        {"Typ?", "Typ\xce\xa9", false},
        {"Typ\xe2\x82\xac", "Typ\xce\xa9", false},
    };
    // Each round renames the folder from the name the round before gave it, so this variable has
    // to follow along.
    std::string folder = dir_ + "/Types";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " searched as " + c.typed);
        const std::string next = dir_ + "/" + c.folder;
        // The second and third cases use the same folder name. The rename then has the same source
        // and target, which leaves the folder as it is.
        fs::rename(folder, next);
        folder = next;
        ASSERT_TRUE(call(11, {Variant(std::string_view(folder))}));
        bool found = false;
        // The macro is a statement without a value, so the result of the search is carried out
        // through a variable. It also fails the test if the text dialog never comes up.
        wxTEST_DIALOG(found = window_->searchItem(),
                      TypeText(wxString::FromUTF8("Catalog " + dir_ + "/" + c.typed)));
        EXPECT_EQ(found, c.found);
        if (c.found) {
            ASSERT_NE(window_->selectedNode(), nullptr);
            // The whole label is compared, which proves that the row found is the one with the
            // folder's real name.
            EXPECT_EQ(window_->selectedNode()->label, "Catalog " + folder);
        }
    }
}

// What is wrong with the search's layout, read before it is dismissed.
class ReadSearchLayout : public wxExpectModalBase<wxTextEntryDialog, ReadSearchLayout> {
public:
    explicit ReadSearchLayout(std::string* faults) : faults_(faults) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        // A long type name is entered before measuring, so that a field too narrow for it counts
        // as a fault.
        dialog->SetValue("SNVT_lev_percent");
        *faults_ = platform::gui::testkit::joined(platform::gui::testkit::layoutFaults(*dialog));
        return wxID_CANCEL;
    }
    wxString GetDefaultDescription() const override { return "the search's text entry"; }

private:
    // OnInvoked is const, so the finding leaves through this pointer. The string belongs to the
    // test and has to outlive the dialog.
    std::string* faults_;
};

TEST_F(ControlTest, TheSearchShowsTheTypedNameWholeWithTheDesktopsLargerFonts) {
    ASSERT_TRUE(open());
    // Starts with a text that counts as a failure: if the dialog is never measured, this stays in
    // place and the comparison with the empty string fails.
    std::string faults = "not shown";
    // The dialog is cancelled here and searchItem still answers true, so a cancelled search is not
    // the same as a name that was not found, which answers false.
    wxTEST_DIALOG(EXPECT_TRUE(window_->searchItem()), ReadSearchLayout(&faults));
    EXPECT_EQ(faults, "");
    for (const std::string& failure : platform::gui::testkit::runWithLargeFonts()) {
        ADD_FAILURE() << failure;
    }
}

TEST_F(ControlTest, RefusesCatalogsThatDoNotOpen) {
    EXPECT_FALSE(call(11, {Variant(std::string_view(""))}));
    EXPECT_FALSE(call(11, {Variant(std::string_view(dir_ + "/nowhere"))}));
    EXPECT_FALSE(call(12, {Variant(std::string_view(""))}));
    EXPECT_FALSE(call(29, {}));  // nothing open to reload
    // Where member 11 refused a folder that did not exist, member 12 makes it and writes a
    // vesk.cat into it. After that there is something to reload.
    EXPECT_TRUE(call(12, {Variant(std::string_view(dir_ + "/fresh"))}));
    EXPECT_TRUE(fs::exists(dir_ + "/fresh/vesk.cat"));
    EXPECT_TRUE(call(29, {}));
}

/// The label of the tree's first top-level row.
std::string firstRow(wxWindow* control) {
    // Looks only at the control's direct children. The tree's root is not itself counted as a row,
    // so its first child is the top one; a missing tree or an empty one gives an empty string.
    for (wxWindow* child : control->GetChildren()) {
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(child)) {
            wxTreeItemIdValue cookie;
            wxTreeItemId row = tree->GetFirstChild(tree->GetRootItem(), cookie);
            return row.IsOk() ? platform::gui::fromWx(tree->GetItemText(row)) : std::string();
        }
    }
    return {};
}

TEST_F(ControlTest, WithoutACatalogTheTreeSaysWhy) {
    const std::string broken = dir_ + "/broken";
    fs::create_directories(broken);
    fs::create_directories(dir_ + "/empty");
    // The text ends inside a tag, so it cannot be parsed. The expected row for this case stops
    // after the folder and a colon, leaving the parser's own wording open.
    std::ofstream(broken + "/vesk.cat") << "<catalog version=\"1.0\"><folder path=";
    // A FIFO once made the open wait for a writer for ever; a device was read without end.
    const std::string fifo = dir_ + "/fifo";
    fs::create_directories(fifo);
    ASSERT_EQ(::mkfifo((fifo + "/vesk.cat").c_str(), 0600), 0);
    const std::string zero = dir_ + "/zero";
    fs::create_directories(zero);
    // The name is in capitals on purpose: the catalog file is found whatever its case, and the
    // message quotes it as it is written on disk.
    fs::create_symlink("/dev/zero", zero + "/VESK.CAT");
    struct Case {
        com::DISPID id;
        std::string folder;
        std::string shown;
    } cases[] = {
        {11, broken, "No catalog is open (" + broken + ": "},
        {11, dir_ + "/nowhere",
         "No catalog is open (" + dir_ + "/nowhere: The folder does not exist.)"},
        {11, dir_ + "/empty",
         "No catalog is open (" + dir_ + "/empty: The folder holds no catalog (vesk.cat).)"},
        {11, fifo,
         "No catalog is open (" + fifo + ": The catalog file vesk.cat is not a regular file.)"},
        {11, zero,
         "No catalog is open (" + zero + ": The catalog file VESK.CAT is not a regular file.)"},
        {11, "", "No catalog is open (No catalog folder was given.)"},
        {12, "", "No catalog is open (No catalog folder was given.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        sink_->calls.clear();
        EXPECT_FALSE(call(c.id, {Variant(std::string_view(c.folder))}));
        // Only as much of the row as the expected text is long gets compared. Most cases give the
        // full sentence; the one for the broken file gives just its beginning.
        EXPECT_EQ(firstRow(window_).substr(0, c.shown.size()), c.shown);
        // The host that connected after the control was made learns that no set is active.
        EXPECT_EQ(sink_->events(), std::vector<std::string>{"4:,0"});
    }
    ASSERT_TRUE(open());
    EXPECT_EQ(firstRow(window_), "Catalog " + dir_ + "/Types");
    // A catalog that stays open keeps its rows when another one fails.
    EXPECT_FALSE(call(11, {Variant(std::string_view(broken))}));
    EXPECT_EQ(firstRow(window_), "Catalog " + dir_ + "/Types");
}

/// What the CatalogError property answers.
std::string catalogError(com::IDispatch* control) {
    Variant v;
    // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_EQ(com::getProperty(control, 40, &v), com::S_OK);
    return v.text();
}

TEST_F(ControlTest, AReloadOfACatalogThatWentBadClosesItAndSaysWhy) {
    // The rows of a catalog that no longer read stayed, offering sets that might be gone, and
    // nothing said why the reload failed.
    const std::string types = dir_ + "/Types";
    ASSERT_TRUE(open());
    EXPECT_EQ(catalogError(control_.get()), "");
    // The catalog's text is read before the first case spoils it, and each round writes it back
    // from here.
    const std::string text = [&] {
        std::ifstream in(types + "/vesk.cat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string why;
    } cases[] = {
        {"removed", [&] { fs::remove(types + "/vesk.cat"); },
         "The folder holds no catalog (vesk.cat)."},
        {"emptied", [&] { std::ofstream(types + "/vesk.cat", std::ios::trunc); },
         "The catalog file vesk.cat cannot be read: it is empty."},
        {"folder gone", [&] { fs::rename(types, dir_ + "/moved"); }, "The folder does not exist."},
    };
    // Every round starts from an open catalog with a row selected, so that there is a selection to
    // lose. The repair at the end of the round sets this up for the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window_->selectByLabel("hollen"));
        sink_->calls.clear();
        c.spoil();
        EXPECT_FALSE(call(29, {}));
        // The property gives the folder, a colon and the reason. The tree's row puts the same text
        // in brackets after "No catalog is open", so both are checked from one string.
        const std::string why = types + ": " + c.why;
        EXPECT_EQ(firstRow(window_), "No catalog is open (" + why + ")");
        EXPECT_EQ(catalogError(control_.get()), why);
        EXPECT_EQ(window_->selectedNode(), nullptr);
        // The host is told that nothing is selected and no set is active.
        const std::vector<std::string> events = sink_->events();
        // The place of this event is left open, but the event that clears the active set has to be
        // the last one.
        EXPECT_NE(std::find(events.begin(), events.end(), "1:,,0,0,,"), events.end());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "4:,0");
        EXPECT_FALSE(window_->selectByLabel("hollen"));
        // A second reload still fails, and it must not make the control forget the folder: the
        // reload after the repair passes no path and relies on it.
        EXPECT_FALSE(call(29, {}));
        // Put right, the same folder reloads.
        if (fs::exists(dir_ + "/moved")) {
            // The folder has to be back under its name before the catalog is written, since
            // opening a file for writing does not create the folder above it.
            fs::rename(dir_ + "/moved", types);
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the reload reads it.
        std::ofstream(types + "/vesk.cat", std::ios::binary | std::ios::trunc) << text;
        EXPECT_TRUE(call(29, {}));
        EXPECT_EQ(firstRow(window_), "Catalog " + types);
        EXPECT_EQ(catalogError(control_.get()), "");
    }
}

TEST_F(ControlTest, AReloadBringsTheCatalogUpToDateWithItsFolders) {
    // A reload read vesk.cat again as it stood: files added to or removed from the catalog's
    // folders did not show until another program rewrote it.
    const std::string types = dir_ + "/Types";
    // A function and not a string, because the reload rewrites vesk.cat and the test needs the
    // text before and after.
    const auto catalogText = [&] {
        std::ifstream in(types + "/vesk.cat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(open());
    ASSERT_TRUE(window_->selectByLabel("tessaro"));
    // The cases build on each other and must stay in this order: the first removes the set, the
    // second copies it back, the third replaces it by a link. The flags give the answer of the
    // reload and whether the set is still listed afterwards.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool reloaded;
        bool tessaroShown;
    } cases[] = {
        {"a set's files removed", [&] { fs::remove_all(types + "/tessaro"); }, true, false},
        {"a set's files added",
         [&] {
             fs::copy(MIRABUS_SAMPLES_DIR "/Types/tessaro", types + "/tessaro",
                      fs::copy_options::recursive);
         },
         true, true},
        // The catalog is still read as it stands, and the reload says why it is not up to date.
        {"a folder that cannot be listed",
         [&] {
             fs::remove_all(types + "/tessaro");
             // The relative target resolves to the link itself, so following it never ends and the
             // system answers ELOOP, the reason expected in the error text below.
             fs::create_directory_symlink("tessaro", types + "/tessaro");
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the change, because a reload that cannot update the catalog has to leave
        // the file exactly as it was.
        const std::string before = catalogText();
        c.change();
        EXPECT_EQ(call(29, {}), c.reloaded);
        EXPECT_EQ(firstRow(window_), "Catalog " + types);
        EXPECT_TRUE(window_->selectByLabel("hollen"));
        EXPECT_EQ(window_->selectByLabel("tessaro"), c.tessaroShown);
        // The file on disk must agree with the tree. In the last case both still name the set
        // although its folder is gone, since the old catalog was kept.
        EXPECT_EQ(catalogText().find("tessaro.typ") != std::string::npos, c.tessaroShown);
        if (c.reloaded) {
            EXPECT_EQ(catalogError(control_.get()), "");
        } else {
            EXPECT_EQ(catalogText(), before);
            // With the system's reason, not the library's bare "System error.".
            EXPECT_EQ(catalogError(control_.get()),
                      types + ": The catalog cannot be brought up to date with its folders: " +
                          std::strerror(ELOOP) + ".");
        }
    }
}

TEST_F(ControlTest, ACatalogThatDidNotOpenReloadsOncePutRight) {
    // A reload answered FALSE while no catalog was open, even once the catalog read again.
    const std::string types = dir_ + "/Types";
    // Moved out of the catalog's folder and not deleted, so that the very same file can be put
    // back later.
    fs::rename(types + "/vesk.cat", dir_ + "/vesk.cat");
    EXPECT_FALSE(open());
    EXPECT_EQ(catalogError(control_.get()), types + ": The folder holds no catalog (vesk.cat).");
    // This reload fails too, yet the folder of the failed opening is kept: once the file is back,
    // the same call succeeds without being given a path.
    EXPECT_FALSE(call(29, {}));
    fs::rename(dir_ + "/vesk.cat", types + "/vesk.cat");
    EXPECT_TRUE(call(29, {}));
    EXPECT_EQ(firstRow(window_), "Catalog " + types);
    // Another catalog that fails leaves the open one shown, and says why it failed.
    EXPECT_FALSE(call(11, {Variant(std::string_view(dir_ + "/nowhere"))}));
    EXPECT_EQ(firstRow(window_), "Catalog " + types);
    EXPECT_EQ(catalogError(control_.get()), dir_ + "/nowhere: The folder does not exist.");
    // After the failed attempt on another folder, a reload goes to the catalog that is open and
    // not to the one that failed last.
    EXPECT_TRUE(call(29, {}));
    EXPECT_EQ(firstRow(window_), "Catalog " + types);
}

TEST_F(ControlTest, AnswersEveryMemberTheHostCalls) {
    ASSERT_TRUE(open());
    // Filler arguments. What counts here is that each member accepts this number and these types
    // of arguments and gives the listed answer.
    const std::string s = "x";
    const Variant str{std::string_view(s)};
    const Variant i2{int16_t{2}};
    struct Case {
        com::DISPID id;
        std::vector<Variant> args;
        bool result;
    } cases[] = {
        {13, {}, false},
        {14, {}, true},
        {15, {Variant(int32_t{300}), Variant(int32_t{200})}, true},
        {16, {str, i2}, false},
        {18, {str, i2}, false},
        {22, {str, str, i2, i2, str}, false},
        {23, {str, str, i2, i2, str, str}, false},
        {24, {str, str, i2, i2, str, str}, true},
        {25, {str, str, i2, i2, str}, false},
        {30, {str, str, i2, i2, str}, false},
        {31, {}, true},
        {32, {}, true},
        {33, {str, str, i2, i2, str, str}, false},
        {39, {Variant(int16_t{16})}, true},
    };
    // Collects message boxes that the members raise, so that none waits for a user while the table
    // is worked through.
    platform::gui::testkit::MessageBoxRecorder boxes;
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(call(c.id, c.args), c.result);
    }
    // The effect of member 15 in the table, which was given 300 and 200.
    EXPECT_EQ(window_->GetSize(), wxSize(300, 200));
    Variant check;
    // The answer is 0, so call() returns false even though the member worked. Its return value is
    // ignored and the text of the result is checked.
    call(38, {}, &check);
    EXPECT_EQ(check.text(), "0");
    // Wrong argument counts are refused, not guessed.
    Variant r;
    std::vector<Variant> none;
    EXPECT_EQ(com::callMethod(control_.get(), 11, none, &r), com::DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(com::putProperty(control_.get(), 10, Variant(std::string_view("deu"))), com::S_OK);
    EXPECT_EQ(window_->activeLanguage(), "deu");
    // The log tells a property put from a method call by its flags and keeps the arguments as
    // text, with the latest entry last.
    EXPECT_EQ(window_->callLog().back().flags, com::DISPATCH_PROPERTYPUT);
    EXPECT_EQ(window_->callLog().back().args, std::vector<std::string>{"deu"});
}

TEST_F(ControlTest, ScriptedFailuresBusyAndStartupCheck) {
    // Member 31 succeeds when nothing is scripted, as the table in the test before shows, so the
    // failure below comes from this line alone.
    window_->script().fail = {31};
    window_->script().busy = {29};
    window_->script().startupCheck = 1;
    ASSERT_TRUE(open());
    EXPECT_FALSE(call(31, {}));
    sink_->calls.clear();
    EXPECT_TRUE(call(29, {}));
    // A busy member still answers true. Event "3:1" comes during the call, and "3:0" is the last
    // event once the pending ones have been processed.
    EXPECT_EQ(sink_->events().front(), "3:1");
    platform::gui::testkit::processPendingEvents();
    EXPECT_EQ(sink_->events().back(), "3:0");
    Variant check;
    call(38, {}, &check);
    EXPECT_EQ(check.text(), "1");
}

TEST_F(ControlTest, CallsFailOnceTheWindowIsGone) {
    // Destruction is put off until events are processed. The pointer is cleared so that TearDown
    // does not destroy the frame again, and window_ must not be used from here on.
    frame_->Destroy();
    frame_ = nullptr;
    platform::gui::testkit::processPendingEvents();
    Variant r;
    // The control object lives on through control_ although its window is gone. Member 31, which
    // otherwise succeeds, then reports E_FAIL.
    EXPECT_EQ(com::callMethod(control_.get(), 31, {}, &r), com::E_FAIL);
}

TEST_F(ControlTest, ReportWithoutSnapInSaysItIsMissing) {
    // Removes whatever is registered under this key, so that the report finds no snap-in however
    // the registry was left.
    reg::Key::root(reg::Hive::LocalMachine).deleteTree("SOFTWARE\\Mirabus\\Tamvel");
    ASSERT_TRUE(open());
    ASSERT_TRUE(window_->selectByLabel("hollen"));
    platform::gui::testkit::MessageBoxRecorder boxes;
    window_->runReport();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("snap-in is missing"), std::string::npos);
}

TEST_F(ControlTest, SnapInKeyWithoutServerOrUnregisteredClass) {
    reg::Key key;
    auto hklm = reg::Key::root(reg::Hive::LocalMachine);
    hklm.deleteTree("SOFTWARE\\Mirabus\\Tamvel");
    ASSERT_EQ(
        hklm.create("SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1", reg::kAllAccess, key),
        reg::kSuccess);
    // A snap-in key counts only if it has a Server value. With Pemlin alone the list stays empty;
    // adding Server makes it one entry.
    key.setText("Pemlin", "/usr/bin/pemlin");
    EXPECT_TRUE(registeredSnapIns().empty());
    key.setText("Server", "Quenvar.Quirram.1");
    // The entry is listed although no such class is registered. That shows only when the report
    // tries to create it, and then as a different message from the one for a missing snap-in.
    ASSERT_EQ(registeredSnapIns().size(), 1u);
    ASSERT_TRUE(open());
    ASSERT_TRUE(window_->selectByLabel("hollen"));
    platform::gui::testkit::MessageBoxRecorder boxes;
    window_->runReport();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("cannot be created"), std::string::npos);
}

TEST_F(ControlTest, ReportRunsThroughTheRegisteredSnapIn) {
    ASSERT_EQ(testing::registerTestSnapIn(dir_ + "/report"), "");
    // Notes what the report asks to have opened, so the test can check the page at the end.
    testing::OpenerRecorder opener(dir_ + "/bin");
    ASSERT_TRUE(open());
    ASSERT_TRUE(window_->selectByLabel("Network Variable Types"));
    sink_->calls.clear();
    window_->runReport();

    std::ifstream in(dir_ + "/report/report-call.txt");
    std::string line;
    std::getline(in, line);
    // The fields are the report type, the catalog, the set, the item and the language. A group row
    // such as this one names no item, so the fourth field is empty.
    EXPECT_EQ(line, "2|" + dir_ + "/Types|" + dir_ + "/Types/standard/stdtypes||enu");
    EXPECT_EQ(sink_->events().front(), "3:1");
    EXPECT_EQ(sink_->events().back(), "3:0");
    EXPECT_EQ(opener.firstOpened(), dir_ + "/report/index.html");
}

TEST_F(ControlTest, ReportsOfASetAndOfAnItemNameTheSetByFolderAndBaseName) {
    ASSERT_EQ(testing::registerTestSnapIn(dir_ + "/report"), "");
    testing::OpenerRecorder opener(dir_ + "/bin");
    ASSERT_TRUE(open());
    const std::string types = dir_ + "/Types";
    const struct {
        const char* label;
        std::string line;
    } cases[] = {
        {"vx200", "1|" + types + "|" + types + "/hollen/vx200/vx200||"},
        {"hollen", "1|" + types + "|" + types + "/hollen/hollen||"},
        {"SNVT_temp", "6|" + types + "|" + types + "/standard/stdtypes|SNVT_temp|"},
    };
    // SNVT_temp is a row of item type 5, for which reportTypeOf gives 6, the first field of its
    // line. Both sets have item type 2 and so report type 1.
    for (const auto& c : cases) {
        ASSERT_TRUE(window_->selectByLabel(c.label)) << c.label;
        window_->runReport();
        std::ifstream in(dir_ + "/report/report-call.txt");
        std::string line;
        std::getline(in, line);
        // Both lines are cut at their last bar, which leaves the language out of the comparison.
        // For SNVT_temp, what is compared ends with the item's name.
        EXPECT_EQ(line.substr(0, line.rfind('|')), c.line.substr(0, c.line.rfind('|'))) << c.label;
    }
}

// The tree's menu, chosen from as a user does: its command runs once the menu has closed, when
// the toolkit answers the window that really holds the keyboard (a popup menu still open
// answers the window that opened it instead, which misleads the windows a report opens).
TEST_F(ControlTest, TheTreeMenusReportRunsOnceTheMenuHasClosed) {
    ASSERT_EQ(testing::registerTestSnapIn(dir_ + "/report"), "");
    testing::OpenerRecorder opener(dir_ + "/bin");
    ASSERT_TRUE(open());
    frame_->Show();
    // Atomic because the menu handler sets it on the window's thread while the simulated user
    // waits for it on another.
    std::atomic<bool> menuShown{false};
    window_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        menuShown = true;
        e.Skip();
    });
    wxWindow* focusAtReport = nullptr;
    int reports = 0;
    window_->Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& e) {
            ++reports;
            // Noted at the moment the command arrives. While the popup is still open a different
            // window would be answered here, and the check at the end would fail.
            focusAtReport = wxWindow::FindFocus();
            // This handler is asked before the control's own. Without Skip the command would stop
            // here, no report would run and its file would be missing below.
            e.Skip();
        },
        kReportCommand);
    auto* tree = dynamic_cast<wxTreeCtrl*>(window_->FindWindow(kTreeId));
    ASSERT_NE(tree, nullptr);
    usertest::PlayUser([&] {
        // Tree items may be touched only on the window's thread, so the place is worked out there.
        // It is turned into screen coordinates because the simulated pointer knows no windows.
        wxPoint row = usertest::OnWindowThread([tree] {
            wxTreeItemIdValue cookie;
            wxTreeItemId top = tree->GetFirstChild(tree->GetRootItem(), cookie);
            wxRect r;
            tree->GetBoundingRect(top, r, true);
            return tree->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        });
        usertest::ClickAt(row, 3);
        // The keys go to whatever holds the keyboard. Sent before the menu is up, they would move
        // the tree's selection instead.
        ASSERT_TRUE(usertest::WaitForFlag(menuShown)) << "no menu came";
        // Down moves to the first item of the menu, the report, and Return chooses it.
        usertest::Xdo({"key", "--delay", "100", "Down", "Return"});
        ASSERT_TRUE(usertest::WaitFor([&] { return reports > 0; }));
    });
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(focusAtReport, tree);
    EXPECT_TRUE(fs::exists(dir_ + "/report/report-call.txt"));
}

TEST_F(ControlTest, TheMenuKeysOpenTheTreesMenuAtTheSelectedRow) {
    // The Menu key opened it at the pointer, wherever that was (here far below the row), and
    // Shift+F10 opened none.
    ASSERT_TRUE(open());
    frame_->Show();
    std::atomic<bool> menuShown{false};
    std::atomic<bool> menuClosed{false};
    window_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        menuShown = true;
        e.Skip();
    });
    window_->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
        menuClosed = true;
        e.Skip();
    });
    int reports = 0;
    // Here Skip is left out on purpose: the command is only counted and no report runs, so this
    // test needs no registered snap-in.
    window_->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++reports; }, kReportCommand);
    auto* tree = dynamic_cast<wxTreeCtrl*>(window_->FindWindow(kTreeId));
    ASSERT_NE(tree, nullptr);
    for (const char* key : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(key);
        // The flags are shared by both rounds. Left set from the Menu key, they would let the
        // round for Shift+F10 pass its waits at once.
        menuShown = false;
        menuClosed = false;
        reports = 0;
        usertest::PlayUser([&] {
            struct Places {
                wxPoint row;
                wxPoint away;
            };
            const Places at = usertest::OnWindowThread([tree] {
                wxTreeItemIdValue cookie;
                wxTreeItemId top = tree->GetFirstChild(tree->GetRootItem(), cookie);
                tree->SelectItem(top);
                tree->SetFocus();
                wxRect r;
                tree->GetBoundingRect(top, r, true);
                const wxSize size = tree->GetClientSize();
                // The row's point is its left edge at half height. The other lies 20 pixels in
                // from the lower right corner, so a menu opened at the pointer would be far from
                // where the click lands.
                return Places{tree->ClientToScreen(wxPoint(r.x, r.y + r.height / 2)),
                              tree->ClientToScreen(wxPoint(size.x - 20, size.y - 20))};
            });
            usertest::Xdo({"mousemove", std::to_string(at.away.x), std::to_string(at.away.y)});
            usertest::Xdo({"key", key});
            ASSERT_TRUE(usertest::WaitForFlag(menuShown)) << "no menu came";
            // The menu's first item, Report..., lies just right of and below where it opened.
            usertest::ClickAt(at.row + wxPoint(30, 12));
            if (!usertest::WaitForFlag(menuClosed)) {
                // The click missed the menu, which stays open for a key.
                usertest::Xdo({"key", "Escape"});
                // Closing the menu lets the script end. No report was chosen, so the count below
                // is 0 and the test fails there instead of hanging.
                ASSERT_TRUE(usertest::WaitForFlag(menuClosed));
            }
            // The command can arrive after the menu has closed. Each of these calls returns only
            // when the window's thread has answered, which gives it time to come in before the
            // count is read.
            usertest::OnWindowThread([] { return true; });
            usertest::OnWindowThread([] { return true; });
        });
        EXPECT_EQ(reports, 1);
    }
}

/// The texts of the rows below `row` in the order shown, as UTF-8.
void collectRows(wxTreeCtrl* tree, wxTreeItemId row, std::vector<std::string>* rows) {
    // Each level of the recursion needs its own cookie, since it holds the place in one row's list
    // of children.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(row, cookie); c.IsOk();
         c = tree->GetNextChild(row, cookie)) {
        // A row is added before its children, which gives the order from top to bottom. Collapsed
        // rows are included, because the items are walked and not the screen.
        rows->push_back(platform::gui::utf8Of(tree->GetItemText(c)));
        collectRows(tree, c, rows);
    }
}

// Unlike collectRows this adds the starting node too. Called on the catalog's node, and
// collectRows on the tree's root, both lists begin with the catalog's row and can be compared
// directly.
void collectNodes(const TreeNode& node, std::vector<std::string>* rows) {
    rows->push_back(node.label);
    for (const TreeNode& c : node.children) {
        collectNodes(c, rows);
    }
}

TEST_F(ControlTest, ASetsFilesAreReadWhenItsRowOpens) {
    // Opening a catalog read every type and profile file of every set: seconds in a large one.
    ASSERT_TRUE(open());
    auto* tree = dynamic_cast<wxTreeCtrl*>(window_->FindWindow(kTreeId));
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> rows;
    // No row has been opened yet. The sum expected below is 1 + 4 + 28 + 5 + 4 = 42 rows, where
    // each set counts seven: itself and its six kinds.
    collectRows(tree, tree->GetRootItem(), &rows);
    // The catalog, four folders, four sets of six kinds and the five language files and four
    // formats that the catalog names.
    EXPECT_EQ(rows.size(), 1u + 4 + 4 * 7 + 5 + 4);
    // The type exists in the catalog but has no row yet, which shows that the set's files were not
    // read.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "SNVT_amp"), 0);

    // Opened, every row is as a whole read shows it.
    tree->ExpandAll();
    TreeNode whole;
    std::string err;
    // Reads the same folder in full without the window, as the measure for what the expanded tree
    // shows.
    ASSERT_TRUE(readCatalogTree(dir_ + "/Types", &whole, &err)) << err;
    std::vector<std::string> expected;
    collectNodes(whole, &expected);
    rows.clear();
    collectRows(tree, tree->GetRootItem(), &rows);
    EXPECT_EQ(rows, expected);
    EXPECT_GT(rows.size(), 100u);

    // A search reaches into the sets not yet read, and a reload finds the item again.
    ASSERT_TRUE(call(11, {Variant(std::string_view(dir_ + "/Types"))}));
    // This type belongs to tessaro, whose row has not been opened since the catalog was opened
    // again, so the search itself has to read the set.
    ASSERT_TRUE(window_->selectByLabel("UNVT_lux"));
    ASSERT_NE(window_->selectedNode(), nullptr);
    EXPECT_EQ(window_->selectedNode()->text1, "tessaro");
    ASSERT_TRUE(call(29, {}));
    ASSERT_NE(window_->selectedNode(), nullptr);
    EXPECT_EQ(window_->selectedNode()->label, "UNVT_lux");
    // The node the control holds and the row the tree marks are kept separately, so both are
    // checked after the reload.
    EXPECT_EQ(platform::gui::fromWx(tree->GetItemText(tree->GetSelection())), "UNVT_lux");
}

TEST_F(ControlTest, OpeningALanguageOrFormatFileThatNoLongerReadsSaysWhy) {
    // The catalog still lists them: a language file cut short and a format file removed.
    const std::string standard = dir_ + "/Types/standard/";
    std::string enu = standard + "stdtypes.enu";
    // Cut short before the catalog is opened. The catalog file still lists it, so its row appears,
    // and the damage is noticed only when the file itself is opened.
    fs::resize_file(enu, fs::file_size(enu) / 2);
    fs::remove(standard + "stdtypes.fmt");
    ASSERT_TRUE(open());
    struct Case {
        const char* row;
        std::string file;
        const char* why;  // null: it reads
    };
    const Case cases[] = {
        {"Resource Strings (deu)", standard + "stdtypes.deu", nullptr},
        {"Resource Strings (enu)", enu, "it is cut short (its XML ends before it is complete)"},
        {"stdtypes.fmt", standard + "stdtypes.fmt", "it does not exist"},
    };
    const std::string s = "x";
    const Variant str{std::string_view(s)};
    const Variant i2{int16_t{2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(window_->selectByLabel(c.row));
        platform::gui::testkit::MessageBoxRecorder boxes;
        // Member 28 answers true even for a file that cannot be read; the reason appears only in
        // the message. The arguments are filler, yet the message names the selected row's file, so
        // the selection decides.
        EXPECT_TRUE(call(28, {str, str, i2, i2, str, str}));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const std::string& text = boxes.boxes[0].text;
        // The leading line feed makes sure that the file's name starts a line of its own in the
        // message.
        EXPECT_NE(text.find("\nFile: " + c.file), std::string::npos) << text;
        if (c.why != nullptr) {
            EXPECT_NE(text.find("\nIt cannot be read: " + std::string(c.why) + "."),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(text.find("cannot be read"), std::string::npos) << text;
        }
    }
}

TEST_F(ControlTest, NamesWithALineFeedShowOnOneLine) {
    // A line feed in a name made its row two lines high, and with it every row of the tree.
    const std::string folder = dir_ + "/nl/new\nline";
    fs::create_directories(folder);
    for (const char* ext : {"typ", "fpt"}) {
        fs::copy_file(dir_ + "/Types/tessaro/tessaro." + std::string(ext),
                      folder + "/set\nname." + ext);
    }
    // The line feeds are written as character references, because an XML parser turns a raw line
    // feed inside an attribute into a space and the names would no longer match the files.
    std::ofstream(dir_ + "/nl/vesk.cat")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog version=\"1.0\">\n"
           "  <folder path=\"new&#10;line\" />\n"
           "  <file kind=\"3\" folder=\"1\" name=\"set&#10;name.typ\" "
           "pid=\"80:04:56:21:00:00:00:00\" scope=\"4\" data=\"3.00\" mtime=\"0\" />\n"
           "  <file kind=\"4\" folder=\"1\" name=\"set&#10;name.fpt\" "
           "pid=\"80:04:56:21:00:00:00:00\" scope=\"4\" data=\"3.00\" mtime=\"0\" />\n"
           "</catalog>\n";
    ASSERT_TRUE(call(11, {Variant(std::string_view(dir_ + "/nl"))}));
    auto* tree = dynamic_cast<wxTreeCtrl*>(window_->FindWindow(kTreeId));
    ASSERT_NE(tree, nullptr);
    tree->ExpandAll();
    std::vector<std::string> rows;
    collectRows(tree, tree->GetRootItem(), &rows);
    ASSERT_GE(rows.size(), 3u);
    // The row shows a backslash and an "n", two characters, in place of the line feed. The node's
    // label keeps the real name, which is why the search further down is given a true line feed.
    EXPECT_EQ(rows[1], dir_ + "/nl/new\\nline");
    EXPECT_EQ(rows[2], "set\\nname");
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find('\n'), std::string::npos) << row;
    }
    // Found by its name, and again after a reload.
    ASSERT_TRUE(window_->selectByLabel("set\nname"));
    ASSERT_TRUE(call(29, {}));
    ASSERT_NE(window_->selectedNode(), nullptr);
    EXPECT_EQ(window_->selectedNode()->label, "set\nname");
}

TEST_F(ControlTest, AScrollRepaintsTheTreeOnce) {
    // Each paint of the tree walks every expanded row. Scroll bars drawn over the rows fade in
    // and out after a scroll or a pointer movement, and each frame of the fade repainted the
    // whole tree: some thirty walks of every row, a second of work in a large catalog.
    ASSERT_TRUE(open());
    // Made small so that the expanded rows do not fit, since a tree without anything to scroll
    // would not repaint.
    frame_->SetClientSize(400, 200);
    frame_->Show();
    auto* tree = dynamic_cast<wxTreeCtrl*>(window_->FindWindow(kTreeId));
    ASSERT_NE(tree, nullptr);
    tree->ExpandAll();
    // Down by six lines and then back up by three, so both directions really move: the second
    // starts at a place from which there is room to go up.
    for (int lines : {6, -3}) {
        SCOPED_TRACE(lines);
        const int paints = platform::gui::testkit::paintsAfterScrolling(*tree, lines);
        // One paint; a few where the server splits the exposed area.
        EXPECT_GE(paints, 1);
        EXPECT_LE(paints, 5);
    }
}

// Pairs of item type and report type. Several item types share a report: 1 and 3 give 0, while 2,
// 12 and 16 give 1. Type 11 stands outside the small numbers with 100.
TEST(ReportTypes, ByItemType) {
    const std::pair<int16_t, int32_t> cases[] = {{1, 0},    {3, 0},  {2, 1}, {4, 2}, {6, 3},
                                                 {8, 4},    {10, 5}, {5, 6}, {7, 7}, {9, 8},
                                                 {11, 100}, {12, 1}, {16, 1}};
    for (auto [type, report] : cases) {
        EXPECT_EQ(reportTypeOf(type), report) << type;
    }
}

}  // namespace
}  // namespace plentor
