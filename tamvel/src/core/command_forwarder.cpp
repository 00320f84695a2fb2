// Command forwarding to the resource editor control and the two catalog dialogs.
#include "command_forwarder.h"

#include "command_ids.h"
#include "platform/base/case.h"
#include "tamvel_strings.h"

namespace tamvel {

namespace {

/// The file name after the last separator.
std::string fileNameOf(const std::string& path) {
    size_t cut = path.find_last_of('/');
    // Only '/' separates: "/cat/Vesk.cat" gives "Vesk.cat", and a path without one is returned
    // whole.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

/// The folder before the last separator ("" when there is none); the root folder is "/".
std::string folderOf(const std::string& path) {
    size_t cut = path.find_last_of('/');
    // With the separator at 0, as in "/Vesk.cat", one character is kept; a length of 0 would lose
    // the root and look like a path with no folder.
    return cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
}

bool isVeskCat(const std::string& name) {
    // The whole name must match in any case, so "Vesk.cat" passes and "MyVesk.cat" does not.
    return platform::base::toUpper(name) == "VESK.CAT";
}

}  // namespace

void CommandForwarder::report(bool ok, unsigned messageId, bool whenIdle) {
    // The caller's control call has finished by the time this runs, so `busy` includes whatever
    // that call changed. A failure while busy is silent only for `whenIdle` commands.
    if (ok || (whenIdle && state_.busy != 0)) {
        return;
    }
    ui_.messageBox(LoadString(messageId), LoadString(IDS_ERROR), BoxKind::Error, messageId);
}

void CommandForwarder::reportCatalogFailure(unsigned messageId, const std::string& caption) {
    // The host's text says what failed; the control's says which file and why.
    std::string text = LoadString(messageId);
    // When the control has no explanation the host's text stands alone, without trailing blank
    // lines.
    if (const std::string why = control_.CatalogError(); !why.empty()) {
        text += "\n\n" + why;
    }
    ui_.messageBox(text, caption, BoxKind::Error, messageId);
}

// The result says whether the id was recognised, not whether the command worked. Failures are
// shown from here or from the helpers, so a caller has nothing left to report.
bool CommandForwarder::execute(int id) {
    // A reference, not a copy: if the control reports a new selection during a call, `s` shows the
    // new one afterwards.
    const Selection& s = state_.selection;
    switch (id) {
        case ID_ADD_FOLDER:
            report(control_.AddFolder(), IDS_ADD_FOLDER_FAILED, false);
            return true;
        case ID_NEW_FILE_SET:
            newFileSet();
            return true;
        case ID_REFRESH_CATALOG: {
            // A refresh reads every file of the catalog again: seconds for a large type file.
            ui_.waitCursor(true);
            const bool ok = control_.ReloadCatalog();
            // The cursor is restored before a message box can open, so the user does not answer it
            // under a wait cursor.
            ui_.waitCursor(false);
            // reportCatalogFailure has no busy test of its own, so the test that report() makes
            // for `whenIdle` commands is repeated here.
            if (!ok && state_.busy == 0) {
                reportCatalogFailure(IDS_REFRESH_FAILED, LoadString(IDS_ERROR));
            }
            return true;
        }
        case ID_SAVE_ALL:
            report(control_.SaveAll(), IDS_SAVE_FAILED, true);
            return true;
        case ID_CATALOG_PROPERTIES:
            catalogProperties();
            return true;
        case ID_NEW:
            newItem();
            return true;
        case ID_OPEN:
            report(control_.OpenResource(s), IDS_OPEN_RESOURCE_FAILED, true);
            return true;
        case ID_REMOVE:
        case ID_REMOVE_TOOLBAR:
            remove();
            return true;
        case ID_RENAME:
            report(control_.RenameResource(s), IDS_RENAME_FAILED, false);
            return true;
        case ID_SEARCH:
            report(control_.SearchItem(), IDS_SEARCH_FAILED, true);
            return true;
        case ID_COPY:
            copy();
            return true;
        case ID_PASTE:
            paste();
            return true;
        case ID_TRANSLATE:
            report(control_.TranslateResource(s), IDS_TRANSLATE_FAILED, false);
            return true;
        case ID_PROPERTIES:
            properties();
            return true;
        case ID_OPTIONS:
            if (state_.busy != 0) {
                ui_.focusView();
            } else {
                control_.ShowOptions();
            }
            return true;
        case ID_NEW_RESOURCE_TOOLBAR:
            // The tool-bar button follows the selection: on the catalog it makes a file set,
            // elsewhere it acts like the menu's New. The Properties button splits the same way.
            if (s.itemType == kItemCatalog) {
                newFileSet();
            } else {
                newItem();
            }
            return true;
        case ID_PROPERTIES_TOOLBAR:
            if (s.itemType == kItemCatalog) {
                catalogProperties();
            } else {
                properties();
            }
            return true;
        case ID_OPEN_CATALOG:
            openCatalog();
            return true;
        case ID_NEW_CATALOG:
            newCatalog();
            return true;
        default:
            return false;
    }
}

void CommandForwarder::newFileSet() {
    const Selection& s = state_.selection;
    report(control_.NewFileSet(s.text1, s.itemType), IDS_NEW_FILE_SET_FAILED, false);
}

void CommandForwarder::catalogProperties() {
    report(control_.ShowCatalogProperties(), IDS_CATALOG_PROPERTIES_FAILED, false);
}

void CommandForwarder::properties() {
    report(control_.ShowResourceProperties(state_.selection), IDS_PROPERTIES_FAILED, true);
}

void CommandForwarder::newItem() {
    const Selection& s = state_.selection;
    // Folders and language files both go through NewFileSet, and the item type passed along tells
    // the control which is meant. Every other type goes to NewResource with the full selection.
    bool ok = s.itemType == kItemFolder || s.itemType == kItemLanguageFiles
                  ? control_.NewFileSet(s.text1, s.itemType)
                  : control_.NewResource(s);
    report(ok, IDS_NEW_RESOURCE_FAILED, false);
}

void CommandForwarder::remove() {
    const Selection& s = state_.selection;
    // A folder is removed as a file set, and its failure shows even while the control is busy; a
    // failed delete of a single resource shows only when it is idle.
    if (s.itemType == kItemFolder) {
        report(control_.RemoveFileSet(s.text1, s.itemType), IDS_REMOVE_FILE_SET_FAILED, false);
    } else {
        report(control_.DeleteResource(s), IDS_DELETE_RESOURCE_FAILED, true);
    }
    // Requested after a failure as well.
    ui_.requestRepaint();
}

void CommandForwarder::copy() {
    // Old marks go first so that two kinds are not marked at once. If the copy then fails while
    // idle, no mark is left and Paste stays disabled.
    state_.clearMarks();
    // The paste rule for resource strings compares this text with the target's text5.
    state_.copiedText = state_.selection.text5;
    bool ok = control_.CopyResource(state_.selection);
    // A failed call while the control is busy still counts as a copy, so the mark is set and no
    // message appears.
    if (ok || state_.busy != 0) {
        state_.markItemType(state_.selection.itemType);
    } else {
        report(false, IDS_COPY_FAILED, true);
    }
}

void CommandForwarder::paste() {
    ui_.waitCursor(true);
    bool ok = control_.PasteResource(state_.selection);
    // Ends before report(), which may wait for the user in a message box.
    ui_.waitCursor(false);
    report(ok, IDS_PASTE_FAILED, false);
}

void CommandForwarder::openCatalog() {
    // While the control is busy no dialog opens; the view gets the focus instead.
    if (state_.busy != 0) {
        ui_.focusView();
        return;
    }
    if (catalogFolder_.empty()) {
        return;
    }
    FileDialogRequest request{
        false, LoadString(IDS_OPEN_CATALOG), catalogFolder_, "", "*.cat", kCatalogFilter};
    std::string path;
    if (!ui_.fileDialog(request, &path)) {
        return;
    }
    // The filter lets every .cat file through, so the exact name has to be checked after the
    // dialog.
    if (!isVeskCat(fileNameOf(path))) {
        ui_.messageBox(LoadString(IDS_MUST_BE_VESK_CAT), LoadString(IDS_OPEN_CATALOG),
                       BoxKind::Exclamation, IDS_MUST_BE_VESK_CAT);
        return;
    }
    if (!ui_.fileExists(path)) {
        return;
    }
    // The control takes the folder, not the file: "/cat/Types/vesk.cat" is opened as "/cat/Types".
    if (!control_.OpenCatalog(folderOf(path))) {
        reportCatalogFailure(IDS_CATALOG_DETAILS_FAILED, LoadString(IDS_ERROR));
    }
}

void CommandForwarder::newCatalog() {
    if (state_.busy != 0) {
        ui_.focusView();
        return;
    }
    if (catalogFolder_.empty()) {
        return;
    }
    const std::string caption = LoadString(IDS_NEW_CATALOG);
    FileDialogRequest request{true, caption, catalogFolder_, "Vesk.cat", "*.cat", kCatalogFilter};
    std::string path;
    if (!ui_.fileDialog(request, &path)) {
        return;
    }
    // A catalog may not lie directly in the root folder.
    auto inRoot = [](const std::string& p) {
        // A path is in the root when all that follows its first separator is the file name.
        // "/Vesk.cat" leaves "Vesk.cat" and matches; "/cat/Vesk.cat" leaves "cat/Vesk.cat" and
        // does not. An empty path or a bare name does not match either.
        size_t first = p.find('/');
        std::string rest = first == std::string::npos ? std::string() : p.substr(first + 1);
        return !p.empty() && platform::base::equalsNoCase(rest, fileNameOf(p));
    };
    // Asks until the path lies in a folder or the user cancels; each round overwrites `path`.
    while (inRoot(path)) {
        ui_.messageBox(LoadString(IDS_VALID_FOLDER), caption, BoxKind::Exclamation,
                       IDS_VALID_FOLDER);
        FileDialogRequest again{true, "", "", "Vesk.cat", "*.cat", kCatalogFilter};
        if (!ui_.fileDialog(again, &path)) {
            return;
        }
    }
    // Checked after the loop because the path may come from a later dialog than the first.
    if (!isVeskCat(fileNameOf(path))) {
        ui_.messageBox(LoadString(IDS_MUST_BE_VESK_CAT), caption, BoxKind::Exclamation,
                       IDS_MUST_BE_VESK_CAT);
        return;
    }
    const std::string folder = folderOf(path);
    // An existing catalog is opened rather than created over, and the question below is skipped.
    if (ui_.fileExists(path)) {
        if (!control_.OpenCatalog(folder)) {
            reportCatalogFailure(IDS_CATALOG_DETAILS_FAILED, LoadString(IDS_ERROR));
        }
        return;
    }
    // Any answer but Yes, closing the box included, creates nothing.
    if (ui_.messageBox(LoadString(IDS_CREATE_QUESTION), caption, BoxKind::Question,
                       IDS_CREATE_QUESTION) != BoxAnswer::Yes) {
        return;
    }
    if (!control_.CreateCatalog(folder)) {
        reportCatalogFailure(IDS_CREATE_CATALOG_FAILED, caption);
    }
}

}  // namespace tamvel
