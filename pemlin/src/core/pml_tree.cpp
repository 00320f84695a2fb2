// The resource tree: rows from the report files, hints mapped to them, hint text moved on
// selection.
#include "pemlin/pml_tree.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <unordered_set>

#include "pemlin/pml_ui.h"
#include "pemlin/usage_file.h"
#include "pemlin/xml_file.h"
#include "platform/base/format.h"

namespace pemlin {

namespace {

/// A structure of a report file that the tree cannot walk.
struct WalkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A report that cannot be reached is not missing: its load says why.
bool fileMissing(const std::string& path) {
    struct stat st {};
    // The order matters: errno tells about this path only once stat has failed.
    return ::stat(path.c_str(), &st) != 0 && nothingAt(errno);
}

/// The result of a search below one row.
enum class Found { Yes, No, Ended };

}  // namespace

CPmlTreeNode* CPmlTreeNode::NextSibling() const {
    if (!parent_) {
        return nullptr;
    }
    const auto& siblings = parent_->children_;
    // Stopping one short of the end keeps i + 1 in range; the last row falls through to null.
    for (size_t i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return siblings[i + 1].get();
        }
    }
    return nullptr;
}

std::string CPmlTreeNode::GetHintText() const {
    return usage::readHintText(hint_);
}

CPmlTree::CPmlTree(CPmlUi& ui, Options options) : ui_(ui), options_(std::move(options)) {}

CPmlTree::~CPmlTree() = default;

void CPmlTree::Clear() {
    rows_ = Rows();
    // It pointed into the rows just replaced, so it is cleared before the view is told to rebuild.
    current_ = nullptr;
    ui_.TreeRebuilt();
}

// A load builds its rows beside the ones on show, so a failed open leaves the shown tree as it
// was: AbandonLoad drops the new rows, CommitLoad moves them in. Just a pointer to dom is kept, so
// the document must live as long as the rows made from it.
void CPmlTree::BeginLoad(pugi::xml_document& dom) {
    staged_ = std::make_unique<Rows>();
    staged_->dom = &dom;
}

void CPmlTree::AbandonLoad() {
    staged_.reset();
}

void CPmlTree::CommitLoad() {
    if (!staged_) {
        return;
    }
    rows_ = std::move(*staged_);
    staged_.reset();
    // The row it named belonged to the old tree. It must be cleared before the title row is
    // selected, as StoreCurrent would otherwise read through it.
    current_ = nullptr;
    ui_.TreeRebuilt();
    if (rows_.titleRow) {
        ui_.ShowSelection(rows_.titleRow);
        Enter(rows_.titleRow);
    }
}

// The parent owns the new row. The returned pointer stays good when more rows are added, since a
// growing vector moves the owning pointers and not the rows. A row with a hint is named after the
// hint's id, which GetItemId prefers to the label.
CPmlTreeNode* CPmlTree::InsertNode(CPmlTreeNode* parent, std::unique_ptr<CPmlTreeNode> node,
                                   const std::string& label) {
    node->label_ = label;
    if (node->hint_) {
        node->name_ = usage::fromDom(node->hint_.attribute(options_.phrases.ID.c_str()).value());
    }
    node->parent_ = parent;
    parent->children_.push_back(std::move(node));
    return parent->children_.back().get();
}

// ---- report files

/// What differs between the report files: the status shown while loading, whether the heading
/// stands without items, and which child loader runs on each item.
struct CPmlTree::ReportKind {
    const char* status;
    // When false, a path without a match adds no heading. A missing file adds none in either case.
    bool headingAlways;
    int loader;  ///< 0 members of structures, 1 profile members, 2 enumeration members
};

bool CPmlTree::LoadReportItems(const std::string& path, const std::string& xpath,
                               const std::string& heading, int& count, std::string& error) {
    // The heading also picks the status text: anything but "Network Variables" is announced as
    // configuration properties.
    const ReportKind kind{heading == "Network Variables" ? "Loading network variables..."
                                                         : "Loading configuration properties...",
                          false, 0};
    return LoadFile(kind, path, xpath, heading, count, error);
}

