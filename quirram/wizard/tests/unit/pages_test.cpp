// The page models: their controls, enabling rules, buttons and routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "sheet_fixture.h"
#include "test_support.h"

namespace wizardtest {
namespace {

using W = CPageWelcome;
using U = CPageUser;
using L = CPageLanguages;
using T = CPageTools;
using S = CPageServer;
using F = CPageFinish;

const char* const kStdSet = "std 00:00:00:00:00:00:00:00-0";
const char* const kUserSet = "mine 80:00:01:00:00:00:00:00-3";

// Drives the sheet the way a dialog does: the helpers first put the new state into a control of
// the active page and then report the event. An id is looked up on the page shown at that moment,
// so a test has to reach the right page before it touches that page's controls.
struct Pages : SheetFixture {
    CSheet& Started(int32_t type = 1, const std::string& set = "") {
        Request(type, set);
        sheet->Start();
        return *sheet;
    }
    ControlState& C(int id) { return sheet->GetActivePage().Control(id); }
    // OnControl carries the id and the kind of event but no value, so the text must be in the
    // control before the event is sent.
    void Type(int id, const std::string& text) {
        C(id).text = text;
        sheet->OnControl(id, ControlEvent::Changed);
    }
    void Click(int id, bool checked) {
        C(id).checked = checked;
        sheet->OnControl(id, ControlEvent::Clicked);
    }
    void Select(int id, int index) {
        C(id).selection = index;
        sheet->OnControl(id, ControlEvent::SelectionChanged);
    }
    int Active() { return sheet->GetActivePage().GetDialogId(); }
};

TEST_F(Pages, WelcomeShowsThePreferences) {
    Started();
    EXPECT_EQ(Active(), dialog::kWelcome);
    EXPECT_EQ(C(W::kTarget).items, (std::vector<std::string>{"XML", "Talvo"}));
    EXPECT_EQ(C(W::kTarget).selection, 0);  // "xml" is shown as "XML"
    EXPECT_EQ(C(W::kLocationLabel).text, "Report &output location:");
    EXPECT_NE(C(control::kExplanation).text.find("Report Generator, version 4.40.08"),
              std::string::npos);
    EXPECT_NE(C(control::kExplanation).text.find("the title"), std::string::npos);
    // First run: show-all is checked and cannot be changed.
    EXPECT_TRUE(C(W::kShowAll).checked);
    EXPECT_FALSE(C(W::kShowAll).enabled);
}

// Next needs an output folder, and a host as well once hosting is checked: "/out" alone gives
// Next, "/out" with hosting and no host gives no button. Back is refused in each row because no
// page comes before this one.
TEST_F(Pages, WelcomeButtons) {
    struct Case {
        const char* output;
        bool hosting;
        const char* host;
        unsigned buttons;
    };
    const Case cases[] = {
        {"", false, "", kNoButtons},           {"/out", false, "", kNext},
        {"/out", true, "", kNoButtons},        {"/out", true, "www.example", kNext},
        {"", true, "www.example", kNoButtons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + "|" + c.host);
        Started();
        Type(W::kOutputFolder, c.output);
        Type(W::kHost, c.host);
        Click(W::kHosting, c.hosting);
        EXPECT_EQ(sheet->GetButtons(), c.buttons);
        EXPECT_FALSE(sheet->Back());
        sheet.reset();
    }
}

// The host can be edited when XML is the target and hosting is checked. The hosting box depends on
// the target alone, and show-all also on whether the options must still be confirmed.
TEST_F(Pages, WelcomeEnabling) {
    struct Case {
        int target;
        bool hosting;
        bool mustConfirm;
        bool host, hostingBox, showAll;
    };
    const Case cases[] = {
        {1, true, false, false, false, false},  // Talvo disables all three
        {0, true, false, true, true, true},
        {0, false, false, false, true, true},
        {0, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        // Packs the row into one number for the failure message: target 1 with hosting and without
        // confirmation reads 110.
        SCOPED_TRACE(c.target * 100 + c.hosting * 10 + c.mustConfirm);
        Make();
        sheet->GetPreferences().SetMustConfirmAllOptions(c.mustConfirm);
        sheet->Start();
        // Hosting is checked before the target is chosen, so the Talvo row shows that the target
        // disables the host field although hosting is checked.
        Click(W::kHosting, c.hosting);
        Select(W::kTarget, c.target);
        EXPECT_EQ(C(W::kHost).enabled, c.host);
        EXPECT_EQ(C(W::kHosting).enabled, c.hostingBox);
        EXPECT_EQ(C(W::kShowAll).enabled, c.showAll);
        sheet.reset();
    }
}

// Welcome leads to the User page with show-all checked, to the Finish page without it, and for
// Talvo straight to the progress page, which starts the worker.
TEST_F(Pages, WelcomeRouting) {
    struct Case {
        bool showAll;
        int next;
    };
    const Case cases[] = {{true, dialog::kUser}, {false, dialog::kFinish}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        Make();
        sheet->GetPreferences().SetMustConfirmAllOptions(false);
        sheet->GetPreferences().SetShowAllOptions(c.showAll);
        sheet->Start();
        Type(W::kOutputFolder, "/out");
        ASSERT_TRUE(sheet->Next());
        EXPECT_EQ(Active(), c.next);
        EXPECT_EQ(sheet->GetPreferences().GetTargetPlatform(), "XML");
        sheet.reset();
    }
    // Talvo chosen: the target is stored as the list shows it.
    Make();
    sheet->Start();
    Type(W::kOutputFolder, "/out");
    Select(W::kTarget, 1);
    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(Active(), dialog::kProgress);
    EXPECT_EQ(sheet->GetPreferences().GetTargetPlatform(), "Talvo");
    EXPECT_TRUE(sheet->GetPreferences().IsTalvoTarget());
    sheet->JoinWorker();
}

TEST_F(Pages, WelcomeBrowseReplacesTheFolderOnlyWhenChosen) {
    Started();
    Type(W::kOutputFolder, "/old");
    // No answer is set in the fake folder dialog yet, which stands for a cancelled dialog: the
    // typed folder stays.
    sheet->OnControl(W::kBrowse, ControlEvent::Clicked);
    EXPECT_EQ(C(W::kOutputFolder).text, "/old");
    folders.answer = "/new place";
    sheet->OnControl(W::kBrowse, ControlEvent::Clicked);
    EXPECT_EQ(C(W::kOutputFolder).text, "/new place");
    EXPECT_EQ(folders.titles,
              (std::vector<std::string>{"Report Output Location", "Report Output Location"}));
    EXPECT_EQ(folders.flags[0], 0x1041u);
    // Each time it starts at the folder the field names then.
    EXPECT_EQ(folders.starts, (std::vector<std::string>{"/old", "/old"}));
    sheet->OnControl(W::kBrowse, ControlEvent::Clicked);
    EXPECT_EQ(folders.starts.back(), "/new place");
    EXPECT_EQ(sheet->GetButtons(), kNext);
}

// Opens the User page with two sets in the catalog. `requested` is a set's path, not its name, and
// decides which entry is selected at first.
struct UserPage : Pages {
    CSheet& AtUser(const std::string& requested = "") {
        state->Add(kUserSet, "/t/Mine");
        state->Add(kStdSet, "/t/std");
        Started(1, requested);
        Type(W::kOutputFolder, "/out");
        // A fatal assertion needs a function that returns void, so this helper uses EXPECT and a
        // test goes on even when the page was not reached.
        EXPECT_TRUE(sheet->Next());
        EXPECT_EQ(Active(), dialog::kUser);
        return *sheet;
    }
};

TEST_F(UserPage, SelectsTheRequestedSetIgnoringCase) {
    AtUser("/T/MINE");
    EXPECT_EQ(C(U::kSets).items, (std::vector<std::string>{kUserSet, kStdSet}));
    EXPECT_EQ(C(U::kSets).selection, 0);
    sheet.reset();
    // AtUser adds both sets to `state` again, so the second visit needs an empty catalog or the
    // sets would be in it twice.
    state = std::make_shared<CatalogState>();
    AtUser("/t/std");
    EXPECT_EQ(C(U::kSets).selection, 1);
    EXPECT_EQ(static_cast<CPageUser&>(sheet->GetActivePage()).GetCurrentSet(), kStdSet);
}

// For this set the address is derived and not typed: the colons of the id are dropped and the part
// after the hyphen is kept. The field is therefore filled at once and locked, and Next is
// available.
TEST_F(UserPage, AStandardSetShowsItsStandardLocation) {
    AtUser("/t/std");
    Click(U::kRemote, true);
    EXPECT_EQ(C(U::kHref).text, "http://std.example/0000000000000000-0");
    EXPECT_FALSE(C(U::kHref).enabled);
    EXPECT_EQ(sheet->GetButtons(), kBack | kNext);
}

TEST_F(UserPage, EnablingAndButtons) {
    struct Case {
        bool exclude;
        bool local;
        const char* href;
        bool location, hrefEdit, list;
        unsigned buttons;
    };
    const Case cases[] = {
        {false, true, "", true, false, true, kBack | kNext},
        {false, false, "", true, true, false, kBack},
        {false, false, "http://x", true, true, true, kBack | kNext},
        {true, false, "", false, false, true, kBack | kNext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.exclude) + std::to_string(c.local) + c.href);
        AtUser("/t/mine");
        Click(c.local ? U::kLocal : U::kRemote, true);
        Type(U::kHref, c.href);
        Click(U::kExclude, c.exclude);
        EXPECT_EQ(C(U::kLocationGroup).enabled, c.location);
        EXPECT_EQ(C(U::kLocal).enabled, c.location);
        EXPECT_EQ(C(U::kRemote).enabled, c.location);
        EXPECT_EQ(C(U::kHref).enabled, c.hrefEdit);
        EXPECT_EQ(C(U::kSets).enabled, c.list);
        EXPECT_EQ(sheet->GetButtons(), c.buttons);
        CPersist& prefs = sheet->GetPreferences();
        EXPECT_EQ(prefs.GetExclude(kUserSet), c.exclude);
        EXPECT_EQ(prefs.GetLocal(kUserSet), c.local);
        EXPECT_EQ(prefs.GetHref(kUserSet), c.href);
        sheet.reset();
        state = std::make_shared<CatalogState>();
    }
}

// Exclude belongs to the selected set, not to the page: kStdSet shows its own unchecked box, and
// coming back to kUserSet shows the stored check again.
TEST_F(UserPage, ChangingTheSetShowsItsOptions) {
    AtUser("/t/mine");
    Click(U::kExclude, true);
    Select(U::kSets, 1);
    EXPECT_FALSE(C(U::kExclude).checked);
    Select(U::kSets, 0);
    EXPECT_TRUE(C(U::kExclude).checked);
}

struct LanguagesPage : Pages {
    void SetUp() override {
        Pages::SetUp();
        // The rows are in key order, and the names are not: Dutch comes last here but first in the
        // list of known languages, so the tests can tell whether the page sorts by name.
        languages.rows = {{0x64657500, "deu", "German"},
                          {0x66726100, "fra", "French"},
                          {0x69746100, "ita", "Italian"},
                          {0x6E6C6400, "nld", "Dutch"}};
    }
    // `stored`, keys divided by semicolons, goes into the preferences before Start, while `host`
    // comes in with the request. The catalog has no sets here, and the User page still lets Next
    // through.
    CSheet& AtLanguages(const std::string& host, const std::string& stored) {
        Make();
        sheet->GetPreferences().SetLanguages(stored);
        sheet->Report(1, "/cat", "", "", 0, host, "t", nullptr, nullptr);
        sheet->Start();
        Type(W::kOutputFolder, "/out");
        EXPECT_TRUE(sheet->Next());
        EXPECT_TRUE(sheet->Next());
        EXPECT_EQ(Active(), dialog::kLanguages);
        return *sheet;
    }
};

// Two orders are at work. GetPreferredKeys puts the host's key first, giving "deu;fra", while the
// list box shows the names sorted, French before German. The key deu comes from both sources but
// is listed once.
TEST_F(LanguagesPage, HostKeysFirstNamesInNameOrder) {
    AtLanguages("deu", "fra;deu");
    EXPECT_EQ(static_cast<CPageLanguages&>(sheet->GetActivePage()).GetPreferredKeys(), "deu;fra");
    EXPECT_EQ(C(L::kPreferred).items, (std::vector<std::string>{"French", "German"}));
    EXPECT_EQ(C(L::kKnown).items, (std::vector<std::string>{"Dutch", "Italian"}));
    ASSERT_TRUE(sheet->Next());
    // Stored in the order of the list box.
    EXPECT_EQ(sheet->GetPreferences().GetLanguages(), "fra;deu");
}

TEST_F(LanguagesPage, MovesAndButtons) {
    AtLanguages("", "deu");
    EXPECT_FALSE(C(L::kAdd).enabled);
    EXPECT_FALSE(C(L::kRemove).enabled);
    Select(L::kKnown, 0);  // Dutch
    EXPECT_TRUE(C(L::kAdd).enabled);
    sheet->OnControl(L::kAdd, ControlEvent::Clicked);
    EXPECT_EQ(C(L::kPreferred).items, (std::vector<std::string>{"German", "Dutch"}));
    EXPECT_EQ(C(L::kKnown).items, (std::vector<std::string>{"French", "Italian"}));
    EXPECT_EQ(C(L::kKnown).selection, 0);  // the item now at the same index
    Select(L::kPreferred, 1);
    EXPECT_TRUE(C(L::kUp).enabled);
    EXPECT_FALSE(C(L::kDown).enabled);
    sheet->OnControl(L::kUp, ControlEvent::Clicked);
    EXPECT_EQ(C(L::kPreferred).items, (std::vector<std::string>{"Dutch", "German"}));
    EXPECT_EQ(C(L::kPreferred).selection, 0);
    EXPECT_FALSE(C(L::kUp).enabled);
    EXPECT_TRUE(C(L::kDown).enabled);
    // A double click on a preferred language puts it back into the sorted known list.
    C(L::kPreferred).selection = 1;
    sheet->OnControl(L::kPreferred, ControlEvent::DoubleClicked);
    EXPECT_EQ(C(L::kKnown).items, (std::vector<std::string>{"French", "German", "Italian"}));
    EXPECT_EQ(C(L::kPreferred).selection, -1);
    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(sheet->GetPreferences().GetLanguages(), "nld");
}

TEST_F(LanguagesPage, AKnownLanguageStaysSelectedWhenAnotherComesBack) {
    AtLanguages("", "deu");
    Select(L::kKnown, 2);  // Italian
    Select(L::kPreferred, 0);
    sheet->OnControl(L::kRemove, ControlEvent::Clicked);  // German goes back before Italian
    ASSERT_EQ(C(L::kKnown).items,
              (std::vector<std::string>{"Dutch", "French", "German", "Italian"}));
    // The selection follows the language and not the index: German is inserted at 2 and Italian
    // moves from 2 to 3. If the selection stayed at 2, the Add below would move German back.
    EXPECT_EQ(C(L::kKnown).selection, 3);
    sheet->OnControl(L::kAdd, ControlEvent::Clicked);
    EXPECT_EQ(C(L::kPreferred).items, (std::vector<std::string>{"Italian"}));
}

// With no count from the library the page has no known languages to show. Next must not take this
// for an empty choice, or the stored keys would be lost.
TEST_F(LanguagesPage, AFailingLibraryKeepsTheStoredKeys) {
    languages.countWorks = false;
    AtLanguages("", "fra;deu");
    EXPECT_TRUE(C(L::kKnown).items.empty());
    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(sheet->GetPreferences().GetLanguages(), "fra;deu");
}

// The fake does not end the enumeration by itself here, so the page has to stop at the count: four
// rows, four calls and no fifth.
TEST_F(LanguagesPage, TheTableEndsAtTheCount) {
    languages.stopAtCount = false;
    AtLanguages("", "");
    EXPECT_EQ(languages.calls, 4);
    EXPECT_EQ(C(L::kKnown).items.size(), 4u);
}

struct ToolsPage : Pages {
    CSheet& AtTools() {
        Started();
        Type(W::kOutputFolder, "/out");
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(sheet->Next());
        }
        EXPECT_EQ(Active(), dialog::kTools);
        return *sheet;
    }
};

// The label shows the address and the folder joined, but they are stored apart: the base address
// as the link's href and "templates" as its folder.
TEST_F(ToolsPage, RemoteModeLinksTheStandardTemplates) {
    AtTools();
    EXPECT_TRUE(C(T::kLinkStandard).checked);
    EXPECT_FALSE(C(T::kLocation).enabled);
    EXPECT_EQ(C(T::kLinkStandard).text, "Link to &" + quirram::GetStdWebHref("templates"));
    EXPECT_EQ(sheet->GetButtons(), kBack | kNext);
    ASSERT_TRUE(sheet->Next());
    const drf::CLink& templates = sheet->GetPreferences().GetTemplates();
    EXPECT_FALSE(templates.IsLocal());
    EXPECT_EQ(templates.GetHref(), quirram::GetStdWebHref());
    EXPECT_EQ(templates.GetFolder(), "templates");
}

TEST_F(ToolsPage, LocalModeKeepsTheWholeLocation) {
    struct Case {
        const char* text;
        const char* folder;
    };
    const Case cases[] = {
        {"file:///home/Me/Tpl", "/home/Me/Tpl"},
        {"tpl", "tpl"},
        {"/srv/x/tpl", "/srv/x/tpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AtTools();
        Click(T::kSpecify, true);
        EXPECT_TRUE(C(T::kLocation).enabled);
        Type(T::kLocation, "");
        EXPECT_EQ(sheet->GetButtons(), kBack);
        Type(T::kLocation, c.text);
        ASSERT_TRUE(sheet->Next());
        const drf::CLink& templates = sheet->GetPreferences().GetTemplates();
        EXPECT_TRUE(templates.IsLocal());
        EXPECT_EQ(templates.GetHref(), "");
        EXPECT_EQ(templates.GetFolder(), c.folder);
        sheet.reset();
    }
}

TEST_F(ToolsPage, AStoredLocalLocationSurvivesTheVisit) {
    Make();
    sheet->GetPreferences().SetUseLocalTemplates(true);
    sheet->GetPreferences().SetTemplatesFolder("/opt/Templates");
    sheet->Start();
    Type(W::kOutputFolder, "/out");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sheet->Next());
    }
    EXPECT_TRUE(C(T::kSpecify).checked);
    EXPECT_EQ(C(T::kLocation).text, "/opt/Templates");
    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(sheet->GetPreferences().GetTemplates().GetFolder(), "/opt/Templates");
}

