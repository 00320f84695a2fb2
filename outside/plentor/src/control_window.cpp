// The resource editor control: its window, its dispatch members and its events.
#include <algorithm>
#include <array>
#include <cstdio>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include "catalog_tree.h"
#include "platform/com.h"
#include "platform/gui/fit_to_font.h"
#include "platform/gui/gui.h"
#include "platform/gui/scroll_bars.h"
#include "plentor/plentor.h"
#include "snap_in.h"

namespace plentor {

namespace com = platform::com;
using com::DispatchCall;
using com::HRESULT;
using com::Variant;

namespace {

// One Script for the process, made on the first call. setInitialScript fills it and the
// ControlWindow constructor initialises script_ from it, so it has to be set before create makes
// the window that should start with it.
Script& initialScript() {
    static Script script;
    return script;
}

// Numbers of the events sent through ControlWindow::fire. Busy carries 1 at the start and 0 at the
// end; the active-set event carries the set path and a 0, with an empty path for no set.
constexpr com::DISPID kSelectionChanged = 1;
constexpr com::DISPID kItemTypeChanged = 2;
constexpr com::DISPID kBusyChanged = 3;
constexpr com::DISPID kActiveSetChanged = 4;

// Text of one argument for the call log. An out-parameter is logged with the value it points at
// before the member runs: a pointer to 0 gives "&0", a null pointer "&null".
std::string argText(const com::VARIANT& v) {
    if (v.vt == (com::VT_BYREF | com::VT_I4)) {
        return v.plVal ? "&" + std::to_string(*v.plVal) : "&null";
    }
    Variant copy;
    com::VariantCopy(copy.put(), &v);
    return copy.text();
}

/// Tree item data: the node it shows.
class NodeData : public wxTreeItemData {
public:
    explicit NodeData(TreeNode* node) : node(node) {}
    // Not owned: it points into model_->root, so the vector holding the node must not grow while
    // the row exists. readSetItems keeps to this: it appends to the lists of a set's kinds that
    // are still empty and have no item rows yet.
    TreeNode* node;
};

/// Whether the tree's Copy takes the node: one set or one item, and none that is obsolete.
bool copyable(const TreeNode* node) {
    if (!node || node->text6.find('~') != std::string::npos) {
        return false;
    }
    // Rows of the catalog (1), folders (3), kinds (such as 4 or 8) and language strings (14) fall
    // to the default and are refused.
    switch (node->itemType) {
        case 2:
        case 5:
        case 7:
        case 9:
        case 11:
        case 13:
        case 16:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct ControlWindow::Model {
    TreeNode root;
    // While false, the tree holds a single placeholder row without NodeData, and selected stays
    // null even when that row is chosen.
    bool open = false;
    // Points into root, so it must be cleared whenever root is replaced; rebuildTree also resets
    // it.
    const TreeNode* selected = nullptr;
};

/// The control's COM face: its dispatch members and its event connection point.
class ControlObject final
    : public com::DispatchObject<ControlObject, com::IDispatch, com::IConnectionPointContainer> {
public:
    explicit ControlObject(ControlWindow* window)
        : window_(window), events_(com::ConnectionPoint::make(kEventsIid)) {}

    // The host may hold references to this object after the window is gone. With the pointer
    // cleared, Invoke answers E_FAIL instead of reaching a destroyed window.
    void detachWindow() { window_ = nullptr; }
    com::ConnectionPoint& events() { return *events_; }

    HRESULT FindConnectionPoint(com::REFIID iid, com::IConnectionPoint** point) override {
        if (!point) {
            return com::E_POINTER;
        }
        *point = nullptr;
        if (iid != kEventsIid) {
            return com::CONNECT_E_NOCONNECTION;
        }
        // QueryInterface adds the reference that the caller has to release. The out pointer was
        // nulled above, so a caller asking for another interface gets null along with the error.
        return events_->QueryInterface(com::IConnectionPoint::kIid,
                                       reinterpret_cast<void**>(point));
    }

    // Each call made while the window exists is logged first, then bracketed by the busy events
    // the script asks for, and then either answered by the script or passed to the member table.
    // Calls with wrong arguments are logged too, since the arguments are checked by the member
    // itself.
    HRESULT Invoke(com::DISPID id, com::REFIID iid, com::LCID lcid, uint16_t flags,
                   com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* excep,
                   uint32_t* argErr) override {
        if (!window_) {
            return com::E_FAIL;
        }
        CallRecord call{id, flags, {}};
        // DISPPARAMS holds the arguments last first, so counting down logs them in the order the
        // caller wrote them: with two arguments, rgvarg[1] is logged before rgvarg[0]. Null params
        // log no arguments.
        for (uint32_t i = params ? params->cArgs : 0; i-- > 0;) {
            call.args.push_back(argText(params->rgvarg[i]));
        }
        ControlWindow* window = window_;
        bool fails = window->record(std::move(call));
        window->beginBusy(id);
        HRESULT hr;
        // A scripted failure is a normal return of FALSE, and the member does not run. Property
        // puts go through regardless, because they have no result that could carry the FALSE. A
        // caller that wants no result passes null, hence the check.
        if (fails && !(flags & com::DISPATCH_PROPERTYPUT)) {
            if (result) {
                com::VariantInit(result);
                result->vt = com::VT_BOOL;
                result->boolVal = com::VARIANT_FALSE;
            }
            hr = com::S_OK;
        } else {
            hr = DispatchObject::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
        }
        // Reached from both branches, so a busy event sent by beginBusy is followed by its end
        // even when the script answered the call.
        window->endBusy(id);
        return hr;
    }

    static std::span<const com::DispatchMember<ControlObject>> dispatchMembers();

private:
    friend class ControlWindow;
    ControlWindow* window_;
    com::ComPtr<com::ConnectionPoint> events_;
};

namespace {

using Member = com::DispatchMember<ControlObject>;

// A refusal travels as the result with S_OK: the host sees a call that ran and said no, while
// failing HRESULTs are left for wrong arguments.
HRESULT answer(DispatchCall& c, bool value) {
    c.result(value);
    return com::S_OK;
}

/// A method that checks its argument count and answers a fixed BOOL: the members whose work
/// (editing resources) lies outside this control answer FALSE.
template <uint32_t N, bool Value>
HRESULT fixed(ControlObject&, DispatchCall& c) {
    // The count and the answer are template parameters, so each instance is a plain function whose
    // address fits the member table. With a wrong count no result is written and the error of
    // expect goes back.
    HRESULT hr = c.expect(N);
    return com::FAILED(hr) ? hr : answer(c, Value);
}

}  // namespace

std::span<const com::DispatchMember<ControlObject>> ControlObject::dispatchMembers() {
    // Each entry gives the name, the dispatch number, then the getter, the setter and the method.
    // Members with a getter alone are read-only properties; methods put nullptr in the first two
    // places. The array is static because the returned span refers to it after the call.
    static const Member kMembers[] = {
        {"Version", 1,
         [](ControlObject&, DispatchCall& c) {
             c.result(std::string_view("1.0"));
             return com::S_OK;
         }},
        {"Modified", 2, [](ControlObject&, DispatchCall& c) { return answer(c, false); }},
        {"SelectedItemType", 3,
         [](ControlObject& o, DispatchCall& c) {
             const auto* s = o.window_->selectedNode();
             // The conditional yields an int because of the literal 0; the cast brings it back to
             // the 16-bit type of the field. 0 means that no node is selected.
             c.result(static_cast<int16_t>(s ? s->itemType : 0));
             return com::S_OK;
         }},
        {"CatalogFolder", 4,
         [](ControlObject& o, DispatchCall& c) {
             c.result(std::string_view(o.window_->catalogFolder()));
             return com::S_OK;
         }},
        {"SelectedSet", 5,
         [](ControlObject& o, DispatchCall& c) {
             // For a catalog or folder row text1 is a folder path, so this answers a path there
             // and a set name on the rows of a set. The temporary string lives until the end of
             // the statement, long enough for the view passed on.
             const auto* s = o.window_->selectedNode();
             c.result(std::string_view(s ? s->text1 : std::string()));
             return com::S_OK;
         }},
        {"SelectedItem", 6,
         [](ControlObject& o, DispatchCall& c) {
             const auto* s = o.window_->selectedNode();
             c.result(std::string_view(s ? s->text2 : std::string()));
             return com::S_OK;
         }},
        {"Manufacturer", 7,
         [](ControlObject&, DispatchCall& c) {
             c.result(std::string_view("Mirabus"));
             return com::S_OK;
         }},
        {"Title", 8,
         [](ControlObject&, DispatchCall& c) {
             c.result(std::string_view("Resource Editor Control"));
             return com::S_OK;
         }},
        {"ReadOnly", 9, [](ControlObject&, DispatchCall& c) { return answer(c, true); }},
        {"ActiveLanguage", 10,
         [](ControlObject& o, DispatchCall& c) {
             c.result(std::string_view(o.window_->activeLanguage()));
             return com::S_OK;
         },
         [](ControlObject& o, DispatchCall& c) {
             std::string v;
             HRESULT hr = c.args(&v);
             if (com::SUCCEEDED(hr)) {
                 o.window_->setActiveLanguage(v);
             }
             return hr;
         }},
        {"OpenCatalog", 11, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             std::string folder;
             HRESULT hr = c.args(&folder);
             // Two kinds of failure stay apart: a wrong argument returns its HRESULT, while a
             // catalog that does not open returns FALSE with S_OK and leaves its reason in
             // CatalogError.
             return com::FAILED(hr) ? hr : answer(c, o.window_->openCatalog(folder));
         }},
        {"CreateCatalog", 12, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             std::string folder;
             HRESULT hr = c.args(&folder);
             return com::FAILED(hr) ? hr : answer(c, o.window_->createCatalog(folder));
         }},
        {"AddFolder", 13, nullptr, nullptr, &fixed<0, false>},
        {"ShowCatalogProperties", 14, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             return com::FAILED(hr) ? hr : answer(c, o.window_->showCatalogProperties());
         }},
        {"ResizeEditor", 15, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             int32_t w = 0, h = 0;
             HRESULT hr = c.args(&w, &h);
             return com::FAILED(hr) ? hr : answer(c, o.window_->resizeEditor(w, h));
         }},
        {"RemoveFileSet", 16, nullptr, nullptr, &fixed<2, false>},
        {"MoveFileSet", 17, nullptr, nullptr, &fixed<4, false>},
        {"NewFileSet", 18, nullptr, nullptr, &fixed<2, false>},
        {"SetItemRange", 19, nullptr, nullptr, &fixed<5, false>},
        {"GetItemRange", 20, nullptr, nullptr, &fixed<5, false>},
        {"SearchItem", 21, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             return com::FAILED(hr) ? hr : answer(c, o.window_->searchItem());
         }},
        {"NewResource", 22, nullptr, nullptr, &fixed<5, false>},
        {"DeleteResource", 23, nullptr, nullptr, &fixed<6, false>},
        {"CopyResource", 24, nullptr, nullptr, &fixed<6, true>},
        {"PasteResource", 25, nullptr, nullptr, &fixed<5, false>},
        {"OpenResource", 26, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             HRESULT hr = c.expect(6);
             return com::FAILED(hr) ? hr : answer(c, o.window_->showResourceProperties());
         }},
        {"GetEditorRect", 27, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             std::array<int32_t*, 4> p{};
             HRESULT hr = c.args(&p[0], &p[1], &p[2], &p[3]);
             if (com::FAILED(hr)) {
                 return hr;
             }
             // wxRect's right and bottom are the last pixels inside, so 1 is added to report the
             // edges just past them: x 10 and width 100 give GetRight() 109 and a reported 110.
             // The rectangle is relative to the parent window.
             wxRect r = o.window_->GetRect();
             *p[0] = r.x, *p[1] = r.y, *p[2] = r.GetRight() + 1, *p[3] = r.GetBottom() + 1;
             return answer(c, true);
         }},
        {"ShowResourceProperties", 28, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             // The six arguments are counted but not read: the dialog describes the selected node,
             // whatever the host passes. OpenResource behaves the same.
             HRESULT hr = c.expect(6);
             return com::FAILED(hr) ? hr : answer(c, o.window_->showResourceProperties());
         }},
        {"ReloadCatalog", 29, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             return com::FAILED(hr) ? hr : answer(c, o.window_->reloadCatalog());
         }},
        {"TranslateResource", 30, nullptr, nullptr, &fixed<5, false>},
        // Nothing is ever modified here, so there is nothing to save or to lose.
        {"SaveAll", 31, nullptr, nullptr, &fixed<0, true>},
        {"QueryClose", 32, nullptr, nullptr, &fixed<0, true>},
        {"RenameResource", 33, nullptr, nullptr, &fixed<6, false>},
        {"CanUndo", 34, nullptr, nullptr, &fixed<0, false>},
        {"ShowOptions", 35, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             if (com::SUCCEEDED(hr)) {
                 o.window_->showOptions();
             }
             return hr;
         }},
        {"SetTexts", 36, nullptr, nullptr, &fixed<2, false>},
        {"IsEditing", 37, nullptr, nullptr, &fixed<0, false>},
        {"StartupCheck", 38, nullptr, nullptr,
         [](ControlObject& o, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             if (com::SUCCEEDED(hr)) {
                 c.result(o.window_->script().startupCheck);
             }
             return hr;
         }},
        {"InitItemType", 39, nullptr, nullptr,
         [](ControlObject&, DispatchCall& c) {
             // The value is taken so that an argument that does not convert fails the call;
             // nothing is done with it afterwards.
             int16_t type = 0;
             HRESULT hr = c.args(&type);
             return com::FAILED(hr) ? hr : answer(c, true);
         }},
        {"CatalogError", 40,
         [](ControlObject& o, DispatchCall& c) {
             // Holds the reason of the last failed open, create or reload, with the folder in
             // front. Showing a catalog clears it, except that a reload which could not refresh
             // the catalog file sets it again.
             c.result(std::string_view(o.window_->catalogError()));
             return com::S_OK;
         }},
        {"AboutBox", -552, nullptr, nullptr,
         [](ControlObject&, DispatchCall& c) {
             HRESULT hr = c.expect(0);
             if (com::SUCCEEDED(hr)) {
                 platform::gui::messageBox("Resource Editor Control 1.0",
                                           wxOK | wxICON_INFORMATION);
             }
             return hr;
         }},
    };
    return kMembers;
}