bool CPmlTree::LoadProfiles(const std::string& path, int& count, std::string& error) {
    return LoadFile({"Loading functional profiles...", true, 1}, path, options_.phrases.Fpt,
                    "Functional Profile Templates", count, error);
}

bool CPmlTree::LoadEnumerations(const std::string& path, int& count, std::string& error) {
    return LoadFile({"Loading enumerations...", true, 2}, path, options_.phrases.Enumt,
                    "Enumeration Types", count, error);
}

bool CPmlTree::LoadFile(const ReportKind& kind, const std::string& path, const std::string& xpath,
                        const std::string& heading, int& count, std::string& error) {
    ui_.SetStatusText(kind.status);
    // LoadItems returns from many places, so the status is put back here, whether it succeeded or
    // not.
    const bool ok = LoadItems(kind, path, xpath, heading, count, error);
    ui_.SetStatusText("Ready");
    return ok;
}

// Adds the rows of one report file to the staged tree. A missing file counts as success. On false,
// rows added before the failure stay in the staged tree, so the caller has to abandon the whole
// load. An error text is appended to error, except when no load was begun.
bool CPmlTree::LoadItems(const ReportKind& kind, const std::string& path, const std::string& xpath,
                         const std::string& heading, int& count, std::string& error) {
    if (!staged_) {
        return false;
    }
    if (fileMissing(path)) {
        return true;  // a set without, say, enumerations has no such heading
    }
    pugi::xml_document report;
    std::string loadError;
    if (!LoadXmlFile(path, report, &loadError)) {
        error += loadError;
        return false;
    }
    const std::string& id = options_.phrases.ID;
    try {
        CPmlTreeNode* headingRow = nullptr;
        auto addHeading = [&] {
            headingRow = InsertNode(staged_->root.get(),
                                    std::make_unique<CPmlTreeNode>(kRowHeading), heading);
        };
        if (kind.headingAlways) {
            addHeading();
        }
        const pugi::xpath_node_set items = report.select_nodes(xpath.c_str());
        // Without items the loop below does not run, so headingRow may stay null.
        if (!kind.headingAlways && !items.empty()) {
            addHeading();
        }
        int loaderCount = 0;
        for (const pugi::xpath_node& item : items) {
            pugi::xml_node element = item.node();
            // A path can also match attributes or text; just elements become rows.
            if (element.type() != pugi::node_element) {
                continue;
            }
            std::string label = element.attribute(id.c_str()).value();
            // An element without an id attribute is labelled with its text.
            if (label.empty()) {
                label = usage::textContent(element);
            }
            CPmlTreeNode* row = InsertNode(headingRow, std::make_unique<CPmlTreeNode>(kRowNoHint),
                                           usage::fromDom(label));
            ++count;
            switch (kind.loader) {
                case 0:
                    LoadAggregate(row, element, loaderCount);
                    break;
                case 1:
                    LoadProfileMembers(row, element, loaderCount);
                    break;
                default:
                    LoadEnumMembers(row, element, loaderCount);
                    break;
            }
        }
        // The total covers the items and what their loaders counted: one structure with three
        // plain members adds 4. The caller takes a sum of 0 over the files to mean that the folder
        // has no resources.
        count += loaderCount;
    } catch (const pugi::xpath_exception& e) {
        error += platform::base::format("Cannot locate reported items of type \"%s\": %s", heading,
                                        e.what());
        return false;
    } catch (const WalkError& e) {
        error += platform::base::format("Cannot locate reported items of type \"%s\": %s", heading,
                                        e.what());
        return false;
    }
    return true;
}

void CPmlTree::LoadAggregate(CPmlTreeNode* row, pugi::xml_node element, int& count) {
    const CXPathPhrases& p = options_.phrases;
    // The path is evaluated from each element in turn. One that reached deeper than a single level
    // would list inner members twice: here, and again in the recursion.
    for (const pugi::xpath_node& member : element.select_nodes(p.AggregateMember.c_str())) {
        pugi::xml_node m = member.node();
        if (m.type() != pugi::node_element) {
            continue;
        }
        pugi::xml_node name = m.select_node(p.AggregateMemberName.c_str()).node();
        if (!name) {
            // This leaves all levels of the recursion at once; LoadItems turns it into the error
            // text and fails the load.
            throw WalkError(platform::base::format("a member of \"%s\" has no \"%s\"", row->Label(),
                                                   p.AggregateMemberName));
        }
        CPmlTreeNode* child = InsertNode(row, std::make_unique<CPmlTreeNode>(kRowNoHint),
                                         usage::fromDom(usage::textContent(name)));
        ++count;
        LoadAggregate(child, m, count);  // members of members, to any depth
    }
}