TEST_F(ToolsPage, SpecifyingAfterRemoteTemplatesAsksForAFolder) {
    // Stored remote templates, as the last run left them; the user now wants local ones.
    for (const std::string& href : {quirram::GetStdWebHref(), std::string("http://my.host/r")}) {
        SCOPED_TRACE(href);
        Make();
        sheet->GetPreferences().SetUseLocalTemplates(false);
        sheet->GetPreferences().SetRemoteTemplatesHref(href);
        // This folder goes with the remote address. Offered as a local location it would enable
        // Next and be taken for a folder of the user's.
        sheet->GetPreferences().SetTemplatesFolder("templates");
        sheet->Start();
        Type(W::kOutputFolder, "/out");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(sheet->Next());
        }
        EXPECT_TRUE(C(T::kLinkStandard).checked);
        Click(T::kSpecify, true);
        EXPECT_EQ(C(T::kLocation).text, "");
        EXPECT_EQ(sheet->GetButtons(), kBack);
        Type(T::kLocation, "/opt/Templates");
        ASSERT_TRUE(sheet->Next());
        EXPECT_EQ(sheet->GetPreferences().GetTemplates().GetFolder(), "/opt/Templates");
        sheet.reset();
    }
}

TEST_F(ToolsPage, BrowsingKeepsTheFolderCase) {
    AtTools();
    Click(T::kSpecify, true);
    folders.answer = "/home/Me/Templates";
    sheet->OnControl(T::kBrowse, ControlEvent::Clicked);
    EXPECT_EQ(C(T::kLocation).text, "file:///home/Me/Templates");
    EXPECT_EQ(folders.flags.back(), 0x1241u);
    EXPECT_EQ(folders.titles.back(), "Specify Templates Folder");
}

