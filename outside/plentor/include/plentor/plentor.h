// The resource editor control: a catalog tree answering its host by dispatch id and reporting
// selection, busy state and the active set through its event interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "platform/com/dispatch.h"
#include "platform/com/events.h"

class wxTreeCtrl;
class wxTreeEvent;
class wxTreeItemId;

namespace plentor {

/// The control's class identifier and the identifier of its event interface.
inline constexpr const char* kClassId = "{5B1E7A40-3C2D-4F8E-9A61-2D7C0B9E4F11}";
inline constexpr platform::com::IID kEventsIid = {
    0x5B1E7A41, 0x3C2D, 0x4F8E, {0x9A, 0x61, 0x2D, 0x7C, 0x0B, 0x9E, 0x4F, 0x11}};

/// Where report snap-ins are registered: one subkey each, its "Server" the ProgID.
inline constexpr const char* kSnapInsKey = "SOFTWARE\\Mirabus\\Tamvel\\SnapIns";

/// Window ids inside the control, for tests.
inline constexpr int kTreeId = 1001;
inline constexpr int kReportCommand = 1002;
inline constexpr int kCopyCommand = 1003;

/// One call the host made: dispatch id, kind (DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT) and
/// the arguments as text.
struct CallRecord {
    platform::com::DISPID id;
    uint16_t flags;
    std::vector<std::string> args;
};

/// What a test asks the control to answer.
struct Script {
    std::set<platform::com::DISPID> fail;  ///< members that answer FALSE
    std::set<platform::com::DISPID> busy;  ///< members during which the control reports busy
    int32_t startupCheck = 0;
};

class ControlObject;

/// The control's window. It lives as a child of its host's window; the dispatch object that
/// `create` hands out answers the host as long as the window exists and fails afterwards.
class ControlWindow : public wxPanel {
public:
    /// Creates the control as a child of `parent` when `clsid` is the control's class (else
    /// REGDB_E_CLASSNOTREG) and returns its dispatch interface with one reference in `*control`.
    static platform::com::HRESULT create(const platform::com::CLSID& clsid, wxWindow* parent,
                                         int id, const wxRect& rect, long style,
                                         const wxString& name, platform::com::IDispatch** control);
    ~ControlWindow() override;

    const std::vector<CallRecord>& callLog() const { return log_; }
    void clearLog() { log_.clear(); }
    Script& script() { return script_; }
    /// The script every control created afterwards starts with (tests of hosts that create the
    /// control themselves); the default answers everything normally.
    static void setInitialScript(Script script);

    /// Selects the first tree item whose label is `label` and reports it as a user's selection
    /// would; false when there is none.
    bool selectByLabel(const std::string& label);
    /// Runs a report of the selection through the registered snap-in, as the Report command.
    void runReport();

    // Members behind the dispatch ids; see the control's dispatch table.
    bool openCatalog(const std::string& folder);
    bool createCatalog(const std::string& folder);
    bool reloadCatalog();
    bool resizeEditor(int32_t width, int32_t height);
    bool showCatalogProperties();
    bool showResourceProperties();
    bool searchItem();
    void showOptions();
    const std::string& activeLanguage() const { return language_; }
    void setActiveLanguage(std::string language) { language_ = std::move(language); }
    const std::string& catalogFolder() const { return folder_; }
    /// Why the last open, creation or reload of a catalog failed, with the folder; empty after
    /// one that succeeded.
    const std::string& catalogError() const { return error_; }

    /// Called by the dispatch object for each call before it runs; answers whether the scripted
    /// result is a failure.
    bool record(CallRecord call);
    void beginBusy(platform::com::DISPID id);
    void endBusy(platform::com::DISPID id);

    /// The selected tree item's node, or null.
    const struct TreeNode* selectedNode() const;

private:
    ControlWindow(wxWindow* parent, int id, const wxRect& rect, long style, const wxString& name);
    /// Selects the first tree item that shows `shown`; false when there is none.
    bool selectShown(const wxString& shown);

    /// Builds the rows of the model; `keep` names the labels from the top row down to the item
    /// to select again (empty: none).
    void rebuildTree(const std::vector<std::string>& keep = {});
    /// The labels from the top row down to the selected row; empty without a selection.
    std::vector<std::string> selectedPath() const;
    /// Selects `item` and reports it when it is another than the selected one.
    void select(wxTreeItemId item);
    /// Appends the rows of `node` and of all it holds below `parent`.
    void addRows(wxTreeItemId parent, struct TreeNode& node);
    /// Reads the set's items when they are not read yet and gives its kinds their rows.
    void showSetItems(wxTreeItemId setRow, struct TreeNode& set);
    /// The row of the last node of `path`, which leads from the catalog down; the rows of the
    /// sets on the way are made. Not ok when the rows do not show the path.
    wxTreeItemId rowOf(const std::vector<struct TreeNode*>& path);
    void onExpanding(wxTreeEvent& event);
    /// Reads the catalog of `folder` and shows it; false with `*err` when it does not read, and
    /// nothing shown changes.
    bool showCatalog(const std::string& folder, std::string* err);
    /// Keeps why `folder` did not open; while no catalog is open, the tree's one row names the
    /// folder and why.
    void showWhyClosed(const std::string& folder, const std::string& err);
    void onSelected(wxTreeEvent& event);
    void onMenu(wxTreeEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    /// The tree's menu, opened at `treePoint` of the tree.
    void showMenu(wxPoint treePoint);
    void fireSelection();
    void fire(platform::com::DISPID id, std::vector<platform::com::Variant> args);

    wxTreeCtrl* tree_;
    platform::com::ComPtr<ControlObject> object_;
    std::vector<CallRecord> log_;
    Script script_;
    std::string language_ = "enu";
    std::string folder_;
    std::string failedFolder_;  ///< the folder the row of no catalog names, for a reload
    std::string error_;
    std::string lastSetPath_;
    bool rebuilding_ = false;
    struct Model;
    std::unique_ptr<Model> model_;
};

}  // namespace plentor