// Splits the members into two groups, each under a heading of its own, and leaves out a group
// without matches. The headings are counted too: two variables and one property add 5.
void CPmlTree::LoadProfileMembers(CPmlTreeNode* row, pugi::xml_node element, int& count) {
    const CXPathPhrases& p = options_.phrases;
    const std::pair<const std::string*, const char*> parts[] = {
        {&p.FptNv, "Member Network Variables"},
        {&p.FptCp, "Member Configuration Properties"},
    };
    for (const auto& [phrase, heading] : parts) {
        const pugi::xpath_node_set members = element.select_nodes(phrase->c_str());
        if (members.empty()) {
            continue;
        }
        CPmlTreeNode* headingRow =
            InsertNode(row, std::make_unique<CPmlTreeNode>(kRowHeading), heading);
        ++count;
        for (const pugi::xpath_node& member : members) {
            if (member.node().type() != pugi::node_element) {
                continue;
            }
            InsertNode(headingRow, std::make_unique<CPmlTreeNode>(kRowNoHint),
                       usage::fromDom(member.node().attribute(p.ID.c_str()).value()));
            ++count;
        }
    }
}

// One level deep: unlike the members of structures, these are not searched for members of their
// own. A member without an id attribute gets an empty label.
void CPmlTree::LoadEnumMembers(CPmlTreeNode* row, pugi::xml_node element, int& count) {
    const CXPathPhrases& p = options_.phrases;
    for (const pugi::xpath_node& member : element.select_nodes(p.EnumMember.c_str())) {
        if (member.node().type() != pugi::node_element) {
            continue;
        }
        InsertNode(row, std::make_unique<CPmlTreeNode>(kRowNoHint),
                   usage::fromDom(member.node().attribute(p.ID.c_str()).value()));
        ++count;
    }
}

// ---- ids

std::string CPmlTree::GetItemId(const CPmlTreeNode* row) const {
    if (!row) {
        return {};
    }
    // The name comes from the hint or from SetName and wins over the place in the tree, so an
    // orphan keeps the id that its hint has in the file.
    if (!row->Name().empty()) {
        return row->Name();
    }
    std::string id = row->Label();
    // Builds the path from the row upwards, leaving out headings: "x" in "a" in structure "S"
    // gives "S::a::x". The searches below split ids in the same way.
    for (const CPmlTreeNode* up = row->Parent(); up; up = up->Parent()) {
        if (up->Editable()) {
            id = up->Label() + "::" + id;
        }
    }
    return id;
}

namespace {

// Three results are needed: No lets the search go on past a heading, while Ended means that a
// label matched but the rest below it did not, which stops the search. The start index counts for
// the outermost level; deeper levels begin at 0.
Found findAmong(const std::vector<std::unique_ptr<CPmlTreeNode>>& rows, size_t from,
                const std::string& id, CPmlTreeNode** result) {
    const auto sep = id.find("::");
    // Without a separator the whole id is the head. "S::x" splits into the head "S" and the rest
    // "x", which starts at sep + 2.
    const std::string_view head = std::string_view(id).substr(0, sep);
    for (size_t i = from; i < rows.size(); ++i) {
        CPmlTreeNode* row = rows[i].get();
        if (!row->Editable()) {
            // Headings are looked through: the search goes on among their children.
            const Found inside = findAmong(row->Children(), 0, id, result);
            // Ended is passed up as well, so a failed match under one heading keeps the later
            // headings from being searched.
            if (inside != Found::No) {
                return inside;
            }
            continue;
        }
        if (row->Label() != head) {
            continue;
        }
        if (sep == std::string::npos) {
            *result = row;
            return Found::Yes;
        }
        // The first matching label decides: without the rest below it there is no result.
        return findAmong(row->Children(), 0, id.substr(sep + 2), result) == Found::Yes
                   ? Found::Yes
                   : Found::Ended;
    }
    return Found::No;
}

}  // namespace

