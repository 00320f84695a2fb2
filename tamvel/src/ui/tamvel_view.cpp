// The host's view around the resource editor control.
#include "tamvel_view.h"

#include <sys/stat.h>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/utils.h>

#include "command_ids.h"
#include "enabling_rules.h"
#include "platform/com.h"
#include "platform/gui/gui.h"
#include "platform/gui/keep_on_screen.h"
#include "platform/mirabus_path.h"
#include "plentor/plentor.h"
#include "settings.h"

namespace tamvel {

namespace com = platform::com;

// Hosts the resource editor control in a panel and links it to the host's state and command
// forwarder. The constructor sets the catalog folder, creates the control, connects an EventSink
// and opens or creates the start catalog, in that order. Commands go from the forwarder through
// the control wrapper, and what the control reports comes back through the sink into the shared
// state that commandUi judges. Size, paint and activation handling share the last size and two
// pending flags, so a requested repaint is carried out later, at activation and painting.
bool gViewActivated = false;

/// Receives the control's four events and hands them to the view.
class EventSink final : public com::DispatchObject<EventSink> {
public:
    // The view is borrowed, not owned, so the view has to call detach() before it goes away.
    explicit EventSink(CVarselTamvelView* view) : view_(view) {}
    // The sink is reference-counted and the control may still hold it after the view's own
    // reference is gone. A null view turns later events into no-ops instead of calls on a
    // destroyed object.
    void detach() { view_ = nullptr; }

    // The span points into a static array, so it stays valid after the return. A handler gets its
    // sink as a parameter and captures nothing.
    static std::span<const com::DispatchMember<EventSink>> dispatchMembers() {
        using Call = com::DispatchCall;
        static const com::DispatchMember<EventSink> kMembers[] = {
            {"SelectionChanged", EVENT_SELECTION_CHANGED, nullptr, nullptr,
             [](EventSink& s, Call& c) {
                 // The arguments are read into a local, so a conversion that fails halfway can't
                 // leave a half-changed selection in the state.
                 Selection sel;
                 com::HRESULT hr = c.args(&sel.text1, &sel.text2, &sel.scope, &sel.itemType,
                                          &sel.text5, &sel.text6);
                 if (com::SUCCEEDED(hr) && s.view_) {
                     s.view_->state().onSelectionChanged(std::move(sel));
                 }
                 // The event is answered with true even when the arguments didn't convert or no
                 // view is left; a failed conversion shows only in hr.
                 c.result(true);
                 return hr;
             }},
            {"ItemTypeChanged", EVENT_ITEM_TYPE_CHANGED, nullptr, nullptr,
             [](EventSink& s, Call& c) {
                 int16_t type = 0;
                 com::HRESULT hr = c.args(&type);
                 if (com::SUCCEEDED(hr) && s.view_) {
                     s.view_->state().onItemTypeChanged(type);
                 }
                 c.result(true);
                 return hr;
             }},
            {"BusyChanged", EVENT_BUSY_CHANGED, nullptr, nullptr,
             [](EventSink& s, Call& c) {
                 int16_t busy = 0;
                 com::HRESULT hr = c.args(&busy);
                 if (com::SUCCEEDED(hr) && s.view_) {
                     s.view_->state().onBusyChanged(busy);
                 }
                 c.result(true);
                 return hr;
             }},
            {"ActiveSetChanged", EVENT_ACTIVE_SET_CHANGED, nullptr, nullptr,
             [](EventSink& s, Call& c) {
                 std::string path;
                 int16_t modified = 0;
                 com::HRESULT hr = c.args(&path, &modified);
                 if (com::SUCCEEDED(hr) && s.view_) {
                     // This event goes through the view rather than straight to the state, because
                     // the status handler has to hear of it too.
                     s.view_->onActiveSet(path, modified);
                 }
                 c.result(true);
                 return hr;
             }},
        };
        return kMembers;
    }

private:
    CVarselTamvelView* view_;
};

CVarselTamvelView::CVarselTamvelView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "CVarselTamvelView"),
      forwarder_(control_, state_, *this) {
    // createControl() works out the start catalog from the forwarder's folder, so the folder has
    // to be set first.
    forwarder_.setCatalogFolder(catalogFolderAtConstruction());
    Bind(wxEVT_SIZE, &CVarselTamvelView::onSize, this);
    Bind(wxEVT_PAINT, &CVarselTamvelView::onPaint, this);
    // A creation failure caught in createControl() is kept as a number, so the view still exists
    // and its creator has to ask creationResult().
    creationResult_ = createControl();
}