TEST_F(ToolsPage, BrowsingStartsAtTheTypedFolder) {
    // As the report reads the location: an address's path, a relative folder under the output.
    struct Case {
        const char* typed;
        const char* start;
    } cases[] = {
        {"/opt/Templates", "/opt/Templates"},
        {"file:///opt/My Templates", "/opt/My Templates"},
        {"templates", "/out/templates"},
        {"file://sub/templates", "/out/sub/templates"},
        {"", ""},
    };
    AtTools();
    Click(T::kSpecify, true);
    folders.answer.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(T::kLocation, c.typed);
        sheet->OnControl(T::kBrowse, ControlEvent::Clicked);
        EXPECT_EQ(folders.starts.back(), c.start);
        // Cancelled: the typed location stays.
        EXPECT_EQ(C(T::kLocation).text, c.typed);
    }
}

// Back takes pages from a history that Next fills, so the way back is the way forward reversed.
// Once Welcome is reached the history is empty: Back is refused and PopPage gives -1.
TEST_F(Pages, HistoryGoesBackTheWayItCame) {
    Started();
    Type(W::kOutputFolder, "/out");
    std::vector<int> forward;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sheet->Next());
        forward.push_back(Active());
    }
    EXPECT_EQ(forward, (std::vector<int>{dialog::kUser, dialog::kLanguages, dialog::kTools}));
    std::vector<int> back;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sheet->Back());
        back.push_back(Active());
    }
    EXPECT_EQ(back, (std::vector<int>{dialog::kLanguages, dialog::kUser, dialog::kWelcome}));
    EXPECT_FALSE(sheet->Back());
    EXPECT_EQ(sheet->PopPage(), -1);
}

