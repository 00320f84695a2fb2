// The hint document: opening a report folder, saving its usage hints.
#include "pemlin/pml_doc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "pemlin/pml_ui.h"
#include "pemlin/strings.h"
#include "pemlin/xml_file.h"
#include "platform/base/error_text.h"
#include "platform/base/format.h"
#include "platform/base/latin1.h"
#include "quirram/model/report/report_page.h"

namespace pemlin {

namespace {

namespace fs = std::filesystem;

/// A path as a message names it: as the title and the recent-file list show it.
std::string shown(const std::string& path) {
    return platform::base::pathAsShown(path);
}

/// The path without its "." parts and doubled slashes, which name the same file: one folder
/// has one spelling in the title and the recent-file list. A ".." stays, which a link before
/// it would make another folder.
std::string withoutDots(const std::string& path) {
    std::string out;
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view part(path.data() + at, end - at);
        if (!part.empty() && part != ".") {
            if (!out.empty() || path.front() == '/') {
                out += '/';
            }
            out += part;
        }
        at = end + 1;
    }
    if (out.empty()) {
        out.push_back(!path.empty() && path.front() == '/' ? '/' : '.');
    }
    return out;
}

/// Shows the wait cursor while it lives.
class BusyScope {
public:
    explicit BusyScope(CPmlUi& ui) : ui_(ui) { ui_.SetBusy(true); }
    ~BusyScope() { ui_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CPmlUi& ui_;
};

}  // namespace

CPmlDoc::DiskStamp CPmlDoc::StampOf(const std::string& path) {
    DiskStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        stamp.known = true;
        stamp.dev = st.st_dev;
        stamp.ino = st.st_ino;
        stamp.size = static_cast<unsigned long long>(st.st_size);
        stamp.mtimeSec = st.st_mtim.tv_sec;
        stamp.mtimeNsec = st.st_mtim.tv_nsec;
    }
    return stamp;
}

CPmlDoc::CPmlDoc(CPmlUi& ui, CPmlTree::Options treeOptions)
    : ui_(ui), dom_(std::make_unique<pugi::xml_document>()), tree_(ui, std::move(treeOptions)) {
    tree_.SetModifiedQuery([this] { return modified_; });
}

CPmlDoc::~CPmlDoc() = default;

void CPmlDoc::OnNewDocument() {
    tree_.Clear();
    ui_.ResetEditor();
    ui_.EnableEditor(false);
}

std::string CPmlDoc::GetTitle() const {
    return path_.empty() ? std::string() : folderOf(path_);
}

