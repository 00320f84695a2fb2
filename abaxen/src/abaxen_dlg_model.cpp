// The calculator dialog's rules: list filling, field sync in both directions, ranges.
#include "abaxen_dlg_model.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include "abaxen_strings.h"
#include "platform/base/case.h"

namespace abaxen {

namespace {

// Sorted lists order their entries without regard to case, as the system's list boxes do.
bool lessNoCase(const std::string& a, const std::string& b) {
    // Names that differ only in case count as equal here, so the sorts that use this must be
    // stable to give them a fixed order.
    return platform::base::compareNoCase(a, b) < 0;
}

void sortEntries(std::vector<std::string>& v) {
    std::stable_sort(v.begin(), v.end(), lessNoCase);
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The row of `items` that shows `name`: `row` when it does, else the first that does, else -1.
int rowShowing(const std::vector<std::string>& items, const std::string& name, int row) {
    // Several entries may share one name. With items A, B, B and row 2, the answer stays 2, where
    // a search by name alone would jump back to row 1.
    if (row >= 0 && size_t(row) < items.size() && items[size_t(row)] == name) {
        return row;
    }
    const auto found = std::find(items.begin(), items.end(), name);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// The index in `pairs` of the entry whose number is `decimal`, or -1.
int entryByNumber(const CXMLPairCollection* pairs, const std::string& decimal) {
    const CXMLPair* found = pairs != nullptr ? pairs->FindByNumber(decimal) : nullptr;
    // The index is the distance from the first element, so FindByNumber must return a pointer into
    // this very collection and its elements must lie side by side. The first element is touched
    // only after a hit, which an empty collection cannot give.
    return found != nullptr ? static_cast<int>(found - &(*pairs)[0]) : -1;
}

// Rows of the category list above the categories of the data.
constexpr int kFixedCategories = 4;

// Only the space counts as a blank, the character that stands in the ID text for a digit not yet
// entered.
bool hasBlank(const std::string& s) {
    return s.find(' ') != std::string::npos;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The table's "%s (%s)" filled with two data texts; the texts are arguments, never formats.
std::string formatEntry(const std::string& first, const std::string& second) {
    return platform::resources::format(Strings(), IDS_DEVICE_CLASS_ENTRY, first, second);
}

// Cuts at the first dot: "1.2" gives "1" and "2", and "5" without a dot gives "5" and "00". An
// empty number clears both outputs, so no earlier class is left in them.
void splitClassNumber(const std::string& number, std::string* major, std::string* minor) {
    if (number.empty()) {
        major->clear();
        minor->clear();
        return;
    }
    size_t dot = number.find('.');
    if (dot == std::string::npos) {
        *major = number;
        *minor = "00";
        return;
    }
    *major = number.substr(0, dot);
    *minor = number.substr(dot + 1);
}

}  // namespace

// The program ID must stay first, because callers take its mask with front(). Its 23 characters
// are eight pairs of digits and seven colons, and the listed positions, counted from 0, are those
// of the colons. The manufacturer number gets 7 places because its maximum, 1048575, has seven
// digits.
const std::vector<FieldMask>& FieldMasks() {
    static const std::vector<FieldMask> masks = {
        {kProgramId, 23, true, {2, 5, 8, 11, 14, 17, 20}},
        {kManufacturerNumber, 7, false, {}},
        {kClassMajor, 3, false, {}},
        {kClassMinor, 3, false, {}},
        {kUsageNumber, 3, false, {}},
        {kChannelNumber, 3, false, {}},
        {kModelNumber, 2, true, {}},
    };
    return masks;
}

// The values are the upper bounds quoted in the range message. 1048575 is the most that five
// hexadecimal digits hold and 255 the most for two; 63 is the most for six bits. A control without
// a range gives -1, which ApplyField tests before it formats a message.
int FieldMaximum(int controlId) {
    switch (controlId) {
        case kManufacturerNumber:
            return 1048575;
        case kModelNumber:
        case kClassMajor:
        case kClassMinor:
        case kChannelNumber:
            return 255;
        case kUsageNumber:
            return 63;
        default:
            return -1;
    }
}

// The not-found text is read once and kept, since it is both an entry of the lists and the mark by
// which the fields decide whether their number can be typed.
CAbaxenDlgModel::CAbaxenDlgModel(CProgIDMgr& manager)
    : manager_(manager), notFound_(LoadString(IDS_NOT_FOUND)) {}

// Returns references to the lists themselves, so a caller sees later refills. An unknown id gets a
// static empty list, because a reference to a local one would dangle.
const std::vector<std::string>& CAbaxenDlgModel::Items(int listId) const {
    switch (listId) {
        case kManufacturerList:
            return manufacturers_;
        case kCategory:
            return categories_;
        case kClassList:
            return classes_;
        case kUsageList:
            return usages_;
        case kChannelList:
            return channelTypes_;
        default: {
            static const std::vector<std::string> none;
            return none;
        }
    }
}

// The stored row is only a hint. It holds while that row still shows the stored name; otherwise
// the first row of that name is used, so a changed name or a refilled list cannot leave a wrong
// row behind.
int CAbaxenDlgModel::Row(int listId) const {
    switch (listId) {
        case kManufacturerList:
            return rowShowing(manufacturers_, data_.manufacturerName, data_.manufacturerRow);
        case kCategory:
            return rowShowing(categories_, data_.category, data_.categoryRow);
        case kClassList:
            return rowShowing(classes_, data_.deviceClassName, data_.deviceClassRow);
        case kUsageList:
            return rowShowing(usages_, data_.usageName, data_.usageRow);
        case kChannelList:
            return rowShowing(channelTypes_, data_.channelTypeName, data_.channelTypeRow);
        default:
            return -1;
    }
}

// This and the two selectors below treat any id other than the manufacturer and usage lists as the
// channel list. Callers must therefore pass one of these three ids; OnNameSelected checks for that
// first.
std::string& CAbaxenDlgModel::nameMember(int listId) {
    return listId == kManufacturerList ? data_.manufacturerName
           : listId == kUsageList      ? data_.usageName
                                       : data_.channelTypeName;
}

int& CAbaxenDlgModel::rowMember(int listId) {
    return listId == kManufacturerList ? data_.manufacturerRow
           : listId == kUsageList      ? data_.usageRow
                                       : data_.channelTypeRow;
}

// These vectors run parallel to the lists from Items(): position r holds the index in the data of
// the entry shown in row r, or -1 for the not-found row. Both must be filled and sorted together.
const std::vector<int>& CAbaxenDlgModel::entriesOf(int listId) const {
    return listId == kManufacturerList ? manufacturerEntries_
           : listId == kUsageList      ? usageEntries_
                                       : channelTypeEntries_;
}

// Selects by index in the data first, because names may repeat, and falls back to the name when
// there is no index. With entries 2, -1, 0, the data's entry 0 selects row 2, and a call without
// pairs and with the not-found text selects row 1. An empty list ends with an empty name and row
// -1.
void CAbaxenDlgModel::showName(int listId, const CXMLPairCollection* pairs, int entry,
                               const std::string& name) {
    const std::vector<std::string>& items = Items(listId);
    const std::vector<int>& entries = entriesOf(listId);
    int row = -1;
    if (pairs != nullptr && entry >= 0) {
        const auto at = std::find(entries.begin(), entries.end(), entry);
        row = at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
    }
    // The name matters only when the index found no row.
    const std::string shown = row < 0 ? selectName(items, name) : std::string();
    // The not-found entry, not an entry of the data that a file names like it.
    if (row < 0 && shown == notFound_) {
        const auto at = std::find(entries.begin(), entries.end(), -1);
        row = at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
    }
    // Last resort for a name that is neither in the index list nor the not-found row: its first
    // row by text.
    if (row < 0) {
        row = rowShowing(items, shown, -1);
    }
    // Name and row are written together, as Row() trusts the row only while it shows that name.
    nameMember(listId) = row >= 0 ? items[size_t(row)] : std::string();
    rowMember(listId) = row;
}

// Goes from the chosen row through the index list to the number in the data, so two entries of one
// name still give their own numbers. The not-found row, no selection and absent data all give an
// empty number.
std::string CAbaxenDlgModel::chosenNumber(int listId, const CXMLPairCollection* pairs) const {
    const int row = Row(listId);
    const std::vector<int>& entries = entriesOf(listId);
    if (pairs == nullptr || row < 0 || size_t(row) >= entries.size()) {
        return {};
    }
    const int entry = entries[size_t(row)];
    // The not-found row carries -1, which must not be used as an index into the data.
    return entry >= 0 && entry < pairs->Count() ? (*pairs)[entry].GetNumber() : std::string();
}

// Decides whether a number edit is open: typing is allowed only while the list shows the not-found
// entry. The second test keeps the edits closed when the list is empty, as it is without data.
bool CAbaxenDlgModel::showsNotFound(const std::vector<std::string>& items,
                                    const std::string& name) const {
    return name == notFound_ && contains(items, notFound_);
}

bool CAbaxenDlgModel::IsEnabled(int controlId) const {
    switch (controlId) {
        case kIdOk:
            return okEnabled_;
        case kManufacturerNumber:
            return manufacturerEditEnabled_;
        case kClassMajor:
        case kClassMinor:
            return classEditsEnabled_;
        case kUsageNumber:
            return usageEditEnabled_;
        case kChannelNumber:
            return channelEditEnabled_;
        // A list with nothing to choose (no program-ID data) is off, not merely empty.
        case kUsageList:
            // The flag is cleared while the usage is set by profile; the list then keeps its
            // entries but cannot be used.
            return usageListEnabled_ && !usages_.empty();
        case kManufacturerList:
        case kClassList:
        case kChannelList:
        case kCategory:
            return !Items(controlId).empty();
        default:
            return true;
    }
}

// Falls back in a fixed order: the name itself, then the not-found entry, then the first entry,
// then an empty text for an empty list. The result is thus an entry of the list whenever it has
// one.
std::string CAbaxenDlgModel::selectName(const std::vector<std::string>& items,
                                        const std::string& name) const {
    if (contains(items, name)) {
        return name;
    }
    if (contains(items, notFound_)) {
        return notFound_;
    }
    return items.empty() ? std::string() : items.front();
}

// The search starts below the fixed rows. The minimum keeps the start within the list when it has
// fewer rows than that, as before it is filled, since an iterator past the end would be invalid.
void CAbaxenDlgModel::showCategory(const std::string& category) {
    data_.category = category;
    // The data's category, not a row above of the same name.
    const auto at = std::find(
        categories_.begin() + std::min<ptrdiff_t>(kFixedCategories, ptrdiff_t(categories_.size())),
        categories_.end(), category);
    // No category, or one that is not in the list, leaves the list without a selected row.
    data_.categoryRow = category.empty() || at == categories_.end()
                            ? -1
                            : static_cast<int>(at - categories_.begin());
}

// Used only when the category has no row in the list; with a row, OnCategorySelected goes by
// position, because a category of the data may bear one of these texts.
CAbaxenDlgModel::ClassMode CAbaxenDlgModel::modeOf(const std::string& category) const {
    if (category == LoadString(IDS_CATEGORY_ALL)) {
        return ClassMode::kAll;
    }
    if (category == LoadString(IDS_PROFILES_BY_NAME)) {
        return ClassMode::kProfilesByName;
    }
    if (category == LoadString(IDS_PROFILES_BY_NUMBER)) {
        return ClassMode::kProfilesByNumber;
    }
    if (category == LoadString(IDS_CATEGORY_SEPARATOR)) {
        return ClassMode::kSeparator;
    }
    return ClassMode::kCategory;
}

// The number stands in front in the by-number mode and in brackets otherwise. classListToNumber
// takes the number out of this text again, so the two must change together.
std::string CAbaxenDlgModel::classEntry(const CVarselDeviceClass2& c, ClassMode mode) const {
    if (mode == ClassMode::kProfilesByNumber) {
        return formatEntry(c.GetNumber(), c.GetName());
    }
    return formatEntry(c.GetName(), c.GetNumber());
}

// Fills the three name lists with their index lists, then the categories. Each name is sorted as a
// pair with its index in the data, so the link survives the sort: names "b", "a" at 0 and 1 give
// the rows "a", "b" with the indices 1, 0.
void CAbaxenDlgModel::fillNameLists() {
    auto fill = [&](std::vector<std::string>& items, std::vector<int>& entries,
                    const CXMLPairCollection* pairs, std::string& member, int& row) {
        std::vector<std::pair<std::string, int>> rows;
        // Without a collection the loop does not run, and the list holds the not-found entry
        // alone.
        for (int i = 0; pairs != nullptr && i < pairs->Count(); ++i) {
            rows.emplace_back((*pairs)[i].GetName(), i);
        }
        // Added before the sort, so the entry stands at its place in the alphabet. Being last in
        // the input, it follows an entry of the data with the same text.
        rows.emplace_back(notFound_, -1);
        // Entries of one name keep the data's order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });
        items.clear();
        entries.clear();
        items.reserve(rows.size());
        entries.reserve(rows.size());
        for (auto& [name, entry] : rows) {
            items.push_back(std::move(name));
            entries.push_back(entry);
        }
        // Always valid, since the not-found entry makes the list at least one row long.
        member = items.front();
        row = 0;
    };
    fill(manufacturers_, manufacturerEntries_, manager_.GetManufacturers(), data_.manufacturerName,
         data_.manufacturerRow);
    fill(usages_, usageEntries_, manager_.GetUsages(), data_.usageName, data_.usageRow);
    fill(channelTypes_, channelTypeEntries_, manager_.GetChannelTypes(), data_.channelTypeName,
         data_.channelTypeRow);

    categories_.clear();
    // A set of what is in, so that thousands of classes take linear time.
    std::unordered_set<std::string> seen;
    const CVarselDeviceClasses2* classes = manager_.GetDeviceClasses();
    for (int i = 0; classes != nullptr && i < classes->Count(); ++i) {
        const std::string& cat = (*classes)[i].GetCategory();
        // insert() reports whether the category is new, so each is listed once and classes without
        // a category add nothing.
        if (!cat.empty() && seen.insert(cat).second) {
            categories_.push_back(cat);
        }
    }
    sortEntries(categories_);
    // Inserted after the sort, so that these rows stay on top in this order. Their number must
    // equal kFixedCategories and their order that of kFixed in OnCategorySelected, where the row
    // number picks the mode.
    categories_.insert(categories_.begin(),
                       {LoadString(IDS_CATEGORY_ALL), LoadString(IDS_PROFILES_BY_NAME),
                        LoadString(IDS_PROFILES_BY_NUMBER), LoadString(IDS_CATEGORY_SEPARATOR)});
}

// Leaves the class name empty on both paths; the caller sets the name of the class it wants shown.
void CAbaxenDlgModel::showAllClasses() {
    // Every field applied and every ID read shows all classes: with thousands of them the list
    // is made once, not again each time.
    if (classMode_ == ClassMode::kAll && classesAreAll_) {
        data_.deviceClassName.clear();
        return;
    }
    fillClassList(ClassMode::kAll, {});
}

// Rebuilds the class list for one mode; the category counts only in kCategory. The mode is kept in
// classMode_ because classListToNumber needs it to read the entries back. The selected name is
// cleared, as it may not be in the new list.
void CAbaxenDlgModel::fillClassList(ClassMode mode, const std::string& category) {
    classesAreAll_ = mode == ClassMode::kAll;
    classes_.clear();
    data_.deviceClassName.clear();
    classes_.push_back(notFound_);
    // Seeded with the not-found text so that it cannot appear twice. Entries of equal name and
    // number fall together into one row.
    std::unordered_set<std::string> seen{notFound_};
    classMode_ = mode;
    const CVarselDeviceClasses2* classes = manager_.GetDeviceClasses();
    for (int i = 0; classes != nullptr && i < classes->Count(); ++i) {
        const CVarselDeviceClass2& c = (*classes)[i];
        bool take = false;
        switch (mode) {
            case ClassMode::kAll:
                take = true;
                break;
            case ClassMode::kProfilesByName:
            case ClassMode::kProfilesByNumber:
                // The profile modes take just the classes that have a profile.
                take = !c.GetProfile().empty();
                break;
            case ClassMode::kCategory:
                take = c.GetCategory() == category;
                break;
            case ClassMode::kSeparator:
                take = false;
                break;
        }
        if (!take) {
            continue;
        }
        std::string entry = classEntry(c, mode);
        if (seen.insert(entry).second) {
            classes_.push_back(std::move(entry));
        }
    }
    sortEntries(classes_);
}

// Turns the selected entry back into the two class numbers. The separator row stands for no
// choice, so it leaves them as they are; an empty entry clears both.
void CAbaxenDlgModel::classListToNumber() {
    if (classMode_ == ClassMode::kSeparator) {
        return;
    }
    const std::string& entry = data_.deviceClassName;
    std::string number;
    // An entry without a bracket (the not-found text) carries no number in any mode.
    if (entry.find('(') != std::string::npos) {
        if (classMode_ == ClassMode::kProfilesByNumber) {
            // In this mode the number comes first, so the first bracket ends it, even if the name
            // has brackets too: "1.2 (Lamp (old))" gives "1.2 ", and the blank before the bracket
            // is then dropped.
            number = entry.substr(0, entry.find('('));
            if (!number.empty() && number.back() == ' ') {
                number.pop_back();
            }
        } else {
            // Here the number is in the last pair of brackets, so the search runs from the end:
            // "Lamp (old) (1.2)" gives "1.2" and not "old".
            size_t open = entry.rfind('(');
            size_t close = entry.find(')', open);
            number = entry.substr(
                open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
    }
    splitClassNumber(number, &data_.deviceClassMajor, &data_.deviceClassMinor);
}

// The lookup returns the name and puts the number into its argument. The row is then found by
// number, so that of two manufacturers with one name the right one is selected.
void CAbaxenDlgModel::syncManufacturerFromId() {
    std::string number;
    std::string name = manager_.GetManufacturerName(number);
    showName(kManufacturerList, manager_.GetManufacturers(),
             entryByNumber(manager_.GetManufacturers(), number), name);
    // A number with a blank in it is not taken over, and the edit keeps what it showed. The usage
    // and channel numbers follow the same rule.
    if (!hasBlank(number)) {
        data_.manufacturerNumber = number;
    }
    manufacturerEditEnabled_ = showsNotFound(manufacturers_, data_.manufacturerName);
}

// Takes the class numbers from the ID as they are, then shows the class in the list. A class the
// data knows gets the full list and its category; an unknown one gets a list with just the
// not-found row, which opens the number edits.
void CAbaxenDlgModel::syncClassFromId() {
    std::string major;
    std::string minor;
    manager_.GetDeviceClassName(major, minor);
    data_.deviceClassMajor = major;
    data_.deviceClassMinor = minor;
    const CVarselDeviceClasses2* classes = manager_.GetDeviceClasses();
    // Without classes the list is emptied, not given a not-found row, and the number edits are
    // closed.
    if (classes == nullptr) {
        classes_.clear();
        classesAreAll_ = false;
        data_.deviceClassName.clear();
        classEditsEnabled_ = false;
        return;
    }
    const CVarselDeviceClass2* found =
        classes->FindByNumber(CProgIDMgr::Atoi(major), CProgIDMgr::Atoi(minor));
    if (found != nullptr) {
        showAllClasses();
        // The text must be built in the mode the list was filled with, or no row would match it.
        data_.deviceClassName = classEntry(*found, ClassMode::kAll);
        showCategory(found->GetCategory());
    } else {
        classes_.assign(1, notFound_);
        // Marks the list as incomplete, so that the next showAllClasses() builds it again.
        classesAreAll_ = false;
        classMode_ = ClassMode::kAll;
        data_.deviceClassName = notFound_;
        showCategory(std::string());
    }
    classEditsEnabled_ = showsNotFound(classes_, data_.deviceClassName);
}

void CAbaxenDlgModel::syncUsageFromId() {
    data_.changeable = manager_.IsChangeable();
    data_.byProfile = manager_.IsUsageByProfile();
    std::string number;
    std::string name = manager_.GetUsageName(number);
    showName(kUsageList, manager_.GetUsages(), entryByNumber(manager_.GetUsages(), number), name);
    if (!hasBlank(number)) {
        data_.usageNumber = number;
    }
    // A usage set by profile has no name from the list, so the name just found is replaced by the
    // not-found entry. This must come before the edit is enabled below, which depends on the name
    // shown: the list is then off while the number can still be typed.
    if (data_.byProfile) {
        showName(kUsageList, nullptr, -1, notFound_);
    }
    usageListEnabled_ = !data_.byProfile;
    usageEditEnabled_ = showsNotFound(usages_, data_.usageName);
}

void CAbaxenDlgModel::syncChannelFromId() {
    std::string number;
    std::string name = manager_.GetChannelTypeName(number);
    showName(kChannelList, manager_.GetChannelTypes(),
             entryByNumber(manager_.GetChannelTypes(), number), name);
    if (!hasBlank(number)) {
        data_.channelTypeNumber = number;
    }
    channelEditEnabled_ = showsNotFound(channelTypes_, data_.channelTypeName);
}

// Fills the fields from the manager's ID but leaves the shown ID text alone, so that
// OnProgramIdChanged can call it without overwriting what the user is typing.
void CAbaxenDlgModel::syncAllFromId() {
    syncManufacturerFromId();
    syncClassFromId();
    syncUsageFromId();
    syncChannelFromId();
    data_.model = manager_.GetModelText();
}

// The first digit tells the format: 9 means development, and any other is shown as 8. Only the
// dialog's copy is altered here, not the manager's text.
void CAbaxenDlgModel::takeOverId() {
    data_.programId = manager_.GetText();
    data_.development = data_.programId[0] == '9';
    if (!data_.development) {
        data_.programId[0] = '8';
    }
    syncAllFromId();
}

// OK needs a complete ID: a single blank left in the text keeps the button off.
void CAbaxenDlgModel::updateOk() {
    okEnabled_ = !data_.programId.empty() && !hasBlank(data_.programId);
}

bool CAbaxenDlgModel::OnInitDialog() {
    // The caller's ID, before the start fills in the defaults.
    shownId_ = manager_.GetText();
    // Without data there are no lists to fill and no names to look up, but the ID and its fields
    // are still shown.
    if (!hasData()) {
        takeOverId();
        updateOk();
        return true;
    }
    try {
        fillNameLists();
        classes_.assign(1, notFound_);
        classesAreAll_ = false;
    } catch (const std::exception&) {
        return false;
    }
    // An ID other than the initial text was set by the caller and is shown as it is; the initial
    // one is replaced by the defaults below.
    if (manager_.GetText() != CProgIDMgr::kInitialText) {
        takeOverId();
    } else {
        data_.manufacturerNumber = trim(manager_.RegisteredManufacturer());
        splitClassNumber(LoadString(IDS_DEFAULT_DEVICE_CLASS), &data_.deviceClassMajor,
                         &data_.deviceClassMinor);
        data_.usageNumber = LoadString(IDS_DEFAULT_USAGE);
        data_.channelTypeNumber = LoadString(IDS_DEFAULT_CHANNEL_TYPE);
        data_.model = LoadString(IDS_DEFAULT_MODEL);
        // The default fields go into the manager first, as applyAll reads them from data_. The ID
        // and the names are then read back, which makes a refresh of the lists during the apply
        // needless.
        applyAll(false);
        data_.programId = manager_.GetText();
        syncAllFromId();
    }
    updateOk();
    return true;
}

// Writes the fields into the manager in order and stops at the first it refuses, returning that
// field's control id, or 0 when all were taken. Fields before the refused one are already set by
// then, while the shown ID text is renewed only after full success. With refresh, the lists also
// follow the numbers.
int CAbaxenDlgModel::applyAll(bool refresh) {
    int failed = 0;
    std::string scratch;
    // A lambda, so that an early return leaves just these steps and the OK button is still updated
    // at the end.
    [&] {
        manager_.SetFormat(data_.development);
        if (!manager_.SetManufacturer(data_.manufacturerNumber)) {
            failed = kManufacturerNumber;
            return;
        }
        if (refresh) {
            // An empty number shows the not-found entry without asking the manager, whose ID still
            // holds a number of its own.
            const bool none = data_.manufacturerNumber.empty();
            std::string name = none ? notFound_ : manager_.GetManufacturerName(scratch);
            showName(kManufacturerList, manager_.GetManufacturers(),
                     none ? -1 : entryByNumber(manager_.GetManufacturers(), scratch), name);
        }
        if (!manager_.SetDeviceClass(data_.deviceClassMajor, data_.deviceClassMinor)) {
            // One call sets both halves, so the guilty one is found by converting the major number
            // alone: if that works, the minor is at fault. An empty major counts as "0" here, so
            // the blame then falls on the minor.
            failed = CProgIDMgr::DecimalToDigits(
                         data_.deviceClassMajor.empty() ? "0" : data_.deviceClassMajor, 2)
                         ? kClassMinor
                         : kClassMajor;
            return;
        }
        // The classes are dereferenced below without a test for null, so this block needs the data
        // to be loaded.
        if (refresh && hasData()) {
            showAllClasses();
            showCategory(std::string());
            const std::string& major = data_.deviceClassMajor;
            const std::string& minor = data_.deviceClassMinor;
            const CVarselDeviceClass2* found = nullptr;
            // Only two complete numbers are looked up; an empty one or one with a blank shows the
            // not-found entry instead of some class that happens to match.
            if (!major.empty() && !minor.empty() && !hasBlank(major) && !hasBlank(minor)) {
                found = manager_.GetDeviceClasses()->FindByNumber(CProgIDMgr::Atoi(major),
                                                                  CProgIDMgr::Atoi(minor));
            }
            // A class that the data does not know keeps the typed numbers editable.
            data_.deviceClassName = found ? classEntry(*found, ClassMode::kAll) : notFound_;
            if (found != nullptr) {
                showCategory(found->GetCategory());
            }
        }
        if (!manager_.SetUsage(data_.usageNumber, data_.changeable, data_.byProfile)) {
            failed = kUsageNumber;
            return;
        }
        // The manager may settle the two flags differently from what was asked, so they are read
        // back. This has to precede the next test, which uses the new value.
        data_.changeable = manager_.IsChangeable();
        data_.byProfile = manager_.IsUsageByProfile();
        // While the usage is by profile, the list stays on the not-found entry that was set when
        // it was put aside.
        if (refresh && !data_.byProfile) {
            std::string name = manager_.GetUsageName(scratch);
            showName(kUsageList, manager_.GetUsages(), entryByNumber(manager_.GetUsages(), scratch),
                     name);
        }
        if (!manager_.SetChannelType(data_.channelTypeNumber)) {
            failed = kChannelNumber;
            return;
        }
        if (refresh) {
            std::string name = manager_.GetChannelTypeName(scratch);
            showName(kChannelList, manager_.GetChannelTypes(),
                     entryByNumber(manager_.GetChannelTypes(), scratch), name);
        }
        if (!manager_.SetModel(data_.model)) {
            failed = kModelNumber;
            return;
        }
        data_.programId = manager_.GetText();
    }();
    updateOk();
    return failed;
}

// Applies all fields, whichever was edited, and returns a message when one is refused. Nothing is
// applied after a cancel. If validate_ is off, this one call is skipped and the check is on again
// for the next.
std::optional<RangeMessage> CAbaxenDlgModel::ApplyField(int /*controlId*/, bool refresh) {
    if (dismissed_) {
        return std::nullopt;
    }
    if (!validate_) {
        validate_ = true;
        return std::nullopt;
    }
    std::optional<RangeMessage> message;
    // The message names the field that failed, which need not be the one just edited.
    int failed = applyAll(refresh);
    // While a message is pending, further failures stay silent. Callers that apply twice in a row,
    // such as OnClassSelected, therefore do not report the same fault twice.
    if (failed != 0 && !rangePending_) {
        rangePending_ = true;
        std::string text;
        int max = FieldMaximum(failed);
        if (max >= 0) {
            // A refused usage number, for example, gives the bounds 0 and 63.
            text = platform::resources::format(Strings(), IDS_OUT_OF_RANGE, 0, max);
        }
        message = RangeMessage{text, failed};
    }
    validate_ = true;
    return message;
}

std::optional<RangeMessage> CAbaxenDlgModel::OnNameSelected(int listId) {
    // The entry of the row chosen: the first entry of its name may have another number.
    if (listId == kManufacturerList || listId == kUsageList || listId == kChannelList) {
        // Fixes the row before the number is read: Row() keeps the chosen row as long as it shows
        // the chosen name.
        rowMember(listId) = Row(listId);
    }
    switch (listId) {
        case kManufacturerList:
            // Choosing the not-found entry gives an empty number and opens the edit for typing.
            // The apply runs without refresh, so it does not move the selection just made. The
            // usage and channel lists work alike.
            data_.manufacturerNumber = chosenNumber(listId, manager_.GetManufacturers());
            manufacturerEditEnabled_ = showsNotFound(manufacturers_, data_.manufacturerName);
            return ApplyField(kManufacturerNumber, false);
        case kUsageList:
            data_.usageNumber = chosenNumber(listId, manager_.GetUsages());
            // Choosing a usage by name resets both flags, which also ends a usage set by profile.
            data_.changeable = false;
            data_.byProfile = false;
            usageEditEnabled_ = showsNotFound(usages_, data_.usageName);
            return ApplyField(kUsageNumber, false);
        case kChannelList:
            data_.channelTypeNumber = chosenNumber(listId, manager_.GetChannelTypes());
            channelEditEnabled_ = showsNotFound(channelTypes_, data_.channelTypeName);
            return ApplyField(kChannelNumber, false);
        default:
            return std::nullopt;
    }
}

std::optional<RangeMessage> CAbaxenDlgModel::OnClassSelected() {
    // The numbers must be taken from the entry first, as ApplyField reads the fields and not the
    // list.
    classListToNumber();
    classEditsEnabled_ = showsNotFound(classes_, data_.deviceClassName);
    auto first = ApplyField(kClassMajor, false);
    auto second = ApplyField(kClassMinor, false);
    // Both calls apply the same fields. The second does the work when the first was skipped
    // because validate_ was off, so a message can come from either.
    return first ? first : second;
}

// Refills the class list for the chosen category and applies the outcome. The row decides the mode
// when there is one: row 1 is the profiles by name, and row 4 the first category of the data, even
// if both have the same text. Without a row the text decides.
std::optional<RangeMessage> CAbaxenDlgModel::OnCategorySelected() {
    std::string category = data_.category;
    // A category of the data may be named like one of the rows above it.
    const int row = Row(kCategory);
    const ClassMode kFixed[kFixedCategories] = {ClassMode::kAll, ClassMode::kProfilesByName,
                                                ClassMode::kProfilesByNumber,
                                                ClassMode::kSeparator};
    const ClassMode mode = row < 0                  ? modeOf(category)
                           : row < kFixedCategories ? kFixed[row]
                                                    : ClassMode::kCategory;
    data_.categoryRow = row;
    fillClassList(mode, category);
    // The refill has cleared the class name, so this empties both class numbers until a class is
    // chosen. The separator row is the exception and leaves them.
    classListToNumber();
    classEditsEnabled_ = showsNotFound(classes_, data_.deviceClassName);
    auto first = ApplyField(kClassMajor, false);
    auto second = ApplyField(kClassMinor, false);
    return first ? first : second;
}

// The new state of the box must already be in data_. For the usage by profile, the list is set
// aside or enabled before the apply.
std::optional<RangeMessage> CAbaxenDlgModel::OnCheckBox(int controlId) {
    if (controlId == kByProfile) {
        if (data_.byProfile) {
            showName(kUsageList, nullptr, -1, notFound_);
            usageListEnabled_ = false;
            usageEditEnabled_ = showsNotFound(usages_, data_.usageName);
        } else {
            usageListEnabled_ = true;
        }
    }
    std::optional<RangeMessage> message = ApplyField(controlId, false);
    // The list comes back with the name of the usage number, not the entry it was set aside with.
    if (controlId == kByProfile && !data_.byProfile && !message) {
        // Done after the apply, so that the manager answers for the usage number now in force.
        // After a range message the lookup is left out.
        std::string number;
        std::string name = manager_.GetUsageName(number);
        showName(kUsageList, manager_.GetUsages(), entryByNumber(manager_.GetUsages(), number),
                 name);
    }
    return message;
}

// Passes the typed ID to the manager and derives the format from its first digit: 9 turns
// development on, any other turns it off. An empty text has no first digit and leaves the format
// as it was. The other fields follow only when the caret is at the start.
void CAbaxenDlgModel::OnProgramIdChanged(bool caretAtStart) {
    manager_.SetProgramId(data_.programId, false);
    if (!data_.programId.empty()) {
        data_.development = data_.programId[0] == '9';
        if (!data_.development) {
            data_.programId[0] = '8';
        }
        // Any other first digit shows as 8: an automation client reads the ID that is shown.
        manager_.SetFormat(data_.development);
    }
    if (caretAtStart) {
        syncAllFromId();
    }
    updateOk();
}

bool CAbaxenDlgModel::OnShowWindow() {
    // Must come before the early return: while the flag is set, ApplyField ignores every edit, and
    // a window shown again with an unchanged ID would not respond.
    dismissed_ = false;
    if (manager_.GetText() == data_.programId) {
        return false;
    }
    // An ID set while the window was away becomes the one that a cancel goes back to.
    shownId_ = manager_.GetText();
    takeOverId();
    updateOk();
    return true;
}

// Like OnShowWindow, but shownId_ stays, so a cancel still returns to the earlier ID. The result
// tells the caller whether the fields have changed.
bool CAbaxenDlgModel::OnIdSetElsewhere() {
    if (manager_.GetText() == data_.programId) {
        return false;
    }
    takeOverId();
    updateOk();
    return true;
}

void CAbaxenDlgModel::OnCancel() {
    // Edits go into the manager as they are made, so a cancel has to write the remembered ID back.
    if (!shownId_.empty()) {
        manager_.SetProgramId(shownId_, false);
    }
    // The field with the focus loses it while the window goes: its text must not come back.
    dismissed_ = true;
}

void CAbaxenDlgModel::OnOk() {
    // Writes the ID text as shown, which is what the user confirms, without applying the separate
    // fields again.
    manager_.SetProgramId(data_.programId, false);
}

std::string CAbaxenDlgModel::AboutText() const {
    // Without data there is no version to name, so the text is empty.
    if (!hasData()) {
        return {};
    }
    return LoadString(IDS_DATA_FILE_VERSION) + manager_.GetVersion();
}

}  // namespace abaxen