TEST_F(Pages, ServerPage) {
    Started();
    Type(W::kOutputFolder, "/out");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(sheet->Next());
    }
    ASSERT_EQ(Active(), dialog::kServer);
    EXPECT_EQ(C(S::kRootIndex).text, "index.html");
    EXPECT_EQ(C(S::kTransformation).text, "index.xsl");
    EXPECT_EQ(sheet->GetButtons(), kBack | kNext);
    Type(S::kTransformation, "");
    EXPECT_EQ(sheet->GetButtons(), kBack);

    files.answer = "/srv/www/default.html";
    sheet->OnControl(S::kBrowseIndex, ControlEvent::Clicked);
    // The chosen path is split: its name goes into the field and its folder becomes the output
    // folder at once, before Next.
    EXPECT_EQ(C(S::kRootIndex).text, "default.html");
    EXPECT_EQ(sheet->GetPreferences().GetOutputFolder(), "/srv/www");
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_TRUE(files.requests[0].save);
    EXPECT_EQ(files.requests[0].initialName, "index.html");
    // It starts in the output folder, so that saving the name as it stands moves nothing.
    EXPECT_EQ(files.requests[0].initialFolder, "/out");
    EXPECT_EQ(files.requests[0].defaultExtension, "html");

    files.answer = "/srv/xsl/start.xslt";
    sheet->OnControl(S::kBrowseTransformation, ControlEvent::Clicked);
    EXPECT_EQ(C(S::kTransformation).text, "/srv/xsl/start.xslt");
    EXPECT_FALSE(files.requests[1].save);
    EXPECT_TRUE(files.requests[1].mustExist);
    EXPECT_EQ(files.requests[1].defaultExtension, "xsl");

    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(sheet->GetPreferences().GetRootIndex(), "default.html");
    EXPECT_EQ(sheet->GetPreferences().GetRootTransformation(), "/srv/xsl/start.xslt");
}