// Both pointers are null when the control offered no event connection, hence the checks. Events
// are cut off first, then the sink forgets the view, and last the wrapper lets go of the control,
// all before the wxPanel base destroys its child windows.
CVarselTamvelView::~CVarselTamvelView() {
    if (point_) {
        point_->Unadvise(cookie_);
    }
    if (sink_) {
        sink_->detach();
    }
    control_.detach();
}

// Returns 0, -3 when the control window couldn't be made, or -2 after an exception. With -2 the
// wrapper may already be attached, since attaching comes before the catalog is opened.
int CVarselTamvelView::createControl() {
    wxBusyCursor busy;
    int result = 0;
    try {
        com::CLSID clsid;
        com::guidFromString(plentor::kClassId, &clsid);
        com::ComPtr<com::IDispatch> control;
        if (com::FAILED(plentor::ControlWindow::create(
                clsid, this, IDC_PLENTOR, wxRect(0, 0, 600, 600), wxBORDER_THEME | wxRESIZE_BORDER,
                "VarselTamvel", control.put()))) {
            result = -3;
        } else {
            control_.attach(control.get());
            com::ComPtr<com::IConnectionPointContainer> points;
            // Events are optional here: without a connection point the creation goes on and can
            // still return 0, but nothing the control reports reaches the state.
            if (com::SUCCEEDED(control->QueryInterface(com::IConnectionPointContainer::kIid,
                                                       points.putVoid())) &&
                com::SUCCEEDED(points->FindConnectionPoint(plentor::kEventsIid, point_.put()))) {
                // The sink is connected before the catalog is opened below, so events fired during
                // the opening already reach the state.
                sink_ = EventSink::make(this);
                point_->Advise(sink_.get(), &cookie_);
            }
            StartCatalog start = catalogFolderAtCreation(forwarder_.catalogFolder());
            if (start.create && !start.folder.empty()) {
                control_.CreateCatalog(start.folder);
            } else {
                // Without a platform folder nothing is created at an empty path.
                control_.OpenCatalog(start.folder);
            }
        }
    } catch (...) {
        result = -2;
    }
    // This also runs after a failed creation; a wrapper without a control just answers false.
    for (int16_t type : {16, 15, 17, 18}) {
        control_.InitItemType(type);
    }
    return result;
}

void CVarselTamvelView::initialUpdate() {
    control_.SetActiveLanguage(control_.GetActiveLanguage());
}

CommandUi CVarselTamvelView::commandUi(int id) {
    // The last input tells whether there is a catalog folder; without one the Open and New Catalog
    // commands are off. The super-user key is looked up again at each call.
    RuleInputs in{&state_, {}, superUserKeyPresent(), !forwarder_.catalogFolder().empty()};
    // Only the language rules need the control's language; asking costs a call.
    int16_t type = state_.selection.itemType;
    if (type == kItemLanguageItem || type == kItemResourceStrings) {
        in.activeLanguage = control_.GetActiveLanguage();
    }
    return evaluateCommand(id, in);
}

void CVarselTamvelView::onSize(wxSizeEvent& event) {
    wxSize size = event.GetSize();
    int cx = size.x;
    // The two widths differ, 599 and then 600 for a view 600 wide, so the second call is a change
    // for the control even if the view's size is the same as before. A width of 0 stays 0 rather
    // than becoming -1.
    control_.ResizeEditor(cx > 0 ? cx - 1 : 0, size.y);
    control_.ResizeEditor(cx, size.y);
    gViewActivated = false;
    lastSize_ = size;
}

void CVarselTamvelView::applyLastSize() {
    // The handler is called directly, not through the event queue, so the layout is done on
    // return.
    wxSizeEvent e(lastSize_);
    onSize(e);
}

void CVarselTamvelView::requestRepaint() {
    // Nothing is drawn or invalidated here. activate() uses up the first flag and onPaint() the
    // second, so each can be cleared without losing the other.
    repaintPending_ = true;
    erasePending_ = true;
}

