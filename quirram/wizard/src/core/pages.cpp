// The pages of the report wizard.
#include "quirram/wizard/pages.h"

#include <algorithm>

#include "platform/base/case.h"
#include "quirram/model/core/running_report.h"
#include "quirram/wizard/job_set.h"
#include "quirram/wizard/sheet.h"

namespace quirram {

namespace {

// Folder browser flags of the output folder and of the templates folder.
constexpr uint32_t kOutputBrowseFlags = 0x1041;
constexpr uint32_t kTemplatesBrowseFlags = 0x1241;

// The text of a list: its selected item.
std::string ListText(const ControlState& list) {
    // A selection of -1 (none) and an index past the end both give an empty string, so callers can
    // test the text instead of checking the index again.
    if (list.selection < 0 || static_cast<size_t>(list.selection) >= list.items.size()) {
        return {};
    }
    return list.items[static_cast<size_t>(list.selection)];
}

// Splits at the last slash or backslash: (before, after); before is empty without one.
std::pair<std::string, std::string> SplitAtLastSeparator(const std::string& path) {
    // "/out/index.html" gives ("/out", "index.html"). "/index.html" gives an empty first part as
    // well, so a caller that must tell the root folder from a bare name has to look for the
    // separator itself.
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, cut), path.substr(cut + 1)};
}

// The folder a templates location names, as the report reads it: a "file://" address is its
// path, a relative folder lies under the output folder. Empty when none is typed.
std::string TemplatesFolderOf(std::string location, const std::string& outputFolder) {
    if (location.rfind("file://", 0) == 0) {
        location.erase(0, 7);
    }
    if (location.empty() || location[0] == '/' || outputFolder.empty()) {
        return location;
    }
    // "templates" under "/out" or "/out/" becomes "/out/templates" either way; the test on the
    // last character keeps the slash from doubling.
    return outputFolder.back() == '/' ? outputFolder + location : outputFolder + "/" + location;
}

}  // namespace

void CPage::Initialize(CSheet& sheet) {
    OnInitDialog(sheet);
    // Set only after OnInitDialog has returned, so a page whose set-up threw does not count as
    // initialized.
    initialized_ = true;
}