// ---- the window ----

com::HRESULT ControlWindow::create(const com::CLSID& clsid, wxWindow* parent, int id,
                                   const wxRect& rect, long style, const wxString& name,
                                   com::IDispatch** control) {
    if (!control) {
        return com::E_POINTER;
    }
    *control = nullptr;
    // The class ID is kept as text, so it is parsed before the comparison. The out pointer is
    // already null here, and the refusals below leave it so.
    com::CLSID mine;
    com::guidFromString(kClassId, &mine);
    if (clsid != mine) {
        return com::REGDB_E_CLASSNOTREG;
    }
    if (!parent) {
        return com::E_INVALIDARG;
    }
    // The wxWidgets parent owns the window and deletes it with its other children. The window
    // keeps its own reference to the COM object, and the AddRef below gives the caller a second
    // one to release.
    auto* window = new ControlWindow(parent, id, rect, style, name);
    *control = window->object_.get();
    (*control)->AddRef();
    return com::S_OK;
}

void ControlWindow::setInitialScript(Script script) {
    initialScript() = std::move(script);
}

ControlWindow::ControlWindow(wxWindow* parent, int id, const wxRect& rect, long style,
                             const wxString& name)
    : wxPanel(parent, id, rect.GetPosition(), rect.GetSize(), style | wxTAB_TRAVERSAL, name),
      script_(initialScript()),
      model_(std::make_unique<Model>()) {
    // Has to exist before rebuildTree runs at the end of this constructor, since that fires an
    // event through it.
    object_ = ControlObject::make(this);
    // The root is hidden, so the catalog or the placeholder is its first child. Walks over the
    // rows therefore begin below GetRootItem, or end when they climb to it.
    tree_ = new wxTreeCtrl(this, kTreeId, wxDefaultPosition, wxDefaultSize,
                           wxTR_DEFAULT_STYLE | wxTR_SINGLE | wxTR_HIDE_ROOT);
    // Each paint of the tree walks all its expanded rows: it must not repaint for each frame of
    // a fading scroll bar.
    platform::gui::keepScrollBarsBeside(*tree_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree_, 1, wxEXPAND);
    SetSizer(sizer);
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &ControlWindow::onSelected, this);
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDING, &ControlWindow::onExpanding, this);
    tree_->Bind(wxEVT_TREE_ITEM_MENU, &ControlWindow::onMenu, this);
    tree_->Bind(wxEVT_CONTEXT_MENU, &ControlWindow::onContextMenu, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { runReport(); }, kReportCommand);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            // Checked again although the menu greys the command out: the command is posted and
            // runs after the menu has closed, when the selection may have changed. Copy puts
            // nothing on the clipboard here; it tells the host the item type.
            if (copyable(model_->selected)) {
                fire(kItemTypeChanged, {Variant(model_->selected->itemType)});
            }
        },
        kCopyCommand);
    // model_->open is still false, so this makes the placeholder row. The event it fires finds no
    // listener, because the host gets the control only when create returns.
    rebuildTree();
}