// Looks at start, the siblings after it and the rows below them; siblings before start are passed
// over. A start without a parent, such as the root, finds nothing.
CPmlTreeNode* CPmlTree::FindItem(CPmlTreeNode* start, const std::string& id) const {
    if (!start || !start->Parent()) {
        return nullptr;
    }
    const auto& siblings = start->Parent()->Children();
    size_t from = 0;
    while (from < siblings.size() && siblings[from].get() != start) {
        ++from;
    }
    CPmlTreeNode* result = nullptr;
    return findAmong(siblings, from, id, &result) == Found::Yes ? result : nullptr;
}

size_t CPmlTree::LevelKeyHash::operator()(const LevelKey& k) const {
    // The owner's address is mixed in so that a member label shared by many structures does not
    // crowd into one bucket.
    return std::hash<std::string>()(k.label) ^ (std::hash<const void*>()(k.owner) * 31);
}

// Saves walking the tree for each hint. It takes in whatever the staged tree holds, so it must run
// after the report files are loaded and before orphan and set rows are added. The row pointers are
// good as long as the staged rows live.
CPmlTree::RowIndex CPmlTree::IndexReportRows() const {
    RowIndex index;
    // Depth first, in row order: the first row of a label on its level is the one that the
    // search of FindItem meets first, headings being looked through.
    auto add = [&index](auto& self, const CPmlTreeNode* owner, const CPmlTreeNode& row) -> void {
        for (const auto& child : row.Children()) {
            if (child->Editable()) {
                // try_emplace leaves an existing entry alone, which is what lets the first of two
                // equal labels win.
                index.try_emplace(LevelKey{owner, child->Label()}, child.get());
                self(self, child.get(), *child);
            } else {
                // A heading passes on the owner it was given: a row under "Member Network
                // Variables" is keyed to the profile, as the ids leave headings out.
                self(self, owner, *child);
            }
        }
    };
    add(add, staged_->root.get(), *staged_->root);
    return index;
}

bool CPmlTree::AttachHint(const RowIndex& index, const std::string& id, pugi::xml_node hint) {
    // As FindItem from the first row: each part of the id names the first row of that label
    // below the row of the part before; a first match without the rest below it ends the
    // search. Orphan and set rows are not indexed: they never take a second hint.
    const CPmlTreeNode* owner = staged_->root.get();
    CPmlTreeNode* row = nullptr;
    size_t from = 0;
    for (;;) {
        // For "S::a::x" the rounds look up "S" from 0, "a" from 3 and "x" from 6, where the
        // missing separator makes the last part run to the end.
        const size_t sep = id.find("::", from);
        const auto found = index.find(
            LevelKey{owner, id.substr(from, sep == std::string::npos ? sep : sep - from)});
        if (found == index.end()) {
            return false;
        }
        row = found->second;
        if (sep == std::string::npos) {
            break;
        }
        owner = row;
        from = sep + 2;
    }
    // A second hint for a row that has one already would hide the first for good; it is
    // shown as an orphan instead.
    if (row->HasHint()) {
        return false;
    }
    row->SetHint(hint);
    row->SetKind(kRowHint);
    return true;
}

// ---- hints