void CVarselTamvelView::activate() {
    wxBusyCursor busy;
    gViewActivated = true;
    if (repaintPending_) {
        // Refresh only invalidates the window. The erasing and the relayout follow in onPaint(),
        // which is why this branch doesn't call applyLastSize().
        Refresh(true);
        repaintPending_ = false;
    } else {
        applyLastSize();
    }
    focusControl();
}

void CVarselTamvelView::onPaint(wxPaintEvent&) {
    // A paint handler has to create the paint DC even when it draws nothing, or the window may
    // stay invalid and be asked to paint again.
    wxPaintDC dc(this);
    if (erasePending_) {
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, lastSize_.x, lastSize_.y);
        applyLastSize();
        erasePending_ = false;
    }
}

void CVarselTamvelView::focusControl() {
    if (wxWindow* control = FindWindow(IDC_PLENTOR)) {
        control->SetFocus();
    } else {
        SetFocus();
    }
}

void CVarselTamvelView::onActiveSet(const std::string& path, int16_t modified) {
    // The state comes first, because the handler is given the status text kept there.
    state_.onActiveSetChanged(path, modified);
    if (statusHandler_) {
        statusHandler_(state_.statusText);
    }
}

BoxAnswer CVarselTamvelView::messageBox(const std::string& text, const std::string& caption,
                                        BoxKind kind, unsigned stringId) {
    long style = kind == BoxKind::Question      ? wxYES_NO | wxICON_QUESTION
                 : kind == BoxKind::Exclamation ? wxOK | wxICON_EXCLAMATION
                                                : wxOK | wxICON_ERROR;
    platform::gui::MessageBoxRequest r{text, caption, style, stringId, this};
    int answer = platform::gui::messageBox(std::move(r));
    // Any answer but Yes or No counts as Ok.
    return answer == wxYES ? BoxAnswer::Yes : answer == wxNO ? BoxAnswer::No : BoxAnswer::Ok;
}

void CVarselTamvelView::focusView() {
    focusControl();
}

bool CVarselTamvelView::fileDialog(const FileDialogRequest& request, std::string* path) {
    if (fileDialogHandler_) {
        return fileDialogHandler_(request, path);
    }
    // The toolkit's filter has no trailing "||".
    wxString filter = platform::gui::toWx(request.filter);
    // "All Catalog Files (*.cat)|*.cat||" becomes "All Catalog Files (*.cat)|*.cat".
    while (filter.EndsWith("|")) {
        filter.RemoveLast();
    }
    long style = request.save ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxString title = request.title.empty() ? wxString(request.save ? wxFileSelectorPromptStr
                                                                   : wxFileSelectorPromptStr)
                                           : platform::gui::toWx(request.title);
    wxFileDialog dialog(nullptr, title, platform::gui::pathToWx(request.initialFolder),
                        platform::gui::pathToWx(request.proposedName), filter, style);
    platform::gui::keepOnScreen(dialog);
    // On Cancel the caller's path is left untouched.
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    *path = platform::gui::pathFromWx(dialog.GetPath());
    return true;
}

bool CVarselTamvelView::fileExists(const std::string& path) {
    // The catalog's file system ignores the case of names: "Vesk.cat" is the folder's vesk.cat.
    size_t cut = path.find_last_of('/');
    // "/data/Vesk.cat" is looked up as "Vesk.cat" in "/data", and "/vesk.cat" in "/", where
    // cutting at 0 would give an empty folder. A path without a slash is used as it stands.
    std::string found = cut == std::string::npos
                            ? path
                            : platform::registry::findNoCase(cut == 0 ? "/" : path.substr(0, cut),
                                                             path.substr(cut + 1));
    struct stat st;
    // A folder of that name doesn't count as a file.
    return ::stat(found.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CVarselTamvelView::waitCursor(bool on) {
    if (on) {
        // Calls nest: on, on, off, off begins the busy cursor once and ends it once. An off
        // without an on is ignored, so the depth never goes below 0.
        if (waitDepth_++ == 0) {
            wxBeginBusyCursor();
        }
    } else if (waitDepth_ > 0 && --waitDepth_ == 0) {
        wxEndBusyCursor();
    }
}

}  // namespace tamvel