const TreeNode* ControlWindow::selectedNode() const {
    return model_->selected;
}

ControlWindow::~ControlWindow() {
    object_->detachWindow();
}

bool ControlWindow::record(CallRecord call) {
    // Looked up before the record is moved into the log. True tells Invoke to answer FALSE in
    // place of running the member.
    bool fails = script_.fail.count(call.id) > 0;
    log_.push_back(std::move(call));
    return fails;
}

void ControlWindow::beginBusy(com::DISPID id) {
    if (script_.busy.count(id)) {
        fire(kBusyChanged, {Variant(int16_t{1})});
    }
}

void ControlWindow::endBusy(com::DISPID id) {
    // The host reads the busy state right after the call; the control calms down later.
    if (script_.busy.count(id)) {
        // Queued for the event loop, so the 0 arrives after Invoke has returned to the host.
        // wxWidgets drops the queued call if the window is destroyed first.
        CallAfter([this] { fire(kBusyChanged, {Variant(int16_t{0})}); });
    }
}

void ControlWindow::fire(com::DISPID id, std::vector<Variant> args) {
    object_->events().fire(id, args);
}

// A failure leaves an open catalog, its rows and its selection as they were; only the error text
// changes. With none open, the placeholder shows the reason too.
bool ControlWindow::openCatalog(const std::string& folder) {
    std::string err;
    if (!showCatalog(folder, &err)) {
        showWhyClosed(folder, err);
        return false;
    }
    return true;
}