bool CPmlDoc::OpenReportFolder(const std::string& path) {
    BusyScope busy(ui_);
    std::string errors;
    ui_.EnableEditor(false);
    // The editor comes back as it was when this open fails and the folder before stays.
    auto restoreEditor = [this] {
        const CPmlTreeNode* current = tree_.Current();
        ui_.EnableEditor(open_ && current && current->Editable());
    };
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // Only a path that names nothing is missing; one that cannot be reached says why.
        const int why = path.empty() ? ENOENT : errno;
        ui_.Message(nothingAt(why)
                        ? platform::base::format(loadString(kIdsFileMissing), shown(path))
                        : platform::base::format(loadString(kIdsFailedLoadingSystem), shown(path),
                                                 "File could not be read",
                                                 platform::base::systemErrorText(why)),
                    MsgIcon::Error);
        restoreEditor();
        return false;
    }
    // A folder counts as itself; any file of it names its folder.
    std::string folder = withoutDots(S_ISDIR(st.st_mode) ? path : folderOf(path));
    // The open changes the current directory, so a relative folder would not name this folder
    // any more when it is saved or taken from the recent-file list.
    if (folder.empty() || folder.front() != '/') {
        std::error_code ec;
        const std::string absolute = fs::absolute(folder, ec).lexically_normal().string();
        if (!ec) {
            folder = absolute;
        }
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    }
    std::string base = folder;
    if (base.back() != '/') {
        base.push_back('/');
    }
    const std::string usagePath = base + "usage.xml";

    auto dom = std::make_unique<pugi::xml_document>();
    XmlForm form;
    // Taken before the read: a change made while it reads shows as a change at the save.
    const DiskStamp stamp = StampOf(usagePath);
    // Blanks between the elements of a hint are its text; the tree drops the file's layout.
    if (!LoadXmlFile(usagePath, *dom, &errors, &form, true, true)) {
        ui_.Message(errors, MsgIcon::Error);
        restoreEditor();
        return false;
    }
    tree_.BeginLoad(*dom);
    const CXPathPhrases& p = tree_.Phrases();
    int counts[4] = {0, 0, 0, 0};
    int hintCount = 0;
    int orphanCount = 0;
    const bool ok =
        tree_.LoadReportItems(base + "nvs.xml", p.Nvt, "Network Variables", counts[0], errors) &&
        tree_.LoadReportItems(base + "cps.xml", p.Cpt, "Configuration Properties", counts[1],
                              errors) &&
        tree_.LoadProfiles(base + "fps.xml", counts[2], errors) &&
        tree_.LoadEnumerations(base + "enums.xml", counts[3], errors) &&
        tree_.MapHints(hintCount, orphanCount, errors);
    if (!ok) {
        tree_.AbandonLoad();
        ui_.Message(errors, MsgIcon::Error);
        restoreEditor();
        return false;
    }
    dom_ = std::move(dom);
    form_ = form;
    stamp_ = stamp;
    open_ = true;
    tree_.CommitLoad();
    if (counts[0] + counts[1] + counts[2] + counts[3] == 0) {
        ui_.Message(
            platform::base::format(loadString(kIdsNoResources), shown(folder), shown(usagePath)),
            MsgIcon::Warning);
    } else if (orphanCount > 0) {
        ui_.Message(platform::base::format(loadString(kIdsOrphanHints), shown(usagePath),
                                           orphanCount, shown(folder)),
                    MsgIcon::Warning);
    }
    path_ = usagePath;
    ui_.RecentFileAdded(path_);
    ui_.TitleChanged(GetTitle());
    modified_ = false;
    // Relative links in hints (images, pages) resolve against the folder.
    if (::chdir(folder.c_str()) != 0) {
        // The open stands without it.
    }
    const CPmlTreeNode* current = tree_.Current();
    ui_.EnableEditor(current && current->Editable());
    return true;
}

bool CPmlDoc::OnSaveDocument(const std::string& path) {
    if (!open_) {
        return false;
    }
    if (!tree_.StoreCurrent()) {
        return false;  // the store said why; the edit stays in the editor
    }
    // Another editor that saved this file since would lose its hints to this save unasked. A
    // Save As onto it under another name ("./", a link to its folder) writes it all the same.
    const DiskStamp now = StampOf(path);
    const DiskStamp open = path == path_ ? now : StampOf(path_);
    const bool sameFile =
        path == path_ || (now.known && open.known && now.dev == open.dev && now.ino == open.ino);
    if (sameFile && stamp_.known) {
        if (now.known && !(now == stamp_) &&
            ui_.Message(platform::base::format(
                            "%s was changed by another program since it was read. Save over it "
                            "and lose those changes?",
                            shown(path)),
                        MsgIcon::Warning, Buttons::YesNo) != Answer::Yes) {
            return false;
        }
    }
    std::string error;
    if (!tree_.UpdateControl(*dom_, &error) || !SaveXmlFile(*dom_, path, form_, &error)) {
        ui_.Message(platform::base::format("Failed saving %s: %s", shown(path), error),
                    MsgIcon::Error);
        return false;
    }
    modified_ = false;
    // The file now is this save's: the next save over it asks only after another change.
    stamp_ = StampOf(path);
    if (const std::string saved = withoutDots(path); saved != path_) {
        path_ = saved;
        ui_.TitleChanged(GetTitle());
        ui_.RecentFileAdded(path_);
    }
    RenderPagesAgain(path);
    return true;
}

void CPmlDoc::RenderPagesAgain(const std::string& usagePath) {
    // The set's rendered report pages show its hints: they follow the saved file.
    std::string error;
    if (!quirram::RenderSetPages(std::filesystem::path(usagePath).parent_path().string(), &error)) {
        ui_.Message(platform::base::format(
                        "Saved %s, but the report pages beside it were not rendered again: %s",
                        shown(usagePath), error),
                    MsgIcon::Warning);
    }
}

bool CPmlDoc::SaveModified() {
    if (!modified_ || !open_) {
        return true;
    }
    const Answer answer = ui_.Message(platform::base::format("Save changes to %s?", shown(path_)),
                                      MsgIcon::Question, Buttons::YesNoCancel);
    if (answer == Answer::Cancel) {
        return false;
    }
    if (answer == Answer::No) {
        return true;
    }
    return OnSaveDocument(path_);
}

}  // namespace pemlin