bool CPmlTree::MapHints(int& hintCount, int& orphanCount, std::string& error) {
    if (!staged_ || !staged_->dom) {
        return false;
    }
    ui_.SetBusy(true);
    const CXPathPhrases& p = options_.phrases;
    pugi::xml_document& dom = *staged_->dom;
    bool ok = true;
    if (p.Document != dom.document_element().name()) {
        error += platform::base::format(
            "Not a valid usage.xml file, document node by name '%s' expected", p.Document);
        // This return skips the end of the method, so it has to take back the wait cursor itself.
        ui_.SetBusy(false);
        return false;
    }
    ui_.SetStatusText("Mapping existing hints...");
    try {
        // StoreCurrent passes the address of this handle to storeHint. It is empty when nothing in
        // the file matches the path.
        staged_->hints = dom.select_node(p.Hints.c_str()).node();
        pugi::xml_node titleElement = dom.select_node(p.SetTitle.c_str()).node();
        // Kept as the file holds it too: Latin-1 may not hold it whole.
        staged_->titleId = usage::trim(usage::textContent(titleElement));
        if (staged_->titleId.empty()) {
            staged_->titleId = "set";
        }
        staged_->title = usage::fromDom(staged_->titleId);
        const std::string& title = staged_->title;
        std::unordered_set<const void*> attached;
        const RowIndex index = IndexReportRows();
        const pugi::xpath_node_set hints = dom.select_nodes(p.Hint.c_str());
        usage::dropLayoutBlanks(dom, hints);
        for (const pugi::xpath_node& found : hints) {
            pugi::xml_node hint = found.node();
            if (hint.type() != pugi::node_element) {
                continue;
            }
            if (usage::isEmptyHint(hint)) {
                // The matches were collected before the loop, so taking a node out of the document
                // does not disturb the iteration.
                hint.parent().remove_child(hint);
                continue;
            }
            // Both forms are needed: row labels went through fromDom, while titleId is kept as the
            // file has it.
            const std::string_view fileId = hint.attribute(p.ID.c_str()).value();
            const std::string id = usage::fromDom(fileId);
            if (AttachHint(index, id, hint)) {
                // Hints are told apart by their node and not by their id, so two hints with the
                // same id stay distinct.
                attached.insert(hint.internal_object());
                ++hintCount;
                continue;
            }
            if (fileId == "set" || fileId == staged_->titleId) {
                continue;  // the set's own rows take it below
            }
            // The heading is made at the first orphan, so a document without orphans does not show
            // it.
            if (!staged_->orphans) {
                staged_->orphans =
                    InsertNode(staged_->root.get(), std::make_unique<CPmlTreeNode>(kRowHeading),
                               "Orphan Hints");
            }
            ++orphanCount;
            attached.insert(hint.internal_object());
            InsertNode(staged_->orphans, std::make_unique<CPmlTreeNode>(kRowHint, hint), id);
        }
        const std::string query = p.HintByIdQuery();
        // The id is bound to $id and not pasted into the query, so quotes in it do no harm. When
        // nothing matches, the empty node passes through and the row is made without a hint.
        auto hintOf = [&](const std::string& fileId) {
            pugi::xpath_variable_set vars;
            vars.set("id", fileId.c_str());
            pugi::xml_node hint = dom.select_node(query.c_str(), &vars).node();
            // A hint that a row holds already must not get a second row: storing through one
            // would leave the other with a removed element.
            return attached.count(hint.internal_object()) ? pugi::xml_node() : hint;
        };
        auto addSetRow = [&](const std::string& label, pugi::xml_node hint) {
            auto node = hint ? std::make_unique<CPmlTreeNode>(kRowHint, hint)
                             : std::make_unique<CPmlTreeNode>(kRowNoHint);
            CPmlTreeNode* row = InsertNode(staged_->root.get(), std::move(node), label);
            // This has to follow InsertNode, which names a row after its hint's id. GetItemId then
            // returns the label whether or not the row has a hint.
            row->SetName(label);
            return row;
        };
        // When the title is "set" itself, the title row below takes this hint, and a row here
        // would be a second one for it.
        if (title != "set") {
            if (pugi::xml_node setHint = hintOf("set")) {
                addSetRow("set", setHint);
            }
        }
        staged_->titleRow = addSetRow(title, hintOf(staged_->titleId));
        usage::removeMarkerComments(dom.document_element());
    } catch (const pugi::xpath_exception& e) {
        error += platform::base::format("Cannot locate hints: %s", e.what());
        ok = false;
    }
    // Success and a failed query both come through here, so the status and the wait cursor are put
    // back in either case.
    ui_.SetStatusText("Ready");
    ui_.SetBusy(false);
    return ok;
}

bool CPmlTree::UpdateControl(pugi::xml_document& dom, std::string* err) const {
    return usage::updateControl(dom, options_.phrases, options_.user,
                                usage::formatTimestamp(options_.clock()), err);
}

// ---- selection