bool ControlWindow::showCatalog(const std::string& folder, std::string* err) {
    // Read into a local tree, so that a failed read leaves the model untouched.
    TreeNode root;
    // A set's items are read when its row opens: a large catalog shows at once.
    if (!readCatalogSets(folder, &root, err)) {
        return false;
    }
    // Taken from the rows before their nodes go.
    std::vector<std::string> selected = selectedPath();
    // Must come before failedFolder_ is cleared: reloadCatalog passes failedFolder_ itself by
    // reference, so clearing it first would empty `folder` as well.
    folder_ = folder;
    failedFolder_.clear();
    error_.clear();
    model_->selected = nullptr;
    // This frees the old child nodes while their rows still point at them. Nothing may read the
    // rows' data between here and rebuildTree, which deletes those rows.
    model_->root = std::move(root);
    model_->open = true;
    rebuildTree(selected);
    return true;
}

// The labels from the catalog row down to the selected one, empty without a selected node. Labels
// are used because node addresses do not survive a reload. An item of a set in a listed folder
// gives five: catalog, folder, set, kind, item.
std::vector<std::string> ControlWindow::selectedPath() const {
    std::vector<std::string> path;
    if (!model_->selected) {
        return path;
    }
    for (wxTreeItemId item = tree_->GetSelection(); item.IsOk() && item != tree_->GetRootItem();
         item = tree_->GetItemParent(item)) {
        auto* data = static_cast<NodeData*>(tree_->GetItemData(item));
        path.insert(path.begin(),
                    data ? data->node->label : platform::gui::fromWx(tree_->GetItemText(item)));
    }
    return path;
}