TEST_F(Pages, AStartPageSavedElsewhereShowsOnTheWelcomePageAndStays) {
    Started();
    Type(W::kOutputFolder, "/out");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(sheet->Next());
    }
    ASSERT_EQ(Active(), dialog::kServer);
    files.answer = "/srv/www/default.html";
    sheet->OnControl(S::kBrowseIndex, ControlEvent::Clicked);
    ASSERT_TRUE(sheet->Next());
    while (Active() != dialog::kWelcome) {
        ASSERT_TRUE(sheet->Back());
    }
    // The Welcome page shows where the report goes now, and Next keeps it there.
    EXPECT_EQ(C(W::kOutputFolder).text, "/srv/www");
    // Next stores what the Welcome field holds, so a field still showing "/out" would undo the
    // folder chosen on the Server page.
    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(sheet->GetPreferences().GetOutputFolder(), "/srv/www");
    // What is typed there afterwards is what counts.
    ASSERT_TRUE(sheet->Back());
    Type(W::kOutputFolder, "/elsewhere");
    ASSERT_TRUE(sheet->Next());
    EXPECT_EQ(sheet->GetPreferences().GetOutputFolder(), "/elsewhere");
}

// The stored wish to launch the editor is true, but no editor path is set. The box therefore shows
// checked and disabled, and Next stores false for it, while the browser choice is stored as
// clicked.
TEST_F(Pages, FinishWithoutAnEditorStoresNoEditorLaunch) {
    Make();
    sheet->GetPreferences().SetLaunchPml(true);
    sheet->GetPreferences().SetMustConfirmAllOptions(false);
    sheet->GetPreferences().SetShowAllOptions(false);
    sheet->Start();
    Type(W::kOutputFolder, "/out");
    ASSERT_TRUE(sheet->Next());
    ASSERT_EQ(Active(), dialog::kFinish);
    EXPECT_FALSE(C(F::kLaunchEditor).enabled);
    EXPECT_TRUE(C(F::kLaunchEditor).checked);
    Click(F::kLaunchBrowser, true);
    // The next page is the progress page, whose worker runs the (empty) request.
    ASSERT_TRUE(sheet->Next());
    sheet->JoinWorker();
    EXPECT_FALSE(sheet->GetPreferences().GetLaunchPml());
    EXPECT_TRUE(sheet->GetPreferences().GetAutoLaunch());
}

