// What the automation object "Abaxen.Abaxen" answers, without the COM layer: its 13 members
// over the program ID manager and the hidden calculator dialog.
#pragma once

#include <cstdint>
#include <string>

#include "prog_id_mgr.h"

namespace abaxen {

/// Dispatch ids of the members, in their order.
enum DispatchId : int32_t {
    kDispVisible = 1,
    kDispProgramID = 2,
    kDispManufacturer = 3,
    kDispClass = 4,
    kDispSubclass = 5,
    kDispTransceiver = 6,
    kDispModel = 7,
    kDispChangeableInterface = 8,
    kDispDataFileVersion = 9,
    kDispChannelType = 10,
    kDispSPIDHWND = 11,
    kDispUseFTP = 12,
    kDispExecute = 13,
};

/// The dialog behind the object, as the members use it.
class IAutomationDialog {
public:
    virtual ~IAutomationDialog() = default;
    /// False while there is no dialog.
    virtual bool IsVisible() const = 0;
    /// Shows (true) or hides the dialog and brings it to the foreground.
    virtual void Show(bool show) = 0;
    /// The hidden dialog's window id, 0 while there is none.
    virtual int32_t WindowHandle() const = 0;
    /// Runs a calculator dialog modally; true when it was closed with OK. Afterwards a new
    /// hidden dialog stands behind the object.
    virtual bool Execute() = 0;
};

/// The members. Those that work on the program ID need loaded program-ID data: without it they
/// answer false, and the caller reports `NoDataMessage()` with the load's reason instead.
class CAbaxenAutomation {
public:
    /// `manager` is null when the data could not be loaded; `dialog` must outlive this.
    CAbaxenAutomation(CProgIDMgr* manager, IAutomationDialog& dialog)
        : manager_(manager), dialog_(dialog) {}

    bool GetVisible() const { return dialog_.IsVisible(); }
    void SetVisible(bool visible) { dialog_.Show(visible); }
    int32_t GetSPIDHWND() const { return dialog_.WindowHandle(); }
    bool Execute() { return dialog_.Execute(); }

    bool GetProgramID(std::string* text) const;
    bool SetProgramID(const std::string& text);
    bool GetManufacturer(std::string* name);
    bool GetClass(std::string* name);
    bool GetSubclass(std::string* name);
    bool GetTransceiver(std::string* name);
    bool GetChannelType(std::string* name) { return GetTransceiver(name); }
    bool GetModel(std::string* text) const;
    bool GetChangeableInterface(bool* set) const;
    bool GetUseFTP(bool* set) const;
    bool GetDataFileVersion(int32_t* version) const;
    bool SetDataFileVersion(int32_t version);

    /// The error text of a member that needs the data: says that spidData.xml could not be
    /// loaded, then `reason` (the file and why) when it is not empty.
    static std::string NoDataMessage(const std::string& reason);

private:
    CProgIDMgr* manager_;
    IAutomationDialog& dialog_;
};

}  // namespace abaxen