bool ControlWindow::createCatalog(const std::string& folder) {
    std::string err;
    // Qualified because the member of the same name hides the free function. A catalog that was
    // created is then opened through the usual path, which can still fail and report on its own.
    if (!plentor::createCatalog(folder, &err)) {
        showWhyClosed(folder, err);
        return false;
    }
    return openCatalog(folder);
}

void ControlWindow::showWhyClosed(const std::string& folder, const std::string& err) {
    error_ = folder.empty() ? err : folder + ": " + err;
    // An open catalog keeps its rows; only the placeholder of none says what went wrong.
    if (model_->open) {
        return;
    }
    // Remembered only while no catalog is open, so that reloadCatalog can try this folder again.
    // showCatalog clears it once a catalog is shown.
    failedFolder_ = folder;
    wxTreeItemIdValue cookie;
    wxTreeItemId row = tree_->GetFirstChild(tree_->GetRootItem(), cookie);
    if (row.IsOk()) {
        tree_->SetItemText(row, platform::gui::nameToWx("No catalog is open (" + error_ + ")"));
    }
    fire(kActiveSetChanged, {Variant(std::string_view("")), Variant(int16_t{0})});
}

// True means that the catalog is shown and its file was refreshed first. When the refresh fails
// but the catalog still reads, the rows are renewed and the answer is false. With no catalog open
// nothing is refreshed: the last failed folder is opened again, if there is one.
bool ControlWindow::reloadCatalog() {
    if (!model_->open) {
        // The folder that did not open may read by now.
        return !failedFolder_.empty() && openCatalog(failedFolder_);
    }
    // The catalog is brought up to date with its folders first, so that files added or
    // removed there show. One that cannot be rewritten is still read as it stands.
    std::string notRefreshed;
    const bool refreshed = plentor::refreshCatalog(folder_, &notRefreshed);
    std::string err;
    if (showCatalog(folder_, &err)) {
        if (!refreshed) {
            // Set after showCatalog, which clears error_ when it succeeds.
            error_ = folder_ + ": " + notRefreshed;
        }
        return refreshed;
    }
    // The catalog shown is gone or damaged: its rows would offer sets that may be gone too.
    const bool hadSelection = model_->selected != nullptr;
    // Cleared before rebuildTree, which then makes the placeholder, and before showWhyClosed,
    // which writes the reason into that row only when no catalog is open. hadSelection is read
    // earlier because rebuildTree resets the selection.
    model_->open = false;
    model_->root = TreeNode();
    rebuildTree();
    if (hadSelection) {
        // The host acts on the selection it was told of: it is told there is none.
        const Variant none{std::string_view("")};
        // Sent by hand, since fireSelection sends nothing when no node is selected.
        fire(kSelectionChanged, {none, none, Variant(int16_t{0}), Variant(int16_t{0}), none, none});
    }
    // Comes after rebuildTree, as it needs the placeholder row to write on. It also stores the
    // folder as the failed one, so the next reload tries to open it.
    showWhyClosed(folder_, err);
    return false;
}

bool ControlWindow::resizeEditor(int32_t width, int32_t height) {
    if (width < 0 || height < 0) {
        return false;
    }
    // Also moves the window to the parent's origin. A size of 0 is accepted; negative sizes were
    // refused above.
    SetSize(0, 0, width, height);
    return true;
}