// Holds the worker inside the run so that a test can look at the page meanwhile. The worker sets
// `reached` when it resolves the set and then waits for `gate`. A test must open the gate before
// it joins the worker, or both wait forever, and must join before it ends, because these promises
// are destroyed before the base class's members.
struct ProgressPage : Pages {
    std::promise<void> gate;
    std::promise<void> reached;

    /// A set request with every option page skipped, Next to the progress page.
    void ToProgress(const std::string& output) {
        Make();
        ThroughToProgress(output);
    }
    // Split from ToProgress so that a test can act between Make and the run. A failed assertion
    // leaves this helper but not the test that called it.
    void ThroughToProgress(const std::string& output) {
        sheet->Report(1, "/cat", "/t/mine", "", 0, "", "t", nullptr, nullptr);
        sheet->GetPreferences().SetMustConfirmAllOptions(false);
        sheet->GetPreferences().SetShowAllOptions(false);
        sheet->Start();
        Type(W::kOutputFolder, output);
        ASSERT_TRUE(sheet->Next());
        ASSERT_TRUE(sheet->Next());
        ASSERT_EQ(Active(), dialog::kProgress);
    }

    void SetUp() override {
        Pages::SetUp();
        FakeSet& set = state->Add(kUserSet, "/t/mine");
        std::shared_future<void> open = gate.get_future().share();
        set.onResolve = [this, open] {
            reached.set_value();
            open.wait();
        };
    }
};

