// The tree control that mirrors the resource tree.
#include "pml_tree_view.h"

#include "images.h"
#include "pemlin/pml_tree.h"
#include "platform/gui/gui.h"
#include "platform/gui/scroll_bars.h"

namespace pemlin::ui {

namespace {

// Ties an item to its row. The control owns this object and deletes it with the item; the node
// itself belongs to the tree and is left alone.
struct NodeData : wxTreeItemData {
    explicit NodeData(CPmlTreeNode* n) : node(n) {}
    CPmlTreeNode* node;
};

// Works from the handle that AddRows stored in the row, so it needs no search; a null handle gives
// an id that is not Ok.
wxTreeItemId itemOf(const CPmlTreeNode& row) {
    return wxTreeItemId(row.Handle());
}

/// Quiet while it lives: selections it makes are not the user's.
class Quiet {
public:
    explicit Quiet(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    // Puts back the former value instead of false, so that a Quiet inside another does not end the
    // outer one early.
    ~Quiet() { flag_ = old_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool& flag_;
    bool old_;
};

}  // namespace

CPmlTreeView::CPmlTreeView(wxWindow* parent, int id)
    : wxTreeCtrl(
          parent, id, wxDefaultPosition, wxDefaultSize,
          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN) {
    AssignImageList(createTreeImages());
    // Each paint walks every row shown; bars that fade in over the rows repaint them per frame.
    platform::gui::keepScrollBarsBeside(*this);
    AddRoot("");
    Bind(wxEVT_TREE_SEL_CHANGED, &CPmlTreeView::OnSelChanged, this);
}

CPmlTreeNode* CPmlTreeView::NodeOf(const wxTreeItemId& item) const {
    if (!item.IsOk()) {
        return nullptr;
    }
    // The root item is added without data, so it gives null here, as no item does.
    auto* data = static_cast<NodeData*>(GetItemData(item));
    return data ? data->node : nullptr;
}

void CPmlTreeView::AddRows(const wxTreeItemId& parent, CPmlTreeNode& node) {
    for (const auto& child : node.Children()) {
        const wxTreeItemId item =
            AppendItem(parent, platform::gui::toWx(child->Label()), child->Image(),
                       child->SelectedImage(), new NodeData(child.get()));
        // The handle is the way back from row to item for UpdateRow, DeleteRow and ShowSelection;
        // a Rebuild overwrites it, as the old items are gone.
        child->SetHandle(item.GetID());
        AddRows(item, *child);
    }
}

void CPmlTreeView::Rebuild() {
    Quiet quiet(quiet_);
    DeleteAllItems();
    const wxTreeItemId root = AddRoot("");
    if (tree_) {
        AddRows(root, *tree_->Root());
    }
}

void CPmlTreeView::UpdateRow(CPmlTreeNode& row) {
    const wxTreeItemId item = itemOf(row);
    if (item.IsOk()) {
        SetItemImage(item, row.Image());
        SetItemImage(item, row.SelectedImage(), wxTreeItemIcon_Selected);
    }
}

void CPmlTreeView::DeleteRow(CPmlTreeNode& row) {
    const wxTreeItemId item = itemOf(row);
    if (item.IsOk()) {
        // Deleting the selected item can move the selection, and that event must not reach the
        // tree as a choice of the user.
        Quiet quiet(quiet_);
        Delete(item);
    }
}

void CPmlTreeView::ShowSelection(CPmlTreeNode* row) {
    Quiet quiet(quiet_);
    if (row && itemOf(*row).IsOk()) {
        SelectItem(itemOf(*row));
        EnsureVisible(itemOf(*row));
    } else {
        UnselectAll();
    }
}

void CPmlTreeView::OnSelChanged(wxTreeEvent& event) {
    if (quiet_ || !tree_) {
        return;
    }
    tree_->OnSelChanged(NodeOf(event.GetItem()));
}

}  // namespace pemlin::ui
