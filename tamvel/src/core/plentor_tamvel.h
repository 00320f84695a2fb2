// The resource editor control as the host calls it: one typed member a dispatch id.
#pragma once

#include <cstdint>
#include <string>

#include "host_state.h"
#include "platform/com/dispatch.h"

namespace tamvel {

/// Dispatch ids of the control's members that the host calls.
enum PlentorDispId : platform::com::DISPID {
    DISPID_ACTIVE_LANGUAGE = 10,
    DISPID_OPEN_CATALOG = 11,
    DISPID_CREATE_CATALOG = 12,
    DISPID_ADD_FOLDER = 13,
    DISPID_SHOW_CATALOG_PROPERTIES = 14,
    DISPID_RESIZE_EDITOR = 15,
    DISPID_REMOVE_FILE_SET = 16,
    DISPID_NEW_FILE_SET = 18,
    DISPID_SEARCH_ITEM = 21,
    DISPID_NEW_RESOURCE = 22,
    DISPID_DELETE_RESOURCE = 23,
    DISPID_COPY_RESOURCE = 24,
    DISPID_PASTE_RESOURCE = 25,
    DISPID_OPEN_RESOURCE = 26,
    DISPID_SHOW_RESOURCE_PROPERTIES = 28,
    DISPID_RELOAD_CATALOG = 29,
    DISPID_TRANSLATE_RESOURCE = 30,
    DISPID_SAVE_ALL = 31,
    DISPID_QUERY_CLOSE = 32,
    DISPID_RENAME_RESOURCE = 33,
    DISPID_SHOW_OPTIONS = 35,
    DISPID_STARTUP_CHECK = 38,
    DISPID_INIT_ITEM_TYPE = 39,
    DISPID_CATALOG_ERROR = 40,
};

/// Dispatch ids of the control's events.
enum PlentorEventId : platform::com::DISPID {
    EVENT_SELECTION_CHANGED = 1,
    EVENT_ITEM_TYPE_CHANGED = 2,
    EVENT_BUSY_CHANGED = 3,
    EVENT_ACTIVE_SET_CHANGED = 4,
};

/// Typed calls over the control's IDispatch. Strings pass as 8-bit text by value; a BOOL
/// result is false when the call itself fails. Without a control every call does nothing and
/// answers false (0, "").
class CPlentorTamvel {
public:
    CPlentorTamvel() = default;
    explicit CPlentorTamvel(platform::com::IDispatch* control) : control_(control) {}

    void attach(platform::com::IDispatch* control) { control_ = control; }
    void detach() { control_.reset(); }
    bool exists() const { return static_cast<bool>(control_); }
    platform::com::IDispatch* dispatch() const { return control_.get(); }

    std::string GetActiveLanguage();
    void SetActiveLanguage(const std::string& language);
    bool OpenCatalog(const std::string& folder);
    bool CreateCatalog(const std::string& folder);
    bool AddFolder();
    bool ShowCatalogProperties();
    bool ResizeEditor(int32_t width, int32_t height);
    bool RemoveFileSet(const std::string& text1, int16_t itemType);
    bool NewFileSet(const std::string& text1, int16_t itemType);
    bool SearchItem();
    bool NewResource(const Selection& s);
    bool DeleteResource(const Selection& s);
    bool CopyResource(const Selection& s);
    bool PasteResource(const Selection& s);
    bool OpenResource(const Selection& s);
    bool ShowResourceProperties(const Selection& s);
    bool ReloadCatalog();
    bool TranslateResource(const Selection& s);
    bool SaveAll();
    bool QueryClose();
    bool RenameResource(const Selection& s);
    void ShowOptions();
    int32_t StartupCheck();
    bool InitItemType(int16_t itemType);
    /// Why the control's last open, creation or reload of a catalog failed, naming the folder
    /// and the file; "" when it says nothing.
    std::string CatalogError();

private:
    bool callBool(platform::com::DISPID id, std::span<platform::com::Variant> args);
    /// The five-field form: text 1, text 2, scope, item type, text 5.
    bool callFive(platform::com::DISPID id, const Selection& s);
    /// The whole selection: text 1, text 2, scope, item type, text 5, text 6.
    bool callSix(platform::com::DISPID id, const Selection& s);

    platform::com::ComPtr<platform::com::IDispatch> control_;
};

}  // namespace tamvel
