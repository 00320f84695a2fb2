// A choice among many items, such as the file sets of a large catalog.
#pragma once

#include <vector>

#include "platform/gui/pick_list.h"

namespace quirram {

/// Looks and behaves as the toolkit's choice, but keeps its items as texts and draws only the
/// rows its popup shows: the toolkit's own makes and measures a menu row for every item, which
/// took a second for 600 sets. Every item is measured exactly, so the closed control and its
/// popup are as wide as the widest item. Sends wxEVT_COMBOBOX when the user picks an item.
/// Escape while the rows are open closes them, not the wizard.
class CLongChoice : public platform::gui::PickList {
public:
    CLongChoice(wxWindow* parent, int id);

    void SetString(unsigned int n, const wxString& text) override;

    /// Where the closed control shows the chosen item: it starts where the popup's rows start
    /// their texts.
    wxRect GetTextArea() const;

protected:
    wxCoord OnMeasureItemWidth(size_t item) const override;
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxSize DoGetBestSize() const override;
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override;
    void DoDeleteOneItem(unsigned int n) override;
    void DoClear() override;

private:
    void OnPaint(wxPaintEvent& event);
    /// Space left of an item's text, and right of it in the popup.
    int Indent() const { return FromDIP(12); }
    /// The arrow's part of the closed control.
    int ArrowWidth() const { return FromDIP(32); }

    /// Each item's width in the popup, measured as it comes in with one drawing context for
    /// all: the popup's own measure guesses past a thousand items by counting characters,
    /// which cuts wide names.
    std::vector<int> widths_;
};

}  // namespace quirram