// Deletes all rows and makes them again from the model. `keep` is a path of labels from
// selectedPath to select again; when it is empty, no selection is restored here.
void ControlWindow::rebuildTree(const std::vector<std::string>& keep) {
    model_->selected = nullptr;
    // Deleting the rows reports selection changes of rows whose nodes may be gone already.
    rebuilding_ = true;
    tree_->DeleteAllItems();
    rebuilding_ = false;
    wxTreeItemId hidden = tree_->AddRoot("");
    if (!model_->open) {
        tree_->AppendItem(hidden, "No catalog is open");
        lastSetPath_.clear();
        fire(kActiveSetChanged, {Variant(std::string_view("")), Variant(int16_t{0})});
        return;
    }
    addRows(hidden, model_->root);
    wxTreeItemIdValue cookie;
    wxTreeItemId top = tree_->GetFirstChild(hidden, cookie);
    tree_->Expand(top);
    // The event below tells the host that no set is active. With the remembered path cleared too,
    // selecting the same set again announces it anew.
    lastSetPath_.clear();
    fire(kActiveSetChanged, {Variant(std::string_view("")), Variant(int16_t{0})});
    if (keep.empty()) {
        return;
    }
    // The host acts on the selection it was told of: the same item again, else the catalog.
    std::vector<TreeNode*> path;
    TreeNode* node = nullptr;  // the first label names the catalog itself
    for (const std::string& label : keep) {
        // Labels name folders and files: compared as shown.
        const wxString shown = platform::gui::nameToWx(label);
        const auto matches = [&](const TreeNode& n) {
            return platform::gui::nameToWx(n.label) == shown;
        };
        TreeNode* found = nullptr;
        // The root's label contains the catalog folder, so a path taken from another folder's
        // catalog fails at its first label and the new catalog's row is selected instead.
        if (!node) {
            found = matches(model_->root) ? &model_->root : nullptr;
        } else {
            // Fills the kinds of a set before the search goes down into them; other nodes are left
            // as they are. Pointers already in `path` stay valid, because the set's own list of
            // kinds does not grow. Of equal labels the first is taken.
            readSetItems(node);
            auto it = std::find_if(node->children.begin(), node->children.end(), matches);
            found = it == node->children.end() ? nullptr : &*it;
        }
        if (!found) {
            // A partial match is dropped whole: if the item is gone but its set remains, the
            // catalog row is selected, not the set.
            path.clear();
            break;
        }
        path.push_back(found);
        node = found;
    }
    wxTreeItemId item = path.empty() ? wxTreeItemId() : rowOf(path);
    select(item.IsOk() ? item : top);
}

// Adds a row for the node and, below it, for each child. The node is taken by reference because
// its address is stored in the row. A set not read yet still gets its six kind rows, which make it
// expandable and so lead to onExpanding.
void ControlWindow::addRows(wxTreeItemId parent, TreeNode& node) {
    wxTreeItemId row =
        tree_->AppendItem(parent, platform::gui::nameToWx(node.label), -1, -1, new NodeData(&node));
    for (TreeNode& child : node.children) {
        addRows(row, child);
    }
}

void ControlWindow::showSetItems(wxTreeItemId setRow, TreeNode& set) {
    readSetItems(&set);
    // The kinds' rows are there from the start; their items' rows come once the set is read.
    wxTreeItemIdValue cookie;
    size_t kind = 0;
    // Rows and kinds are paired by position, which holds because addRows appended the rows in the
    // order of set.children.
    for (wxTreeItemId row = tree_->GetFirstChild(setRow, cookie);
         row.IsOk() && kind < set.children.size(); row = tree_->GetNextChild(setRow, cookie)) {
        TreeNode& items = set.children[kind++];
        // Makes repeated calls harmless: a kind whose rows exist is skipped. Language and format
        // rows were made by addRows from the start and would otherwise appear twice.
        if (tree_->GetChildrenCount(row, false) == 0) {
            for (TreeNode& item : items.children) {
                addRows(row, item);
            }
        }
    }
}

// Finds the row of the last node in a path that starts at the model's root, going down one level
// per node. Nodes are compared by address, so rows with equal labels are not confused. An invalid
// id means that some node has no row.
wxTreeItemId ControlWindow::rowOf(const std::vector<TreeNode*>& path) {
    wxTreeItemId row = tree_->GetRootItem();
    for (TreeNode* node : path) {
        wxTreeItemIdValue cookie;
        wxTreeItemId found;
        for (wxTreeItemId c = tree_->GetFirstChild(row, cookie); c.IsOk();
             c = tree_->GetNextChild(row, cookie)) {
            auto* data = static_cast<NodeData*>(tree_->GetItemData(c));
            if (data && data->node == node) {
                found = c;
                break;
            }
        }
        if (!found.IsOk()) {
            return {};
        }
        row = found;
        // The item rows of a set may not exist yet; they are made here so that the next steps of
        // the loop can find them.
        if (node->itemType == 2) {
            showSetItems(row, *node);
        }
    }
    return row;
}

void ControlWindow::onExpanding(wxTreeEvent& event) {
    // The event comes before the row opens, so rows added here show at once. The placeholder has
    // no data and gives null.
    auto* data = dynamic_cast<NodeData*>(tree_->GetItemData(event.GetItem()));
    if (data && data->node->itemType == 2) {
        showSetItems(event.GetItem(), *data->node);
    }
}

