// The left pane: the rows of the resource tree in a tree control.
#pragma once

#include <wx/treectrl.h>

namespace pemlin {
class CPmlTree;
class CPmlTreeNode;
}  // namespace pemlin

namespace pemlin::ui {

/// Shows the rows of a CPmlTree and hands the user's selections to it.
class CPmlTreeView : public wxTreeCtrl {
public:
    CPmlTreeView(wxWindow* parent, int id);

    void SetTree(CPmlTree* tree) { tree_ = tree; }
    /// Shows the tree's rows anew.
    void Rebuild();
    /// Updates the images of a row.
    void UpdateRow(CPmlTreeNode& row);
    /// Removes the row's item (its node is about to go).
    void DeleteRow(CPmlTreeNode& row);
    /// Selects row (none: no selection) without asking the tree.
    void ShowSelection(CPmlTreeNode* row);
    /// The node of an item, null for none.
    CPmlTreeNode* NodeOf(const wxTreeItemId& item) const;

private:
    void AddRows(const wxTreeItemId& parent, CPmlTreeNode& node);
    void OnSelChanged(wxTreeEvent& event);

    CPmlTree* tree_ = nullptr;
    bool quiet_ = false;
};

}  // namespace pemlin::ui