TEST_F(ProgressPage, RefusesCancelWhileRunningThenFinishes) {
    testsupport::TempDir dir;
    std::string errorLog = dir.path() + "/QuirramErrors.log";
    testsupport::writeFile(errorLog, "stale\r\n");
    ToProgress(dir.path());
    // From here on the worker is known to stand inside the set; without this wait the checks could
    // run before it got there.
    reached.get_future().wait();

    EXPECT_EQ(sheet->GetButtons(), kDisabledFinish);
    EXPECT_FALSE(sheet->CanCancelNow());
    EXPECT_FALSE(sheet->Cancel());
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            "Please be patient and wait for the report generator to complete."}));
    EXPECT_FALSE(sheet->Finish());
    EXPECT_FALSE(sheet->Back());

    gate.set_value();
    sheet->JoinWorker();
    EXPECT_EQ(sheet->GetButtons(), kFinish);
    EXPECT_EQ(sheet->GetLog().GetNewestLine(), "08:31:05 Done.");
    ASSERT_TRUE(sheet->Finish());
    EXPECT_EQ(sheet->GetResult(), WizardResult::Finished);
    // Only information lines: the old error log is gone.
    EXPECT_FALSE(std::filesystem::exists(errorLog));
    // Finish saved the preferences.
    CPersist stored;
    // A new CPersist reads the stored values, so this checks what was saved and not what the sheet
    // holds.
    EXPECT_EQ(stored.GetOutputFolder(), dir.path());
}

