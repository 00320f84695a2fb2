// The calculator dialog without its window: the members that the controls show, the name
// lists, the enabling rules and the two directions of field sync with the program ID manager.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "prog_id_mgr.h"

namespace abaxen {

/// Control ids of the calculator dialog; the window layer uses them as window ids.
enum ControlId : int {
    kIdOk = 1,
    kIdCancel = 2,
    kManufacturerList = 1001,
    kManufacturerNumber = 1002,
    kModelNumber = 1003,
    kChangeable = 1004,
    kClassList = 1005,
    kClassMajor = 1006,
    kUsageList = 1007,
    kUsageNumber = 1008,
    kChannelList = 1009,
    kChannelNumber = 1010,
    kDevelopment = 1011,
    kProgramId = 1012,
    kClassMinor = 1013,
    kFieldMap = 1014,
    kByProfile = 1015,
    kCategory = 1016,
};

/// The dialog template id and its title.
constexpr int kDialogTemplate = 102;
constexpr const char* kDialogTitle = "Varsel Standard Program ID Calculator";

/// Length, base and literal positions of one number field.
struct FieldMask {
    int controlId;
    int maxLength;
    bool hexadecimal;
    std::vector<int> literals;
};
/// Every number field of the dialog, the program ID first.
const std::vector<FieldMask>& FieldMasks();

/// The members that the dialog exchanges with its controls. A name member is the text of the
/// entry that its list shows (no entry when the text is not in the list); its row member is the
/// entry's position in the list, -1 for none. Names may repeat (two makers of one name, or names
/// that Latin-1 shows alike): the row tells which of them is chosen, and a row that does not show
/// its name stands for the first entry of that name.
struct CAbaxenDlgData {
    std::string manufacturerName;
    std::string manufacturerNumber;
    std::string model;
    std::string programId;
    bool development = true;
    bool changeable = false;
    std::string usageName;
    std::string usageNumber;
    std::string channelTypeName;
    std::string channelTypeNumber;
    std::string deviceClassName;
    std::string deviceClassMajor;
    std::string deviceClassMinor;
    bool byProfile = false;
    std::string category;
    int manufacturerRow = -1;
    int usageRow = -1;
    int channelTypeRow = -1;
    int deviceClassRow = -1;
    int categoryRow = -1;
};

/// A range message to show once, then the focus goes back to `focusControl`.
struct RangeMessage {
    std::string text;
    int focusControl;
};

class CAbaxenDlgModel {
public:
    /// Works on `manager`, which must outlive the model. Without loaded data the lists stay
    /// empty and only the program ID field and the check boxes do anything useful.
    explicit CAbaxenDlgModel(CProgIDMgr& manager);

    /// Fills the lists and the members from the manager. False when filling failed.
    bool OnInitDialog();

    /// The members; the window layer writes control values here before each event.
    CAbaxenDlgData& Data() { return data_; }
    const CAbaxenDlgData& Data() const { return data_; }

    /// The entries of list 1001, 1005, 1007, 1009 or 1016, in display order.
    const std::vector<std::string>& Items(int listId) const;
    /// The row that list 1001, 1005, 1007, 1009 or 1016 shows chosen, or -1.
    int Row(int listId) const;
    /// Enabled state of a control as the rules say (OK, the number edits and the lists).
    /// A number edit is enabled when its list showed the not-found entry at the last sync; a
    /// list is enabled only when it has entries.
    bool IsEnabled(int controlId) const;

