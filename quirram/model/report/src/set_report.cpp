// The report files of a resource file set: the four XML files, usage hints, script modules and
// the set's section of the root index page.
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/base/format.h"
#include "platform/base/latin1.h"
#include "quirram/model/core/deferred_writes.h"
#include "quirram/model/core/running_report.h"
#include "quirram/model/core/utilities.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/report/html_text.h"
#include "quirram/model/report/report_page.h"
#include "quirram/model/serpa/actions.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/naming.h"
#include "quirram/model/serpa/test_block.h"
#include "quirram/model/sets/file_url.h"
#include "quirram/model/sets/set.h"
#include "run_folders.h"

namespace drf {

namespace {

constexpr const char* kGenerator = "Report Generator 4.40.08";

// The text of a report file is made in room that the thread keeps for the next, up to this much.
constexpr size_t kKeptTextRoom = size_t{4} << 20;

serpa::WriteEnvironment& ScriptEnvironment() {
    static serpa::WriteEnvironment environment;
    return environment;
}

// A link to nothing is there too: it is the user's, and nothing is written through it.
bool FileExists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The report file's page beside it, for a browser that opens it from disk. A page that cannot
// be rendered says why in itself; the report file stands all the same. A report for remote
// templates gets none, and an old page would show an old report.
void RenderPage(const std::string& path, const std::string& stylesheet) {
    if (!quirram::HasReportPage(stylesheet)) {
        ::unlink(quirram::ReportPagePath(path).c_str());
        return;
    }
    std::string err;
    if (quirram::RenderReportPage(path, &err) == quirram::PageResult::Failed) {
        quirram::Log(1, "Warning: %s", err);
    }
}

// The usage hints file of the set in its report folder, unless it stands; a new one is noted
// in the log.
bool WriteUsageHints(const CSet& owner, const std::string& folder, std::string* err) {
    // Each file of a set asks for the hints: the run keeps what it learned of the folder.
    if (quirram::runfolders::HasHints(folder)) {
        return true;
    }
    std::string path = folder + "/usage.xml";
    // A folder that the run made holds no hints file yet; the save below still keeps one
    // that appeared meanwhile.
    if (!quirram::runfolders::MadeByRun(folder) && FileExists(path)) {
        quirram::runfolders::NoteHints(folder);
        // The user's hints stay as they are, but a page silently without them would hide
        // that they were lost.
        std::string reason = quirram::UnreadableHintsReason(path);
        if (!reason.empty()) {
            quirram::Log(1,
                         "Warning: The usage hints in %s cannot be read (%s); the report "
                         "shows none of them.",
                         path, reason);
        }
        return true;
    }
    xml::CXml document("usage", nullptr);
    document.SetComment(
        "\nDo NOT delete this file.\nThe supplementary usage hints are optional, \nbut the file "
        "itself must be part of the resource report. \nSee your report generator documentation "
        "for more details\n");
    // Each element is made in its place.
    xml::CElement* control = document.AddChild("control");
    control->SetComment(
        "{{Zmp-Generated}}\n    Make sure to edit the control node data as "
        "appropriate\n    ");
    std::string title;
    owner.AppendTitle(title);
    platform::base::fileNameToTextInPlace(title);
    control->AddChild("title", title);
    control->AddChild("version", "1.0");
    xml::CElement* hints = document.AddChild("hints");
    xml::CElement* set = hints->AddChild("hint");
    set->SetAttribute("id", "set");
    set->SetComment(
        "{{Zmp-Generated}}\n        This is an example entry that provides additional "
        "guidance and information\n        about the entire set.\n        ");
    xml::CElement* example = hints->AddChild("hint");
    example->SetAttribute("id", "replace_this");
    example->SetComment(
        "{{Zmp-Generated}}\n        This is an example entry that provides additional "
        "guideance and information\n        about an individual NVT, CPT, enumeration, FPT, FPT "
        "member, \n        or aggregate (structured type) member. \n        Use a double-colon "
        "as a separator for\n        nested names in 'id' attributes, e.g. "
        "SFPTopenLoopSensor::nvoValue.\n        Refer to the report generator documentation "
        "for\n        more details about the syntax used in the 'id' attribute that is used\n  "
        "      to identify this hint in the related report.\n        ");
    // A hints file that could not be written is a failure, not a note.
    if (!document.SaveAndClear(path, err, true, false)) {
        return false;
    }
    quirram::runfolders::NoteHints(folder);
    quirram::LogId(0, 242, path);
    return true;
}

// The stylesheet's address, as StylesheetHref gives it.
void appendStylesheetHref(std::string& out, const std::string& templates,
                          const std::string& rootTransformation) {
    out.reserve(out.size() + templates.size() + 1 + rootTransformation.size());
    out += templates;
    out += '/';
    out += rootTransformation;
}

}  // namespace

void CSet::SetScriptEnvironment(serpa::WriteEnvironment environment) {
    ScriptEnvironment() = std::move(environment);
}

bool CSet::ReportNvts(int mode, std::string* err) {
    return ReportKind(kNvtItem, mode, err);
}

bool CSet::ReportCpts(int mode, std::string* err) {
    return ReportKind(kCptItem, mode, err);
}

bool CSet::ReportEnums(int mode, std::string* err) {
    return ReportKind(kEnumItem, mode, err);
}

bool CSet::ReportFpts(int mode, std::string* err) {
    return ReportKind(kFptItem, mode, err);
}

bool CSet::ReportKind(uint32_t kind, int mode, std::string* err) {
    const ItemKindInfo* info = FindItemKind(kind);
    if (info == nullptr) {
        return true;
    }
    if (mode == 1) {
        return ReportXml(*info, err);
    }
    if (mode == 2) {
        return ReportScripts(*info, err);
    }
    return true;
}

std::string CSet::StylesheetHref() const {
    std::string href;
    appendStylesheetHref(href, templates_, rootTransformation_);
    return href;
}

bool CSet::WriteControlHeader(xml::CXml& document, std::string_view fileName,
                              std::string_view title, const CRscFile& header,
                              xml::CElement& strings) {
    // The texts of the header are made in room that the thread keeps from one header to the
    // next: each attribute and child copies what it is given.
    thread_local std::string text;
    text.clear();
    appendStylesheetHref(text, templates_, rootTransformation_);
    xml::CProcessing stylesheet("xml-stylesheet");
    stylesheet.AddAttribute(xml::CAttribute("href", text));
    stylesheet.AddAttribute(xml::CAttribute("type", "text/xsl"));
    document.AddProcessing(std::move(stylesheet));
    document.SetBaseline(-1);

    // Made in its place, child by child.
    const auto fileNameText = [](std::string_view name) -> const std::string& {
        text.assign(name);
        platform::base::fileNameToTextInPlace(text);
        return text;
    };
    xml::CElement& control = *document.AddChild("control");
    control.AddChild("xsl", rootTransformation_);
    control.AddChild("self", fileName);
    control.AddChild("base", fileNameText(hosting_ ? host_ : outputFolder_));
    text.clear();
    AppendKey(text);
    control.AddChild("folder", text);
    text.clear();
    quirram::AppendStdWebHref(text);
    control.AddChild("standard", text);
    control.AddChild("tools", templates_);
    text.clear();
    AppendTitle(text);
    platform::base::fileNameToTextInPlace(text);
    control.AddChild("set", text);
    control.AddChild("html", fileNameText(rootIndex_));
    control.AddChild("generator", kGenerator);
    control.AddChild("group", title);
    control.AddChild("selector", GetScope());
    header.WriteHeader(control, strings);
    document.SetBaseline(-1);
    return true;
}

bool CSet::ReportXml(const ItemKindInfo& info, std::string* err) {
    const ItemMap& items = GetItems(info.kind);
    // The folder, path and text of each file are made in room that the thread keeps from one
    // file to the next.
    struct Texts {
        std::string folder;
        std::string path;
        std::string text;
    };
    thread_local Texts kept;
    std::string& folder = kept.folder;
    folder.clear();
    AppendReportFolder(folder);
    std::string& path = kept.path;
    path.clear();
    path += folder;
    if (folder.empty() || folder.back() != '/') {
        path += '/';
    }
    path += info.fileName;
    quirram::CDeferredWrites* later = quirram::GetDeferredWrites();
    // The file there may be read next: one that the run holds back is written first.
    if (later != nullptr && ChecksReportFile(info) && later->Holds(path)) {
        later->Flush();
    }
    // The resolve pass loads the rest of a kind reported in part into a fuller file; a set
    // that did not go through it must not replace that file with less and call it done.
    if (WouldDropReportedItems(info)) {
        if (err != nullptr) {
            *err = platform::base::format(
                "%s documents items of the set that this report has not loaded; it is left as it "
                "was",
                folder + "/" + info.fileName);
        }
        return false;
    }
    xml::CXml document("vesk", nullptr);
    xml::CElement strings("strings");
    WriteControlHeader(document, info.fileName, info.title, HeaderFile(info.kind), strings);
    // The string table stands whenever something points into it: the items or the header.
    if (!items.empty() || !strings.GetChildren().empty()) {
        xml::CElement* itemsElement = items.empty() ? nullptr : document.AddChild("items");
        xml::CElement* table = document.AddChild(std::move(strings));
        for (const auto& entry : items) {
            entry.second->WriteItemXml(*this, *itemsElement, *table, nullptr);
        }
    }
    // Made while the tree is fresh, whenever the file is written.
    if (later != nullptr) {
        document.TakeText(later->Room());
        // Small enough to be held in place: the kind and where the folder ends in the path.
        const uint32_t kind = info.kind;
        const uint32_t folderSize = static_cast<uint32_t>(folder.size());
        later->AddWrite(path,
                        [this, kind, folderSize](std::string_view bytes, const std::string& at,
                                                 std::string* failure) {
                            thread_local std::string where;
                            where.assign(at, 0, folderSize);
                            return WriteReportFile(*FindItemKind(kind), where, at, bytes, failure);
                        });
        return true;
    }
    std::string& text = kept.text;
    text.clear();
    document.TakeText(text);
    struct KeepRoom {
        std::string& text;
        ~KeepRoom() {
            if (text.capacity() > kKeptTextRoom) {
                std::string().swap(text);
            }
        }
    } keepRoom{text};
    return WriteReportFile(info, folder, path, text, err);
}

bool CSet::WriteReportFile(const ItemKindInfo& info, const std::string& folder,
                           const std::string& path, std::string_view text, std::string* err) {
    bool made = false;
    std::string reason;
    if (!quirram::runfolders::EnsureFolder(folder, &reason, &made)) {
        // The system's reason alone does not say which folder it was about.
        if (err != nullptr) {
            *err = platform::base::format("Cannot create the folder %s: %s", folder, reason);
        }
        return false;
    }
    if (!xml::CXml::SaveText(path, text, err, true)) {
        return false;
    }
    if (made) {
        pagelessFolder_ = folder;
    }
    // The hints file first: the page shows its hints.
    bool ok = WriteUsageHints(*this, folder, err);
    thread_local std::string stylesheet;
    stylesheet.clear();
    appendStylesheetHref(stylesheet, templates_, rootTransformation_);
    const bool page = quirram::HasReportPage(stylesheet);
    if (!pagelessFolder_.empty() && folder == pagelessFolder_) {
        if (!page) {
            return ok;
        }
        pagelessFolder_.clear();
    }
    // The page's path joins as it always did, with a slash of its own.
    RenderPage(!folder.empty() && folder.back() == '/' ? folder + "/" + info.fileName : path,
               stylesheet);
    return ok;
}

bool CSet::ReportScripts(const ItemKindInfo& info, std::string* err) {
    std::string prefix = GetProgramIdText() + "-" + std::to_string(GetScope());
    bool ok = true;
    for (const auto& entry : GetItems(info.kind)) {
        CSetItem& item = *entry.second;
        int action = serpa::CActions::GetAction(prefix, item.GetItemName());
        // An item without a class of its own (an array as outermost type) gets no module
        // and is no failure.
        if (action == serpa::CActions::kSkip || !item.HasScriptClass()) {
            continue;
        }
        if (info.kind == kFptItem && action == serpa::CActions::kRenameNodeObject) {
            item.RenameItem("UFPTiotNodeObject");
        }
        serpa::CFile module(outputFolder_, GetPackagePath(), item.GetItemName());
        if (!ClaimScriptModule(module, info.word, item.GetItemName())) {
            continue;
        }
        module.SetEnvironment(ScriptEnvironment());
        bool written = ok && item.WriteItemScript(*this, module, err);
        serpa::addTestBlock(module, item.GetScriptClassName());
        if (written) {
            ok = module.Write(*this, err, serpa::kWriteAlways) && ok;
        } else {
            ok = false;
        }
    }
    return ok;
}

bool CSet::ClaimScriptModule(const serpa::CFile& module, const char* kindWord,
                             const std::string& itemName) {
    serpa::CGeneratorRun* run = serpa::CGeneratorRun::Current();
    if (run == nullptr) {
        return true;
    }
    std::string path = module.GetItemModulePath();
    std::string owner = platform::base::format("%s %s of %s", kindWord, itemName, GetText());
    std::string holder = run->ClaimModule(path, owner);
    if (holder.empty()) {
        return true;
    }
    // Writing it would silently replace the first item's module; the other items' modules
    // are written all the same.
    std::string text = platform::base::format(
        "%s gets no script module: its module %s is the one of %s.", owner, path, holder);
    quirram::Log(1, "Error: %s", text);
    if (scriptFailure_.empty()) {
        scriptFailure_ = std::move(text);
    }
    return false;
}

std::string CSet::TakeScriptFailure() {
    return std::exchange(scriptFailure_, std::string());
}

bool CSet::CreateUsageHints(std::string* err) {
    return WriteUsageHints(*this, GetReportFolder(), err);
}

bool CSet::WriteIndexSection(std::ostream& out, const std::string& prefix,
                             const CPersist& preferences) const {
    if (excluded_ || !HasItems()) {
        return true;
    }
    std::string label = GetTitle();
    std::string description = typeFile_.GetDescription();
    if (description.empty()) {
        description = fptFile_.GetDescription();
    }
    std::string creator = typeFile_.GetCreator();
    if (creator.empty()) {
        creator = fptFile_.GetCreator();
    }
    bool hosting = preferences.GetPrepareForHosting();

    // The section is put together first and handed to the stream whole: a stream takes each
    // piece at a cost of its own.
    std::string text;
    text.reserve(2048 + 12 * prefix.size());
    const auto line = [&](std::initializer_list<std::string_view> pieces) {
        text += prefix;
        for (std::string_view piece : pieces) {
            text += piece;
        }
        text += '\n';
    };
    text += '\n';
    line({"<!-- ", quirram::EscapeHtmlComment(label), " -->"});
    // A row of one cell, whose content is escaped straight into the section.
    const auto row = [&](std::string_view head, std::initializer_list<std::string_view> escaped,
                         std::string_view tail) {
        line({"<tr>"});
        line({"   <td width=\"100%\" colspan=\"4\">"});
        text += prefix;
        text += "      ";
        text += head;
        for (std::string_view piece : escaped) {
            quirram::AppendEscapedHtml(text, piece);
        }
        text += tail;
        text += '\n';
        line({"   </td>"});
        line({"</tr>"});
    };
    row("<h2>", {label}, "</h2>");
    row("<p>", {description, creator}, "</p>");
    line({"<tr>"});
    // The same for every cell: worked out once. The JavaScript escapes are plain HTML, so
    // they stand in the attribute as they are.
    const bool hosted = hosting && local_;
    std::string folder = hosted ? preferences.GetHost() + "/" + GetKey() : GetReportFolder();
    folder += '/';
    // A local folder becomes a file address; a set reported to a web location keeps its
    // address. No file name begins with "/", so the folder alone tells.
    const bool fileAddress = !hosted && folder.find("://") == std::string::npos;
    std::string escapedFolder;
    std::string escapedTransformation;
    for (ItemKind kind : {kNvtItem, kCptItem, kFptItem, kEnumItem}) {
        const ItemKindInfo* info = FindItemKind(kind);
        line({"   <td width=\"25%\">"});
        if (!GetItems(kind).empty()) {
            if (escapedTransformation.empty()) {
                quirram::AppendEscapedJs(escapedFolder, fileAddress ? FileUrl(folder) : folder);
                quirram::AppendEscapedJs(escapedTransformation, GetTemplatesLocation(preferences) +
                                                                    "/" + rootTransformation_);
            }
            // The texts stand in a JavaScript string inside an HTML attribute.
            text += prefix;
            text += "      <a href=\"JavaScript:Transform('";
            text += escapedFolder;
            quirram::AppendEscapedJs(
                text, fileAddress ? EncodeUrlPath(info->fileName) : std::string(info->fileName));
            text += "','";
            text += escapedTransformation;
            text += "','')\">";
            text += info->title;
            text += "</a>\n";
        } else {
            line({"      <font color=\"gray\"><i>", info->title, "</i></font>"});
        }
        line({"   </td>"});
    }
    line({"</tr>"});
    line({"<!-- spacer: -->"});
    line({"<tr><td width=\"100%\" colspan=\"4\">&nbsp;</td></tr>"});
    text += '\n';
    out << text;
    return true;
}

}  // namespace drf