TEST_F(ProgressPage, FinishSaysWhatItCouldNotRemember) {
    testsupport::TempDir dir;
    // An output folder deeper than a stored preference may be long.
    std::string output = dir.path();
    // Each round adds 61 bytes, and the loop ends just past the limit: a folder of 20 bytes grows
    // to 81, 142, 203 and 264, over the 255 of the message below. Parts of 60 characters keep each
    // name within what a file system accepts.
    while (output.size() <= CPersist::kMaxTextBytes) {
        output += "/" + std::string(60, 'o');
    }
    std::filesystem::create_directories(output);
    gate.set_value();
    ToProgress(output);
    sheet->JoinWorker();
    ui.boxes.clear();
    ASSERT_TRUE(sheet->Finish());
    EXPECT_EQ(sheet->GetResult(), WizardResult::Finished);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            "The preference \"OutputFolder\" is longer than 255 bytes and is not "
                            "saved; the stored value is kept."}));
    CPersist stored;
    EXPECT_NE(stored.GetOutputFolder(), output);
}

TEST_F(ProgressPage, FinishNamesTheFirstTenOfManyUnsavedPreferences) {
    testsupport::TempDir dir;
    gate.set_value();
    ToProgress(dir.path());
    sheet->JoinWorker();
    for (int i = 0; i < 30; ++i) {
        // The numbers 100 to 129 have three digits each, so the sets sort the same as text and as
        // numbers, and "set 100" to "set 109" are the ten named. Each address of 300 bytes is over
        // the limit of 255.
        sheet->GetPreferences().SetHref("set " + std::to_string(100 + i), std::string(300, 'h'));
    }
    ui.boxes.clear();
    ASSERT_TRUE(sheet->Finish());
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& box = ui.boxes[0];
    // Ten lines and the closing one are divided by ten line ends; 30 less the 10 named leaves the
    // 20 in the last line.
    EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 10) << box;
    EXPECT_EQ(box.rfind("The preference \"Href\" of set \"set 100\" is longer", 0), 0u) << box;
    EXPECT_NE(box.find("set 109"), std::string::npos) << box;
    EXPECT_EQ(box.find("set 110"), std::string::npos) << box;
    EXPECT_TRUE(box.ends_with("\n... and 20 more.")) << box;
}

TEST_F(ProgressPage, WarningsGoToTheErrorLog) {
    testsupport::TempDir dir;
    gate.set_value();
    // Replaces the hook from SetUp before the run starts, so this run neither signals `reached`
    // nor waits for the gate.
    state->sets[0]->onResolve = [] { quirram::LogText(1, "Warning: a referee is missing"); };
    ToProgress(dir.path());
    sheet->JoinWorker();
    EXPECT_NE(sheet->GetLog().GetText().find("08:31:05 Warning: a referee is missing\r\n"),
              std::string::npos);
    ASSERT_TRUE(sheet->Finish());
    EXPECT_EQ(testsupport::readFile(dir.path() + "/QuirramErrors.log"),
              "Warning: a referee is missing\r\n");
}

TEST_F(ProgressPage, ALineBeforeTheRunIsNotKept) {
    testsupport::TempDir dir;
    gate.set_value();
    Make();
    // A warning of the model while the wizard opens the catalog.
    quirram::LogText(1, "Warning: while the catalog opens");
    ThroughToProgress(dir.path());
    sheet->JoinWorker();
    // A line of level 1 would be kept if it came during the run, so an empty list shows that
    // earlier lines do not count towards the run.
    EXPECT_TRUE(sheet->GetLog().GetKeptLines().empty());
    EXPECT_EQ(sheet->GetLog().GetText().find("while the catalog opens"), std::string::npos);
}

TEST_F(Pages, CancelBeforeTheProgressPageStoresNothing) {
    Started();
    Type(W::kOutputFolder, "/somewhere");
    ASSERT_TRUE(sheet->Next());
    EXPECT_TRUE(sheet->Cancel());
    EXPECT_EQ(sheet->GetResult(), WizardResult::Cancelled);
    // The sheet is destroyed first so that a save on its destruction would be noticed too.
    sheet.reset();
    platform::registry::Key prefs;
    // The key must not even exist: opening it fails, which is more than finding no values in it.
    EXPECT_NE(platform::registry::Key::root(platform::registry::Hive::LocalMachine)
                  .open(std::string(quirram::kSnapInKey) + "\\Preferences",
                        platform::registry::kRead, prefs),
              platform::registry::kSuccess);
}

}  // namespace
}  // namespace wizardtest