    /// Selection change in 1001, 1007 or 1009 (the name member already holds the entry).
    std::optional<RangeMessage> OnNameSelected(int listId);
    /// Selection change in 1005 (the class name member already holds the entry).
    std::optional<RangeMessage> OnClassSelected();
    /// Selection change in 1016 (the category member already holds the entry).
    std::optional<RangeMessage> OnCategorySelected();
    /// Focus loss of a number edit (refresh) or its deferred apply after typing (refresh).
    std::optional<RangeMessage> ApplyField(int controlId, bool refresh);
    /// Click on 1004, 1011 or 1015 (the check member already holds the new state).
    std::optional<RangeMessage> OnCheckBox(int controlId);
    /// Text change in 1012: the program ID member holds the new text; `caretAtStart` when the
    /// field's caret stands at 0, which makes every field follow the ID.
    void OnProgramIdChanged(bool caretAtStart);
    /// A press on Cancel: the focus loss that it causes shows no range message.
    void OnCancelPressed() { validate_ = false; }
    /// The focus is back on the field of a range message.
    void OnRangeMessageDone() { rangePending_ = false; }
    /// The window is shown: true when the manager's ID had changed and every field was re-read.
    /// That ID is then the one that OnCancel gives back.
    bool OnShowWindow();
    /// An automation client set the manager's ID while the dialog stands: true when it differs
    /// from the one shown and every field was re-read, so the next edit starts from it.
    bool OnIdSetElsewhere();
    /// Cancel: the manager takes back the program ID that it held when the dialog started (or
    /// when it was shown after a change), so that a dismissed dialog leaves the caller's ID as
    /// it was. Until the window is shown again, the fields write nothing into the manager.
    void OnCancel();
    /// OK: the manager takes the program ID text.
    void OnOk();

    /// First text of the about box: the data file version, or empty without data.
    std::string AboutText() const;
    const std::string& NotFoundText() const { return notFound_; }
    bool IsRangeMessagePending() const { return rangePending_; }

private:
    enum class ClassMode { kAll, kProfilesByName, kProfilesByNumber, kSeparator, kCategory };

    bool hasData() const { return manager_.IsLoaded(); }
    ClassMode modeOf(const std::string& category) const;
    /// Sets the category member to a category of the data (empty for none) and its row.
    void showCategory(const std::string& category);
    std::string classEntry(const CVarselDeviceClass2& c, ClassMode mode) const;
    void fillNameLists();
    void fillClassList(ClassMode mode, const std::string& category);
    /// The class list in mode "ALL" with no entry chosen, filled only when it holds another.
    void showAllClasses();
    std::string selectName(const std::vector<std::string>& items, const std::string& name) const;
    /// Shows in a name list the row of `entry` (an index of `pairs`) when it has one, else the
    /// entry that selectName gives for `name`.
    void showName(int listId, const CXMLPairCollection* pairs, int entry, const std::string& name);
    /// The number of the entry that a name list shows, empty for none (the not-found entry).
    std::string chosenNumber(int listId, const CXMLPairCollection* pairs) const;
    /// The members of a name list, its items and its entries.
    std::string& nameMember(int listId);
    int& rowMember(int listId);
    const std::vector<int>& entriesOf(int listId) const;
    bool showsNotFound(const std::vector<std::string>& items, const std::string& name) const;

    void classListToNumber();
    void syncManufacturerFromId();
    void syncClassFromId();
    void syncUsageFromId();
    void syncChannelFromId();
    void syncAllFromId();
    void takeOverId();
    /// Writes every field into the manager; the id of the field that failed, or 0.
    int applyAll(bool refresh);
    void updateOk();

    CProgIDMgr& manager_;
    CAbaxenDlgData data_;
    std::string notFound_;
    std::vector<std::string> manufacturers_;
    std::vector<std::string> categories_;
    std::vector<std::string> classes_;
    std::vector<std::string> usages_;
    std::vector<std::string> channelTypes_;
    // The index in the manager's collection of each row of those three lists; -1 for the
    // not-found entry.
    std::vector<int> manufacturerEntries_;
    std::vector<int> usageEntries_;
    std::vector<int> channelTypeEntries_;
    ClassMode classMode_ = ClassMode::kAll;
    bool classesAreAll_ = false;  // classes_ is what fillClassList(kAll) made
    // The number edits follow their list at each sync (a choice in the list, the ID read
    // into the fields); a number typed by hand keeps its edit usable whatever name it shows.
    bool manufacturerEditEnabled_ = false;
    bool classEditsEnabled_ = false;
    bool usageEditEnabled_ = false;
    bool channelEditEnabled_ = false;
    bool usageListEnabled_ = true;
    bool okEnabled_ = false;
    std::string shownId_;
    bool dismissed_ = false;  // after OnCancel until the next showing: fields apply nothing
    bool validate_ = true;
    bool rangePending_ = false;
};

/// The largest value of the number field `controlId`, or -1 for a control without a range.
int FieldMaximum(int controlId);

}  // namespace abaxen