void ControlWindow::select(wxTreeItemId item) {
    tree_->EnsureVisible(item);
    tree_->SelectItem(item);
    auto* data = dynamic_cast<NodeData*>(tree_->GetItemData(item));
    // SelectItem normally reports the change, and onSelected has then stored the node and told the
    // host. This covers the case where no event came, without telling the host twice.
    if (model_->selected != (data ? data->node : nullptr)) {
        model_->selected = data ? data->node : nullptr;
        fireSelection();
    }
}

void ControlWindow::onSelected(wxTreeEvent& event) {
    if (rebuilding_) {
        return;
    }
    auto* data = dynamic_cast<NodeData*>(tree_->GetItemData(event.GetItem()));
    // The placeholder row has no node, so choosing it leaves the selection null and fireSelection
    // sends nothing.
    model_->selected = data ? data->node : nullptr;
    fireSelection();
}

void ControlWindow::fireSelection() {
    const TreeNode* s = model_->selected;
    if (!s) {
        return;
    }
    fire(kSelectionChanged,
         {Variant(std::string_view(s->text1)), Variant(std::string_view(s->text2)),
          Variant(s->scope), Variant(s->itemType), Variant(std::string_view(s->text5)),
          Variant(std::string_view(s->text6))});
    // Moving between items of one set sends the active-set event once, for the first of them.
    // Catalog and folder rows have an empty setPath, so going to one from a set reports that no
    // set is active.
    if (s->setPath != lastSetPath_) {
        lastSetPath_ = s->setPath;
        fire(kActiveSetChanged, {Variant(std::string_view(s->setPath)), Variant(int16_t{0})});
    }
}

bool ControlWindow::selectByLabel(const std::string& label) {
    return selectShown(platform::gui::nameToWx(label));
}

bool ControlWindow::selectShown(const wxString& shown) {
    if (!model_->open) {
        // The one row that says why no catalog is open.
        wxTreeItemIdValue cookie;
        wxTreeItemId row = tree_->GetFirstChild(tree_->GetRootItem(), cookie);
        if (!row.IsOk() || tree_->GetItemText(row) != shown) {
            return false;
        }
        // This row has no node, so it is highlighted without an event to the host.
        select(row);
        return true;
    }
    // The rows in the order shown, sets read on the way; only the found row's are made.
    std::vector<TreeNode*> path;
    // Depth first, parent before children; `path` holds the chain from the root to the node being
    // tried, and a node without a match removes itself. A search reads the files of every set it
    // passes before the match. It starts at the root each time, so repeating it finds the same
    // row.
    std::function<bool(TreeNode&)> find = [&](TreeNode& node) {
        path.push_back(&node);
        if (platform::gui::nameToWx(node.label) == shown) {
            return true;
        }
        readSetItems(&node);
        for (TreeNode& child : node.children) {
            if (find(child)) {
                return true;
            }
        }
        path.pop_back();
        return false;
    };
    if (!find(model_->root)) {
        return false;
    }
    // Makes the item rows of the one set on the path, if there is one. The other sets read by the
    // search get theirs when they are opened.
    wxTreeItemId item = rowOf(path);
    if (!item.IsOk()) {
        return false;
    }
    select(item);
    return true;
}

void ControlWindow::onMenu(wxTreeEvent& event) {
    if (event.GetItem().IsOk()) {
        // Selects the row under the pointer first, because the menu commands act on
        // model_->selected.
        tree_->SelectItem(event.GetItem());
    }
    // The click's point, or for the Menu key the selected row's: the pointer may be anywhere.
    showMenu(event.GetPoint());
}

void ControlWindow::onContextMenu(wxContextMenuEvent& event) {
    // Shift+F10 asks with no point and the tree makes no menu of it: it opens at the selected
    // row, as for the Menu key. A click's menu comes from the tree's own event.
    const wxTreeItemId row = tree_->GetSelection();
    wxRect r;
    // A menu request that carries a point, or a selected row that is not visible and so has no
    // rectangle, is passed on to the default handling.
    if (event.GetPosition() != wxDefaultPosition || !row.IsOk() ||
        !tree_->GetBoundingRect(row, r, true)) {
        event.Skip();
        return;
    }
    // The middle of the row's left edge in the tree's coordinates: y 40 and height 20 give 50.
    showMenu(wxPoint(r.x, r.y + r.height / 2));
}

void ControlWindow::showMenu(wxPoint treePoint) {
    wxMenu menu;
    menu.Append(kReportCommand, "&Report...");
    menu.Append(kCopyCommand, "&Copy");
    menu.Enable(kReportCommand, model_->open && model_->selected);
    menu.Enable(kCopyCommand, copyable(model_->selected));
    // The chosen command runs once the menu has closed: while a popup menu is open the toolkit
    // answers its invoking window as holding the keyboard, which misleads every window the
    // command opens (the report wizard among them).
    int chosen =
        GetPopupMenuSelectionFromUser(menu, ScreenToClient(tree_->ClientToScreen(treePoint)));
    // wxID_NONE means that the menu was dismissed without a choice. Otherwise the command is
    // posted as a menu event and reaches the handlers bound in the constructor.
    if (chosen != wxID_NONE) {
        CallAfter([this, chosen] {
            wxCommandEvent command(wxEVT_MENU, chosen);
            command.SetEventObject(this);
            ProcessWindowEvent(command);
        });
    }
}

