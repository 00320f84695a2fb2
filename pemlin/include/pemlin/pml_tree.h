// The tree of the resources of a report folder, with the usage hints attached to their rows.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "pemlin/phrases.h"

namespace pemlin {

class CPmlUi;

/// Kinds of rows.
enum RowKind : int {
    kRowUnset = -1,
    kRowHint = 1,     ///< a row with a hint
    kRowNoHint = 2,   ///< a row that can take a hint but has none
    kRowHeading = 4,  ///< a heading: never a hint, never part of an id
};

/// One row of the tree with its item data. Rows own their children.
class CPmlTreeNode {
public:
    explicit CPmlTreeNode(int kind) : kind_(kind) {}
    CPmlTreeNode(int kind, pugi::xml_node hint) : hint_(hint), kind_(kind), hasHint_(bool(hint)) {}
    virtual ~CPmlTreeNode() = default;
    CPmlTreeNode(const CPmlTreeNode&) = delete;
    CPmlTreeNode& operator=(const CPmlTreeNode&) = delete;

    /// The row's id when set (the set's rows and orphan rows), else "".
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Label() const { return label_; }
    int Kind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    bool HasHint() const { return hasHint_; }
    pugi::xml_node Hint() const { return hint_; }
    /// Replaces the hint element (none clears it).
    void SetHint(pugi::xml_node hint) {
        hint_ = hint;
        hasHint_ = bool(hint);
    }
    /// Images of the row: 2k, and 2k + 1 when selected.
    int Image() const { return 2 * kind_; }
    int SelectedImage() const { return 2 * kind_ + 1; }
    /// Whether the row can take a hint.
    bool Editable() const { return kind_ == kRowHint || kind_ == kRowNoHint; }

    /// The window's handle of the row (the view's own; null until it shows the row).
    void* Handle() const { return handle_; }
    void SetHandle(void* handle) { handle_ = handle; }

    CPmlTreeNode* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<CPmlTreeNode>>& Children() const { return children_; }
    CPmlTreeNode* FirstChild() const { return children_.empty() ? nullptr : children_[0].get(); }
    CPmlTreeNode* NextSibling() const;

    /// The hint text as the editor shows it (UTF-8; "" without a hint).
    std::string GetHintText() const;

private:
    friend class CPmlTree;

    std::string name_;
    pugi::xml_node hint_;
    void* handle_ = nullptr;
    int kind_ = kRowUnset;
    bool hasHint_ = false;
    std::string label_;
    CPmlTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<CPmlTreeNode>> children_;
};

/// Builds the rows from the report files, maps the hints of the usage hints to them and moves
/// hint text between the editor and the DOM when the selection changes. A folder is loaded
/// into staged rows first (BeginLoad, the loaders, MapHints) and replaces the shown rows only
/// on CommitLoad, so a failed open leaves the previous folder as it was.
class CPmlTree {
public:
    /// What the tree needs of its surroundings.
    struct Options {
        CXPathPhrases phrases;
        std::string user = "unknown user";  ///< Latin-1
        std::function<std::time_t()> clock = [] { return std::time(nullptr); };
        std::function<bool()> isModified = [] { return false; };
    };

    CPmlTree(CPmlUi& ui, Options options);
    ~CPmlTree();

    const CXPathPhrases& Phrases() const { return options_.phrases; }
    const std::string& User() const { return options_.user; }
    void SetModifiedQuery(std::function<bool()> query) { options_.isModified = std::move(query); }

    /// Deletes every row; no current row.
    void Clear();

    /// Starts staged rows for a new folder whose usage hints are dom.
    void BeginLoad(pugi::xml_document& dom);
    /// Rows of nvs.xml or cps.xml under heading; count grows by the rows added.
    bool LoadReportItems(const std::string& path, const std::string& xpath,
                         const std::string& heading, int& count, std::string& error);
    bool LoadProfiles(const std::string& path, int& count, std::string& error);
    bool LoadEnumerations(const std::string& path, int& count, std::string& error);
    /// Attaches the hints of the staged dom; counts hints attached and orphans found.
    bool MapHints(int& hintCount, int& orphanCount, std::string& error);
    /// Shows the staged rows and selects the set's title row.
    void CommitLoad();
    /// Drops the staged rows.
    void AbandonLoad();

    /// Rewrites the control block of the shown dom before a save; false with the reason in
    /// *err when the phrase of the control block is no valid query.
    bool UpdateControl(pugi::xml_document& dom, std::string* err = nullptr) const;

    /// The user selected row (null: none). Stores the text of the row being left when the
    /// document is modified and the text changed; false when that store failed: the message
    /// was shown, the current row stays and the view is asked to select it again.
    bool OnSelChanged(CPmlTreeNode* row);
    /// Stores the text of the current row (as leaving it would) and stays on it.
    bool StoreCurrent();

    /// Rows, in order, without the invisible root.
    CPmlTreeNode* FirstRow() const { return rows_.root->FirstChild(); }
    CPmlTreeNode* Root() const { return rows_.root.get(); }
    CPmlTreeNode* Current() const { return current_; }

    /// The row of id, searched from start as the hints are mapped.
    CPmlTreeNode* FindItem(CPmlTreeNode* start, const std::string& id) const;
    /// The id of row: its name, else the labels of its item ancestors and its own joined by
    /// "::".
    std::string GetItemId(const CPmlTreeNode* row) const;

private:
    /// The rows of one level of ids (the children of an item row or of the root, seen through
    /// headings) by label, each label with the first row that FindItem finds for it.
    struct LevelKey {
        const CPmlTreeNode* owner;
        std::string label;
        bool operator==(const LevelKey&) const = default;
    };
    struct LevelKeyHash {
        size_t operator()(const LevelKey& k) const;
    };
    using RowIndex = std::unordered_map<LevelKey, CPmlTreeNode*, LevelKeyHash>;

    struct Rows {
        std::unique_ptr<CPmlTreeNode> root = std::make_unique<CPmlTreeNode>(kRowHeading);
        CPmlTreeNode* orphans = nullptr;
        CPmlTreeNode* titleRow = nullptr;
        pugi::xml_document* dom = nullptr;
        pugi::xml_node hints;
        std::string title;
        /// The title as the file holds it (UTF-8), which names the set's hint whole.
        std::string titleId;
    };

    CPmlTreeNode* InsertNode(CPmlTreeNode* parent, std::unique_ptr<CPmlTreeNode> node,
                             const std::string& label);
    bool AttachHint(const RowIndex& index, const std::string& id, pugi::xml_node hint);
    /// Indexes the staged report rows: mapping looks up each hint in constant time.
    RowIndex IndexReportRows() const;
    struct ReportKind;
    bool LoadFile(const ReportKind& kind, const std::string& path, const std::string& xpath,
                  const std::string& heading, int& count, std::string& error);
    bool LoadItems(const ReportKind& kind, const std::string& path, const std::string& xpath,
                   const std::string& heading, int& count, std::string& error);
    void LoadAggregate(CPmlTreeNode* row, pugi::xml_node element, int& count);
    void LoadProfileMembers(CPmlTreeNode* row, pugi::xml_node element, int& count);
    void LoadEnumMembers(CPmlTreeNode* row, pugi::xml_node element, int& count);
    void DeleteRow(CPmlTreeNode* row);
    void Enter(CPmlTreeNode* row);

    CPmlUi& ui_;
    Options options_;
    Rows rows_;
    std::unique_ptr<Rows> staged_;
    CPmlTreeNode* current_ = nullptr;
};

}  // namespace pemlin