void CPmlTree::DeleteRow(CPmlTreeNode* row) {
    // The view is told while the row still exists, as the erase below destroys it.
    ui_.RowDeleting(*row);
    // A current row left set here would be read by the next StoreCurrent after it is gone.
    if (current_ == row) {
        current_ = nullptr;
    }
    auto& siblings = row->parent_->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == row) {
            siblings.erase(it);
            break;
        }
    }
}

// Moves the editor's text into the hint of the current row. True also covers the cases with
// nothing to store: no row, no change, or a heading. False means that the store failed and the
// user was told; the row keeps its handle and stays current, so callers must not move on.
bool CPmlTree::StoreCurrent() {
    CPmlTreeNode* row = current_;
    if (!row || !options_.isModified() || !row->Editable()) {
        return true;
    }
    const std::string text = ui_.EditorText();
    // A row that is only passed through keeps its hint, its user and its time.
    if (text == row->GetHintText()) {
        return true;
    }
    const std::string id = GetItemId(row);
    usage::StoreContext ctx;
    ctx.dom = rows_.dom;
    ctx.container = &rows_.hints;
    ctx.user = options_.user;
    ctx.stamp = usage::formatTimestamp(options_.clock());
    // The id built above is in converted form. The title is the one id also kept as the file has
    // it, so it is handed over as well.
    if (row == rows_.titleRow) {
        ctx.fileId = rows_.titleId;
    }
    // A copy of the row's handle: the row takes the result over only after the store has
    // succeeded.
    pugi::xml_node hint = row->Hint();
    std::string error;
    if (!usage::storeHint(hint, text, id, ctx, &error)) {
        ui_.Message(platform::base::format("Cannot store changes to hint \"%s\":\r\n%s", id, error),
                    MsgIcon::Error);
        return false;
    }
    row->SetHint(hint);
    row->SetKind(row->HasHint() ? kRowHint : kRowNoHint);
    ui_.RowChanged(*row);
    // Blanks alone store no hint either, as the next open would drop it.
    if (!row->HasHint()) {
        CPmlTreeNode* parent = row->Parent();
        // Worked out before DeleteRow, after which row may not be touched. A report row stays
        // without its hint, since it stands for an item of its file; an orphan stands for nothing
        // else.
        const bool orphan = parent && parent->Parent() == rows_.root.get() &&
                            parent->Label().find("Orphan") != std::string::npos;
        const bool setRow = parent == rows_.root.get() && id == "set";
        if (orphan || setRow) {
            DeleteRow(row);
        }
        // The heading of orphans goes with its last orphan, as the next open would not show it.
        if (orphan && parent == rows_.orphans && parent->Children().empty()) {
            DeleteRow(parent);
            // OnSelChanged reads this null as the sign that the heading it was sent to is gone.
            rows_.orphans = nullptr;
        }
    }
    return true;
}

bool CPmlTree::OnSelChanged(CPmlTreeNode* row) {
    // Choosing the current row again stores nothing and leaves the edit in the editor. It also
    // ends the matter at once should the view report back the selection that is restored below.
    if (row == current_ && row) {
        return true;
    }
    ui_.SetBusy(true);
    // Asked before the store, which may delete this heading; afterwards row would point to a
    // destroyed row.
    const bool toOrphans = row && row == rows_.orphans;
    if (!StoreCurrent()) {
        // The selection goes back to the row whose text could not be stored, so the edit and the
        // marked row still belong together.
        ui_.ShowSelection(current_);
        ui_.SetBusy(false);
        return false;
    }
    if (toOrphans && !rows_.orphans) {
        // The heading chosen went with the orphan just emptied: the set's row takes its place.
        row = rows_.titleRow;
        ui_.ShowSelection(row);
    }
    Enter(row);
    ui_.SetBusy(false);
    return true;
}

void CPmlTree::Enter(CPmlTreeNode* row) {
    // With no row chosen, just the status is emptied; the editor and current_ stay as they are.
    if (!row) {
        ui_.SetStatusText("");
        return;
    }
    ui_.SetEditorText(row->GetHintText());
    ui_.SetStatusText(GetItemId(row));
    ui_.EnableEditor(row->Editable());
    // Headings become current too; StoreCurrent passes them over because they are not editable.
    current_ = row;
}

}  // namespace pemlin