void ControlWindow::runReport() {
    const TreeNode* s = model_->selected;
    // Repeated although the menu disables the command, because it runs later than the check made
    // there.
    if (!model_->open || !s) {
        return;
    }
    std::vector<SnapIn> snapIns = registeredSnapIns();
    if (snapIns.empty()) {
        platform::gui::messageBox(
            "The report generator snap-in is missing: no snap-in is registered under "
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirabus\\Tamvel\\SnapIns.",
            wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The first registered snap-in is the fallback; one with the key below takes precedence
    // wherever it stands in the list.
    const SnapIn* chosen = &snapIns.front();
    for (const auto& snapIn : snapIns) {
        if (snapIn.key == "Quenvar.Quirram.1") {
            chosen = &snapIn;
        }
    }
    // Catalog (1) and folder (3) rows belong to no set, so the report gets an empty set path for
    // them.
    const bool setLevel = s->itemType != 1 && s->itemType != 3;
    fire(kBusyChanged, {Variant(int16_t{1})});
    std::string err;
    // The snap-in finds a set by its folder and base name: the base alone matches no set.
    bool ok = plentor::runReport(*chosen, reportTypeOf(s->itemType), folder_,
                                 setLevel ? s->setPath : "", s->text2, language_, &err);
    fire(kBusyChanged, {Variant(int16_t{0})});
    if (!ok) {
        platform::gui::messageBox(err, wxOK | wxICON_ERROR, this);
    }
}

bool ControlWindow::showCatalogProperties() {
    if (!model_->open) {
        return false;
    }
    int sets = 0;
    std::function<void(const TreeNode&)> count = [&](const TreeNode& n) {
        // The comparison adds 1 for a set and 0 for any other node. Sets sit directly under the
        // catalog or inside a folder node, hence the walk over the whole tree.
        sets += n.itemType == 2;
        for (const auto& c : n.children) {
            count(c);
        }
    };
    count(model_->root);
    platform::gui::messageBox(
        "Catalog folder: " + folder_ + "\nResource file sets: " + std::to_string(sets),
        wxOK | wxICON_INFORMATION, this);
    return true;
}

bool ControlWindow::showResourceProperties() {
    const TreeNode* s = model_->selected;
    if (!s) {
        return false;
    }
    std::string text = s->label + "\nSet: " + s->text1 + "\nScope: " + std::to_string(s->scope);
    if (!s->text5.empty()) {
        text += "\nLanguage: " + s->text5;
    }
    if (s->text6 == "~") {
        text += "\nObsolete";
    }
    // A listed file that no longer reads looks like any other in the tree: opening it says so.
    long icon = wxICON_INFORMATION;
    if (!s->file.empty()) {
        text += "\nFile: " + s->file;
        // Only language and format rows carry a file. The check is made when the dialog opens, so
        // it shows the file's present state and not that of the last reload.
        if (const std::string why = whyRowFileUnreadable(*s); !why.empty()) {
            text += "\nIt cannot be read: " + why + ".";
            icon = wxICON_EXCLAMATION;
        }
    }
    platform::gui::messageBox(text, wxOK | icon, this);
    return true;
}

bool ControlWindow::searchItem() {
    if (!model_->open) {
        return false;
    }
    wxTextEntryDialog ask(this, "Name of the item:", "Search");
    // The toolkit's entry gets lower as the desktop's font grows: with a large font the typed
    // name was cut off at its top and bottom.
    platform::gui::fitToFont(ask);
    // Raises the dialog's minimum size and fits it to its contents after the entry may have grown.
    ask.GetSizer()->SetSizeHints(&ask);
    const wxString name = ask.ShowModal() == wxID_OK ? ask.GetValue() : wxString();
    // Cancelling and an empty name both count as done. False is left for no open catalog or a name
    // that no row shows.
    if (name.empty()) {
        return true;
    }
    // Compared as typed: through Latin-1 a character it cannot hold would turn into '?'.
    return selectShown(name);
}

void ControlWindow::showOptions() {
    std::string text = "Report snap-ins:";
    std::vector<SnapIn> snapIns = registeredSnapIns();
    for (const auto& s : snapIns) {
        // A snap-in without a name is listed by its key.
        text += "\n" + (s.name.empty() ? s.key : s.name) + " (" + s.server + ")";
    }
    if (snapIns.empty()) {
        text += "\nnone registered";
    }
    platform::gui::messageBox(text, wxOK | wxICON_INFORMATION, this);
}

}  // namespace plentor
