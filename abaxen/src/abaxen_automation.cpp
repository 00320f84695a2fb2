// The automation members over the program ID manager.
#include "abaxen_automation.h"

#include "abaxen_strings.h"
#include "platform/base/case.h"

namespace abaxen {

namespace {

// A name, or "0x" and the field's digits when the data has no name for it.
std::string nameOrDigits(const std::string& name, const std::string& digits) {
    // The comparison ignores case, so an entry of the data that is named like the not-found text
    // also comes out as digits.
    if (platform::base::equalsNoCase(name, LoadString(IDS_NOT_FOUND))) {
        return "0x" + digits;
    }
    return name;
}

// A number that does not convert becomes n blanks rather than nothing, so the text keeps its
// width. GetClass relies on this when it joins two pairs: a blank major with a known minor still
// fills four places.
std::string digitsOf(const std::string& decimal, int n) {
    return CProgIDMgr::DecimalToDigits(decimal, n)
        .value_or(std::string(static_cast<size_t>(n), ' '));
}

}  // namespace

std::string CAbaxenAutomation::NoDataMessage(const std::string& reason) {
    std::string text = "The program ID data file spidData.xml could not be loaded.";
    if (!reason.empty()) {
        text += " " + reason;
    }
    return text;
}

bool CAbaxenAutomation::GetProgramID(std::string* text) const {
    if (!manager_) {
        return false;
    }
    *text = manager_->GetText();
    return true;
}

bool CAbaxenAutomation::SetProgramID(const std::string& text) {
    if (!manager_) {
        return false;
    }
    // The dialog model passes false as the second argument; this is the caller that passes true.
    // The dialog's own fields are not touched here and follow through
    // CAbaxenDlgModel::OnIdSetElsewhere.
    manager_->SetProgramId(text, true);
    return true;
}

bool CAbaxenAutomation::GetManufacturer(std::string* name) {
    if (!manager_) {
        return false;
    }
    std::string number;
    // One lookup gives both answers: the name as its result and the decimal number through the
    // argument. The largest manufacturer number, 1048575, is 0xFFFFF, hence five digits, while the
    // other fields take two.
    std::string n = manager_->GetManufacturerName(number);
    *name = nameOrDigits(n, digitsOf(number, 5));
    return true;
}

bool CAbaxenAutomation::GetClass(std::string* name) {
    if (!manager_) {
        return false;
    }
    std::string major;
    std::string minor;
    std::string n = manager_->GetDeviceClassName(major, minor);
    // Empty numbers (a blank in the field) give blanks, as for the other fields.
    *name = nameOrDigits(n, digitsOf(major, 2) + digitsOf(minor, 2));
    return true;
}

bool CAbaxenAutomation::GetSubclass(std::string* name) {
    if (!manager_) {
        return false;
    }
    std::string number;
    std::string n = manager_->GetUsageName(number);
    *name = nameOrDigits(n, digitsOf(number, 2));
    return true;
}

bool CAbaxenAutomation::GetTransceiver(std::string* name) {
    if (!manager_) {
        return false;
    }
    std::string number;
    std::string n = manager_->GetChannelTypeName(number);
    *name = nameOrDigits(n, digitsOf(number, 2));
    return true;
}

bool CAbaxenAutomation::GetModel(std::string* text) const {
    if (!manager_) {
        return false;
    }
    *text = "0x" + manager_->GetModelText();
    return true;
}

bool CAbaxenAutomation::GetChangeableInterface(bool* set) const {
    if (!manager_) {
        return false;
    }
    *set = manager_->IsChangeable();
    return true;
}

bool CAbaxenAutomation::GetUseFTP(bool* set) const {
    if (!manager_) {
        return false;
    }
    *set = manager_->IsUsageByProfile();
    return true;
}

bool CAbaxenAutomation::GetDataFileVersion(int32_t* version) const {
    if (!manager_) {
        return false;
    }
    const std::string& text = manager_->GetVersion();
    // The version is data text, so anything but plain digits reads as 0: "12" gives 12, while
    // "1.2" and an empty text give 0.
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    *version = digits ? CProgIDMgr::Atoi(text) : 0;
    return true;
}

bool CAbaxenAutomation::SetDataFileVersion(int32_t version) {
    if (!manager_) {
        return false;
    }
    // Stored as decimal text, the form in which GetDataFileVersion expects it.
    manager_->SetVersion(std::to_string(version));
    return true;
}

}  // namespace abaxen