// Gives null for an id without an entry and adds nothing to the map, so callers must test the
// result.
const ControlState* CPage::FindControl(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

// ---- Welcome ----

void CPageWelcome::OnInitDialog(CSheet& sheet) {
    CPersist& prefs = sheet.GetPreferences();
    SetExplanation(140, kProductName, kProductVersion, sheet.GetTitle());
    SetTextId(kLocationLabel, 141);
    SetTextId(kShowAll, 142);
    SetTextId(kHosting, 241);
    Control(kBrowse).text = "...";
    ControlState& target = Control(kTarget);
    target.items = {"XML", "Talvo"};
    // Stays -1 when the stored platform matches neither entry. The target text is then empty, and
    // the page behaves as for any target other than "Talvo".
    target.selection = -1;
    // The preference says "xml" or "talvo"; the list shows "XML" and "Talvo".
    for (size_t i = 0; i < target.items.size(); ++i) {
        if (platform::base::equalsNoCase(target.items[i], prefs.GetTargetPlatform())) {
            target.selection = static_cast<int>(i);
        }
    }
    target.text = ListText(target);
    Control(kOutputFolder).text = prefs.GetOutputFolder();
    Control(kHost).text = prefs.GetHost();
    SetCheck(kHosting, prefs.GetPrepareForHosting());
    // While every option must be confirmed, every option page is shown.
    SetCheck(kShowAll, prefs.GetShowAllOptions() || prefs.GetMustConfirmAllOptions());
    // Comes after the target and the hosting box are filled in, because the enabling is worked out
    // from those two controls.
    UpdateEnabling(sheet);
}

// Only the enabling is decided here. The ticks and the host text are not reset, so a user who
// tries "Talvo" and goes back to "XML" finds the earlier choices in place.
void CPageWelcome::UpdateEnabling(CSheet& sheet) {
    if (ListText(Control(kTarget)) == "Talvo") {
        Enable(kHost, false);
        Enable(kHosting, false);
        Enable(kShowAll, false);
        return;
    }
    Enable(kHost, Control(kHosting).checked);
    Enable(kHosting, true);
    // When every option must be confirmed the box is locked; OnInitDialog has ticked it already,
    // so the user cannot take the option pages out of the path.
    Enable(kShowAll, !sheet.GetPreferences().GetMustConfirmAllOptions());
}

void CPageWelcome::UpdateButtons() {
    bool incomplete = Control(kOutputFolder).text.empty() ||
                      (Control(kHosting).checked && Control(kHost).text.empty());
    SetButtons(incomplete ? kNoButtons : kNext);
}

void CPageWelcome::OnSetActive(CSheet& sheet) {
    // A start page saved in another folder (the Server page) moved the report there: coming
    // back shows where it goes now, so Next does not put it back unseen.
    Control(kOutputFolder).text = sheet.GetPreferences().GetOutputFolder();
    UpdateButtons();
}

void CPageWelcome::OnControl(CSheet& sheet, int id, ControlEvent) {
    switch (id) {
        case kBrowse:
            // Without a browser the button does nothing, and a cancelled browse leaves the typed
            // folder as it was.
            if (IFolderBrowser* browser = sheet.GetFolderBrowser()) {
                // It starts where the typed folder is, not where the user must look for it.
                if (auto folder = browser->BrowseFolder(LoadText(179), kOutputBrowseFlags,
                                                        Control(kOutputFolder).text)) {
                    Control(kOutputFolder).text = *folder;
                }
            }
            break;
        case kTarget:
            Control(kTarget).text = ListText(Control(kTarget));
            UpdateEnabling(sheet);
            break;
        case kHosting:
            UpdateEnabling(sheet);
            break;
        // Typed edits end up here: their text is in the control state before this call, so only
        // the buttons remain to be worked out.
        default:
            break;
    }
    UpdateButtons();
}

// Stores the page's choices, then returns the id of the page to show next. "Talvo" goes straight
// to the progress page; other targets go to the User page when all options are wanted, else to the
// Finish page.
int CPageWelcome::OnWizardNext(CSheet& sheet) {
    CPersist& prefs = sheet.GetPreferences();
    prefs.SetOutputFolder(Control(kOutputFolder).text);
    prefs.SetPrepareForHosting(Control(kHosting).checked);
    prefs.SetHost(Control(kHost).text);
    prefs.SetShowAllOptions(Control(kShowAll).checked);
    std::string target = ListText(Control(kTarget));
    prefs.SetTargetPlatform(target);
    // Records this page in the sheet's history, from which PopPage later takes the id to return
    // to.
    sheet.PushPage(GetDialogId());
    if (target == "Talvo") {
        return dialog::kProgress;
    }
    return Control(kShowAll).checked ? dialog::kUser : dialog::kFinish;
}

// ---- User ----

IJobSet* CPageUser::CurrentSet(CSheet& sheet) const {
    // The set is looked up by label on each call instead of being kept as a pointer. Should two
    // sets share a label, the first in catalog order is found; null means no match, and callers
    // must allow for it.
    for (IJobSet* set : sheet.GetCatalog().GetSets()) {
        if (set->GetLabel() == current_) {
            return set;
        }
    }
    return nullptr;
}

void CPageUser::OnInitDialog(CSheet& sheet) {
    SetExplanation(148, GetStdWebHref());
    SetTextId(kSetLabel, 149);
    SetTextId(kExclude, 150);
    SetTextId(kLocationGroup, 178);
    SetTextId(kLocal, 151);
    SetTextId(kRemote, 152);
    std::string requested;
    // Option 1 is compared with the sets' simple names to choose the set shown first. Without a
    // match the selection stays on the first label in sorted order.
    sheet.GetOption(1, requested);
    std::vector<IJobSet*> sets = sheet.GetCatalog().GetSets();
    // Sorts the local vector, not the catalog's own order. It has to happen before the loop, which
    // uses one index for both the sets and the list rows.
    std::sort(sets.begin(), sets.end(),
              [](IJobSet* a, IJobSet* b) { return a->GetLabel() < b->GetLabel(); });
    ControlState& list = Control(kSets);
    list.items.clear();
    list.selection = sets.empty() ? -1 : 0;
    bool found = false;
    for (size_t i = 0; i < sets.size(); ++i) {
        list.items.push_back(sets[i]->GetLabel());
        // Once a match is found later ones are ignored, so of several sets with the requested
        // simple name the one whose label sorts first is selected.
        if (!found && platform::base::equalsNoCase(sets[i]->GetSimpleName(), requested)) {
            list.selection = static_cast<int>(i);
            found = true;
        }
    }
    list.text = ListText(list);
    // The label in current_ is the key for the set's preferences. It is empty when the catalog has
    // no sets, and the other methods take that as "nothing to edit".
    current_ = list.text;
    ShowOptions(sheet);
}

void CPageUser::ShowOptions(CSheet& sheet) {
    if (current_.empty()) {
        Update(sheet);
        return;
    }
    CPersist& prefs = sheet.GetPreferences();
    SetCheck(kExclude, prefs.GetExclude(current_));
    bool local = prefs.GetLocal(current_);
    SetCheck(kLocal, local);
    SetCheck(kRemote, !local);
    std::string href = prefs.GetHref(current_);
    IJobSet* set = CurrentSet(sheet);
    // The href edit is enabled only from scope 3 up, so the user could not type a missing href for
    // a set below that. Such a set gets the location it carries itself.
    if (href.empty() && set != nullptr && set->GetIdentity().GetScope() < 3) {
        href = set->GetLocationHref();
        // Showing it is a change of the edit, which stores it as the set's href.
        prefs.SetHref(current_, href);
    }
    Control(kHref).text = href;
    // Must follow SetHref: Update reads the href from the preferences, not from the edit. Run
    // earlier, it would lock the list and withhold Next for a remote set that has just been given
    // its href.
    Update(sheet);
}

// Works out enabling and buttons from the preferences rather than from the check boxes, so a
// handler has to store its change before calling this.
void CPageUser::Update(CSheet& sheet) {
    if (current_.empty()) {
        // With no set to edit, all controls are disabled, but Back and Next stay on offer so that
        // the page does not block the wizard.
        for (int id : {kSets, kExclude, kLocationGroup, kLocal, kRemote, kHref}) {
            Enable(id, false);
        }
        SetButtons(kBack | kNext);
        return;
    }
    CPersist& prefs = sheet.GetPreferences();
    bool excluded = prefs.GetExclude(current_);
    bool local = prefs.GetLocal(current_);
    bool hasHref = !prefs.GetHref(current_).empty();
    IJobSet* set = CurrentSet(sheet);
    // A label without a set counts as scope 0, which keeps the href edit disabled.
    uint32_t scope = set != nullptr ? set->GetIdentity().GetScope() : 0;
    Enable(kExclude, true);
    Enable(kLocationGroup, !excluded);
    Enable(kLocal, !excluded);
    Enable(kRemote, !excluded);
    Enable(kHref, !excluded && !local && scope >= 3);
    // The list is locked in one case: the set is included, remote and has no href. The user must
    // complete or change it before choosing another set. The button line below tests the same
    // condition the other way round and then withholds Next.
    Enable(kSets, !(!excluded && !local && !hasHref));
    SetButtons(excluded || local || hasHref ? (kBack | kNext) : kBack);
}

void CPageUser::OnSetActive(CSheet& sheet) {
    Update(sheet);
}

// Each change is written to the preferences at once under current_, so moving to another set in
// the list loses nothing.
void CPageUser::OnControl(CSheet& sheet, int id, ControlEvent) {
    CPersist& prefs = sheet.GetPreferences();
    switch (id) {
        case kSets: {
            ControlState& list = Control(kSets);
            list.text = ListText(list);
            current_ = list.text;
            ShowOptions(sheet);
            // Returns directly because ShowOptions has ended in Update already.
            return;
        }
        case kExclude:
            if (!current_.empty()) {
                prefs.SetExclude(current_, Control(kExclude).checked);
            }
            break;
        case kLocal:
        case kRemote:
            if (!current_.empty()) {
                // Both radio buttons stand for one preference, and both ticks are rewritten from
                // it so that exactly one is set.
                bool local = id == kLocal;
                prefs.SetLocal(current_, local);
                SetCheck(kLocal, local);
                SetCheck(kRemote, !local);
            }
            break;
        case kHref:
            if (!current_.empty()) {
                prefs.SetHref(current_, Control(kHref).text);
            }
            break;
        default:
            break;
    }
    Update(sheet);
}

// ---- Languages ----

void CPageLanguages::AddLanguages(const std::string& list) {
    // Appends to what preferred_ already holds. Empty tokens and repeats are dropped and the first
    // place wins: ENU, DEU, ENU leaves ENU, DEU. The comparison is case-sensitive.
    CStringEnum tokens(list, ",;");
    std::string token;
    while (tokens.Next(token)) {
        if (!token.empty() &&
            std::find(preferred_.begin(), preferred_.end(), token) == preferred_.end()) {
            preferred_.push_back(token);
        }
    }
}

// Joins the keys in order with ';' between them, so ENU and DEU give "ENU;DEU" and an empty list
// gives an empty string. AddLanguages can read the result back.
std::string CPageLanguages::GetPreferredKeys() const {
    std::string keys;
    for (const std::string& key : preferred_) {
        if (!keys.empty()) {
            keys += ';';
        }
        keys += key;
    }
    return keys;
}

void CPageLanguages::OnInitDialog(CSheet& sheet) {
    SetExplanation(155);
    SetTextId(kKnownLabel, 156);
    SetTextId(kPreferredLabel, 157);
    SetTextId(kUp, 158);
    SetTextId(kDown, 159);
    Control(kAdd).text = "&>>";
    Control(kRemove).text = "&<<";
    AddLanguages(sheet.GetPreferences().GetLanguages());

    table_.clear();
    tableRead_ = false;
    uint32_t count = 0;
    ILanguageTable* languages = sheet.GetLanguageTable();
    if (languages != nullptr && languages->GetCount(count)) {
        tableRead_ = true;
        // Ends at the first failure, and at the count the library gave.
        for (uint32_t index = 1; index <= count; ++index) {
            LanguageInfo info;
            if (!languages->GetInfo(index, info)) {
                break;
            }
            info.key = info.key.substr(0, 3);
            // Keyed by name because the lists show names and KeyOfName must get from a name back
            // to its key. A later row with the same name replaces the earlier one.
            table_[info.name] = info;
        }
    }
    ControlState& known = Control(kKnown);
    ControlState& preferred = Control(kPreferred);
    known.items.clear();
    preferred.items.clear();
    // The known list has to come out sorted by name, since Move later inserts into it with a
    // binary search.
    for (const auto& [name, info] : table_) {
        bool wanted = std::find(preferred_.begin(), preferred_.end(), info.key) != preferred_.end();
        (wanted ? preferred : known).items.push_back(name);
    }
    known.selection = -1;
    preferred.selection = -1;
}

void CPageLanguages::UpdateButtons() {
    const ControlState& known = Control(kKnown);
    const ControlState& preferred = Control(kPreferred);
    // The cast comes before the subtraction, so an empty list gives -1; the unsigned size minus
    // one would wrap round to a huge number.
    int last = static_cast<int>(preferred.items.size()) - 1;
    Enable(kAdd, known.selection >= 0);
    Enable(kRemove, preferred.selection >= 0);
    // With three preferred languages, last is 2: row 0 offers only Down, row 1 both, row 2 only
    // Up, and no selection neither.
    Enable(kUp, preferred.selection > 0);
    Enable(kDown, preferred.selection >= 0 && preferred.selection < last);
    SetButtons(kBack | kNext);
}

void CPageLanguages::OnSetActive(CSheet&) {
    UpdateButtons();
}

// Takes the selected name out of one list and puts it into the other, either at its sorted place
// or at the end. Without a valid selection nothing changes.
void CPageLanguages::Move(int from, int to, bool sortTarget) {
    ControlState& source = Control(from);
    ControlState& target = Control(to);
    if (source.selection < 0 || static_cast<size_t>(source.selection) >= source.items.size()) {
        return;
    }
    size_t index = static_cast<size_t>(source.selection);
    // A copy, not a reference, because the erase below would leave a reference pointing at another
    // element or past the end.
    std::string name = source.items[index];
    source.items.erase(source.items.begin() + static_cast<std::ptrdiff_t>(index));
    // The selection stays at the same index and so falls on the following name, which allows
    // repeated presses. Taking B from A, B, C selects C; taking C, the last, leaves nothing
    // selected.
    source.selection = index < source.items.size() ? static_cast<int>(index) : -1;
    if (sortTarget) {
        // The selection must be adjusted before the insert, which invalidates this iterator. With
        // German and Welsh listed and Welsh selected at 1, Italian goes in at 1 and the selection
        // moves to 2. A selection of -1 is below every position and stays.
        auto at = std::lower_bound(target.items.begin(), target.items.end(), name);
        // The sorted list keeps its selected language selected, wherever the new one goes.
        if (target.selection >= at - target.items.begin()) {
            ++target.selection;
        }
        target.items.insert(at, name);
    } else {
        target.items.push_back(name);
    }
}

void CPageLanguages::OnControl(CSheet&, int id, ControlEvent event) {
    ControlState& preferred = Control(kPreferred);
    if (id == kAdd || (id == kKnown && event == ControlEvent::DoubleClicked)) {
        Move(kKnown, kPreferred, false);
    } else if (id == kRemove || (id == kPreferred && event == ControlEvent::DoubleClicked)) {
        Move(kPreferred, kKnown, true);
    } else if (id == kUp && preferred.selection > 0) {
        // The condition above guarantees a selection of at least 1, so i - 1 cannot wrap, whatever
        // state the button was in.
        auto i = static_cast<size_t>(preferred.selection);
        std::swap(preferred.items[i], preferred.items[i - 1]);
        --preferred.selection;
    } else if (id == kDown && preferred.selection >= 0 &&
               static_cast<size_t>(preferred.selection) + 1 < preferred.items.size()) {
        auto i = static_cast<size_t>(preferred.selection);
        std::swap(preferred.items[i], preferred.items[i + 1]);
        ++preferred.selection;
    }
    UpdateButtons();
}

std::string CPageLanguages::KeyOfName(const std::string& name) const {
    auto it = table_.find(name);
    return it == table_.end() ? std::string() : it->second.key;
}

int CPageLanguages::OnWizardNext(CSheet& sheet) {
    // Without a language table the lists are empty: keep the stored keys rather than wipe them.
    if (tableRead_) {
        preferred_.clear();
        // Reads the list from top to bottom, so the order the user made with Up and Down becomes
        // the order of the stored keys.
        for (const std::string& name : Control(kPreferred).items) {
            std::string key = KeyOfName(name);
            if (!key.empty()) {
                preferred_.push_back(key);
            }
        }
    }
    sheet.GetPreferences().SetLanguages(GetPreferredKeys());
    return CPage::OnWizardNext(sheet);
}

// ---- Tools ----

void CPageTools::OnInitDialog(CSheet& sheet) {
    CPersist& prefs = sheet.GetPreferences();
    SetExplanation(161);
    SetTextId(kLinkStandard, 162, GetStdWebHref("templates"));
    SetTextId(kSpecify, 163);
    SetTextId(kLocationLabel, 164);
    Control(kBrowse).text = "...";
    // Local templates are the link's folder alone (its href holds the remote location then).
    // Remote ones leave the edit empty: their web address taken as a local folder made a report
    // that pointed at "file:///<output>/http://...".
    const drf::CLink& templates = prefs.GetTemplates();
    Control(kLocation).text = templates.IsLocal() ? templates.GetFolder() : std::string();
    // When the report is prepared for hosting, the page starts on the standard link even if a
    // local folder is stored. The folder stays in the edit, so choosing the other option brings it
    // back.
    SetMode(templates.IsLocal() && !prefs.GetPrepareForHosting());
}

// Changes local_, both radio ticks and the enabling together. OnWizardNext and UpdateButtons read
// local_ rather than the ticks, so a change of mode has to go through here.
void CPageTools::SetMode(bool local) {
    local_ = local;
    SetCheck(kSpecify, local);
    SetCheck(kLinkStandard, !local);
    for (int id : {kLocationLabel, kLocation, kBrowse}) {
        Enable(id, local);
    }
    UpdateButtons();
}

void CPageTools::UpdateButtons() {
    // Next is withheld only in local mode with an empty location; the standard link needs no
    // input.
    SetButtons(!local_ || !Control(kLocation).text.empty() ? (kBack | kNext) : kBack);
}

void CPageTools::OnSetActive(CSheet&) {
    UpdateButtons();
}

void CPageTools::OnControl(CSheet& sheet, int id, ControlEvent) {
    switch (id) {
        case kLinkStandard:
            SetMode(false);
            break;
        case kSpecify:
            SetMode(true);
            break;
        case kBrowse:
            if (IFolderBrowser* browser = sheet.GetFolderBrowser()) {
                // It starts at the typed folder, as the output folder's browser does.
                std::string start = TemplatesFolderOf(Control(kLocation).text,
                                                      sheet.GetPreferences().GetOutputFolder());
                if (auto folder =
                        browser->BrowseFolder(LoadText(191), kTemplatesBrowseFlags, start)) {
                    // The path keeps its case: the file system tells names of other case apart.
                    Control(kLocation).text = "file://" + *folder;
                }
            }
            break;
        default:
            break;
    }
    UpdateButtons();
}

int CPageTools::OnWizardNext(CSheet& sheet) {
    drf::CLink& templates = sheet.GetPreferences().GetTemplates();
    templates.SetLocal(local_);
    if (!local_) {
        templates.SetHref(GetStdWebHref());
        templates.SetFolder("templates");
    } else {
        // The whole location as the folder: the same location as a split into base and folder
        // would give, and the form in which the report reads a local folder (a "file://"
        // address of a chosen folder is kept as its path).
        std::string location = Control(kLocation).text;
        if (location.rfind("file://", 0) == 0) {
            location.erase(0, 7);
        }
        // Clears the href that an earlier remote choice may have left, so that the folder alone
        // gives the location.
        templates.SetHref("");
        templates.SetFolder(location);
    }
    return CPage::OnWizardNext(sheet);
}

// ---- AutoDependencies ----

void CPageAutoDependencies::OnInitDialog(CSheet& sheet) {
    SetExplanation(166);
    SetTextId(kAutoDependencies, 167);
    SetCheck(kAutoDependencies, sheet.GetPreferences().GetAutoDependencies());
}

int CPageAutoDependencies::OnWizardNext(CSheet& sheet) {
    // Unlike the User page, which writes each click through, this page leaves the preference alone
    // until Next.
    sheet.GetPreferences().SetAutoDependencies(Control(kAutoDependencies).checked);
    return CPage::OnWizardNext(sheet);
}

// ---- Server ----

void CPageServer::OnInitDialog(CSheet& sheet) {
    SetExplanation(169);
    SetTextId(kRootIndexLabel, 170);
    SetTextId(kTransformationLabel, 171);
    Control(kBrowseIndex).text = "...";
    Control(kBrowseTransformation).text = "...";
    Control(kRootIndex).text = sheet.GetPreferences().GetRootIndex();
    Control(kTransformation).text = sheet.GetPreferences().GetRootTransformation();
}

void CPageServer::UpdateButtons() {
    bool complete = !Control(kRootIndex).text.empty() && !Control(kTransformation).text.empty();
    SetButtons(complete ? (kBack | kNext) : kBack);
}

void CPageServer::OnSetActive(CSheet&) {
    UpdateButtons();
}

void CPageServer::OnControl(CSheet& sheet, int id, ControlEvent) {
    IFileDialog* files = sheet.GetFileDialog();
    if (id == kBrowseIndex && files != nullptr) {
        FileDialogRequest request;
        request.save = true;
        request.initialName = Control(kRootIndex).text;
        // Saving where the dialog starts moves the report there: it starts where it goes now.
        request.initialFolder = sheet.GetPreferences().GetOutputFolder();
        request.defaultExtension = "html";
        request.filter = LoadText(192);
        if (auto path = files->ChooseFile(request)) {
            auto [folder, name] = SplitAtLastSeparator(*path);
            Control(kRootIndex).text = name;
            // The folder part is empty in two cases. A bare "index.html" has no separator and
            // leaves the output folder unchanged, while "/index.html" lies in the root and sets it
            // to "/".
            if (path->find_last_of("/\\") != std::string::npos) {
                sheet.GetPreferences().SetOutputFolder(folder.empty() ? "/" : folder);
            }
        }
    } else if (id == kBrowseTransformation && files != nullptr) {
        FileDialogRequest request;
        request.initialName = Control(kTransformation).text;
        request.defaultExtension = "xsl";
        request.filter = LoadText(193);
        request.mustExist = true;
        if (auto path = files->ChooseFile(request)) {
            // Keeps the full path, whereas the root index keeps only its name and passes its
            // folder to the output folder preference.
            Control(kTransformation).text = *path;
        }
    }
    UpdateButtons();
}

int CPageServer::OnWizardNext(CSheet& sheet) {
    sheet.GetPreferences().SetRootIndex(Control(kRootIndex).text);
    sheet.GetPreferences().SetRootTransformation(Control(kTransformation).text);
    return CPage::OnWizardNext(sheet);
}

// ---- Finish ----

void CPageFinish::OnInitDialog(CSheet& sheet) {
    CPersist& prefs = sheet.GetPreferences();
    SetExplanation(173);
    SetTextId(kLaunchBrowser, 174);
    SetTextId(kLaunchEditor, 250);
    SetCheck(kLaunchBrowser, prefs.GetAutoLaunch());
    SetCheck(kLaunchEditor, prefs.GetLaunchPml());
    // The editor can be chosen only when a path for it is stored. The tick set above may still be
    // on while the box is disabled.
    Enable(kLaunchEditor, !prefs.GetPmlPath().empty());
}

int CPageFinish::OnWizardNext(CSheet& sheet) {
    CPersist& prefs = sheet.GetPreferences();
    prefs.SetAutoLaunch(Control(kLaunchBrowser).checked);
    // The path is tested again because a disabled box can carry a tick from the stored preference;
    // without the test that tick would be saved as a wish to launch.
    prefs.SetLaunchPml(Control(kLaunchEditor).checked && !prefs.GetPmlPath().empty());
    return CPage::OnWizardNext(sheet);
}

// ---- Progress ----

void CPageProgress::OnInitDialog(CSheet&) {
    SetExplanation(224);
}

void CPageProgress::OnSetActive(CSheet& sheet) {
    // The page may become active more than once, but the run belongs to the first time; a later
    // visit must not clear its log.
    if (started_) {
        return;
    }
    started_ = true;
    // The log is emptied before the worker starts, since clearing it afterwards could wipe lines
    // the run had already written.
    sheet.GetLog().Clear();
    Control(kLog).text.clear();
    sheet.StartWorker();
}

// Worked out on each call instead of being stored with SetButtons, so the answer follows the state
// of the run. Back and Next are not offered from here.
unsigned CPageProgress::GetButtons() const {
    return IsFinished() ? kFinish : kDisabledFinish;
}

bool CPageProgress::OnQueryCancel(CSheet& sheet) {
    // From the start of the run until its end the wizard must stay open, because the worker runs
    // on the sheet and uses its catalog, jobs and preferences. Before and after that, cancelling
    // is allowed.
    if (started_ && !IsFinished()) {
        sheet.GetUi().Message(LoadText(225), BoxIcon::Exclamation);
        return false;
    }
    return true;
}

bool CPageProgress::OnWizardFinish(CSheet& sheet) {
    // A file that cannot be written is not reported: the run's lines were shown already.
    sheet.GetLog().WriteErrorLog(sheet.GetPreferences().GetOutputFolder());
    return true;
}

}  // namespace quirram
