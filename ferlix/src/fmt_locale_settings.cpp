// Regional conventions of formatted values: the locale information cache and named settings sets.
#include "ferlix/fmt_locale_settings.h"

#include <algorithm>
#include <cstring>

#include "xml_text.h"

namespace {

constexpr std::size_t kMaxItemLength = 31;  // what fits a 32-character buffer with its NUL

// The position is the fmtLocales value: Init names set s with entry s and SetFormatLocale searches
// with the same index, so the order here must follow the enum.
const char* const kBuiltinNames[4] = {"UserDefaultRegionalSettings",
                                      "SystemDefaultRegionalSettings", "VarselCompatibility",
                                      "ISO8601DateandTime"};

const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};
const char* const kAbbrevMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// English (United States) as the original platform gives it without user overrides.
const char* UsEnglishText(int32_t lctype) {
    switch (lctype) {
        case LOCALE_SSHORTDATE:
            return "M/d/yyyy";
        case LOCALE_STIMEFORMAT:
            return "h:mm:ss tt";
        default:
            return fmtLocaleInfoCache::DefaultText(lctype);
    }
}

// The upper bound is inclusive. Callers pass 3 where the value indexes one of the four cache
// tables, and 4 where a setter accepts one more source that has no table.
bool IsSource(int32_t s, int32_t last) {
    return s >= 0 && s <= last;
}

}  // namespace

fmtRegionalSettings::~fmtRegionalSettings() = default;

// fmtLocaleInfoCache

const std::vector<int32_t>& fmtLocaleInfoCache::Items() {
    static const std::vector<int32_t> items = [] {
        std::vector<int32_t> v = {LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT, LOCALE_SDECIMAL,
                                  LOCALE_SLIST,      LOCALE_STIME,       LOCALE_SABBREVLANGNAME,
                                  LOCALE_IMEASURE,   LOCALE_SDATE};
        for (int i = 0; i < 12; ++i) {
            v.push_back(LOCALE_SMONTHNAME1 + i);
        }
        for (int i = 0; i < 12; ++i) {
            v.push_back(LOCALE_SABBREVMONTHNAME1 + i);
        }
        return v;
    }();
    return items;
}

// Returns null for an id it does not know. Callers put the result straight into a std::string, so
// they may pass only ids from Items().
const char* fmtLocaleInfoCache::DefaultText(int32_t lctype) {
    switch (lctype) {
        case LOCALE_SSHORTDATE:
            return "M/d/yyyy";
        case LOCALE_STIMEFORMAT:
            return "H:mm:ss";
        case LOCALE_SDECIMAL:
            return ".";
        case LOCALE_SLIST:
            return ",";
        case LOCALE_STIME:
            return ":";
        case LOCALE_SABBREVLANGNAME:
            return "ENU";
        case LOCALE_IMEASURE:
            return "1";
        case LOCALE_SDATE:
            return "/";
        default:
            break;
    }
    // The month ids are consecutive, so the offset from the first one is the array index:
    // LOCALE_SMONTHNAME1 + 2 gives "March".
    if (lctype >= LOCALE_SMONTHNAME1 && lctype < LOCALE_SMONTHNAME1 + 12) {
        return kMonths[lctype - LOCALE_SMONTHNAME1];
    }
    if (lctype >= LOCALE_SABBREVMONTHNAME1 && lctype < LOCALE_SABBREVMONTHNAME1 + 12) {
        return kAbbrevMonths[lctype - LOCALE_SABBREVMONTHNAME1];
    }
    return nullptr;
}

// Turns a 12-hour picture into a 24-hour one by dropping the first run of 't' and raising each
// 'h'. "h:mm:ss tt" has the run at 8 to 10, is cut to 7 characters and ends as "H:mm:ss".
std::string fmtLocaleInfoCache::To24Hour(const std::string& picture) {
    std::string p = picture;
    std::size_t t = p.find('t');
    if (t != std::string::npos) {
        std::size_t end = t;
        while (end < p.size() && p[end] == 't') {
            ++end;
        }
        if (end == p.size()) {
            // "h:mm:ss tt": cut before the separator in front of the marker.
            p.resize(t > 0 ? t - 1 : 0);
        } else {
            // "tt h:mm:ss": the marker and the separator after it go.
            std::size_t cut = end;
            // The character after the marker goes only if it is not a picture letter. In "tt
            // h:mm:ss" the space is dropped too, while "tth:mm:ss" loses just the two marker
            // letters.
            if (cut < p.size() && std::strchr("Hhms", p[cut]) == nullptr) {
                ++cut;
            }
            p.erase(t, cut - t);
        }
    }
    std::replace(p.begin(), p.end(), 'h', 'H');
    return p;
}

// Tables 0 and 1 are filled from the provider, while 2 and 3 are fixed and do not depend on it.
// Nothing is asked of the provider after construction.
fmtLocaleInfoCache::fmtLocaleInfoCache(const fmtRegionalSettings& provider) {
    for (int s = 0; s < 2; ++s) {
        for (int32_t item : Items()) {
            std::string value;
            // A value that is refused, empty or longer than 31 characters is replaced by the
            // default text, so each listed item ends up non-empty.
            if (!provider.GetItem(static_cast<fmtLocales>(s), item, &value) || value.empty() ||
                value.size() > kMaxItemLength) {
                value = DefaultText(item);
            }
            tables_[s][item] = value;
        }
        // Runs after the inner loop, when the time picture is known to be present, whether it came
        // from the provider or from the defaults.
        tables_[s][LOCALE_STIMEFORMAT] = To24Hour(tables_[s][LOCALE_STIMEFORMAT]);
    }
    for (int32_t item : Items()) {
        tables_[2][item] = UsEnglishText(item);
    }
    // These must follow the loop, which has just stored the general texts, among them "1" for the
    // measurement item.
    tables_[2][LOCALE_IMEASURE] = "0";
    tables_[2][LOCALE_SSHORTDATE] = "M/d/yyyy";
    tables_[2][LOCALE_SDATE] = "/";
    tables_[2][LOCALE_STIMEFORMAT] = "H:mm:ss";
    // Copied once table 2 is complete, so table 3 inherits the month names, the "0" measurement
    // value and the other shared items. The date separator is changed together with the date
    // picture that contains it.
    tables_[3] = tables_[2];
    tables_[3][LOCALE_SSHORTDATE] = "yyyy-MM-dd";
    tables_[3][LOCALE_SDATE] = "-";
    tables_[3][LOCALE_STIMEFORMAT] = "HH:mm:ss";
}

// Unknown ids and sources outside 0 to 3 yield a shared empty string, not an error. The returned
// reference otherwise points into the cache and is valid only as long as the cache lives.
const std::string& fmtLocaleInfoCache::Item(fmtLocales source, int32_t lctype) const {
    static const std::string empty;
    if (!IsSource(source, 3)) {
        return empty;
    }
    auto it = tables_[source].find(lctype);
    return it != tables_[source].end() ? it->second : empty;
}

// A source without its own entry gets a default-constructed Defaults, so callers can read the
// result without a check.
const fmtLocaleInfoCache::Defaults& fmtLocaleInfoCache::GetDefaults(fmtLocales source) const {
    static const Defaults plain;
    return IsSource(source, 3) ? defaults_[source] : plain;
}

// fmtLocaleSettings

fmtLocaleSettings::fmtLocaleSettings() : formatLocale_(FMT_LOCALE_CUSTOM) {
    for (int32_t item : fmtLocaleInfoCache::Items()) {
        items_[item] = Item{fmtLocaleInfoCache::DefaultText(item), FMT_LOCALE_CUSTOM};
    }
}

// The order matters: the delegated constructor creates the items, because ApplySource only
// overwrites entries that exist, and the cache must be in place before SetFormatLocale, because
// ApplySource does nothing without one.
fmtLocaleSettings::fmtLocaleSettings(std::shared_ptr<const fmtLocaleInfoCache> cache,
                                     fmtLocales source)
    : fmtLocaleSettings() {
    cache_ = std::move(cache);
    SetFormatLocale(source);
}

iFmtCode fmtLocaleSettings::SetName(const std::string& name) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    name_ = name;
    return FMT_OK;
}

// Returns the number of bytes written including the NUL, or 0 on failure. "M/d/yyyy" has 8
// characters, so it needs a size of at least 9 and returns 9. A size of 0 is not a length query;
// it just fails.
int fmtLocaleSettings::GetLocaleInfoA(int32_t lctype, char* buffer, int size) const {
    auto it = items_.find(lctype);
    if (it == items_.end() || buffer == nullptr) {
        return 0;
    }
    const std::string& v = it->second.value;
    // The sign is tested before the cast, since a negative size would become a huge unsigned one
    // and pass the comparison.
    if (size < 0 || static_cast<std::size_t>(size) < v.size() + 1) {
        return 0;
    }
    std::memcpy(buffer, v.c_str(), v.size() + 1);
    return static_cast<int>(v.size() + 1);
}

// Replaces all items, the preference lists, both precisions and the fallback with those of the
// source. Earlier individual changes to them are lost.
void fmtLocaleSettings::ApplySource(fmtLocales source) {
    if (!cache_) {
        return;
    }
    // Only the user and system defaults are remembered as an item's source. Items taken from the
    // fixed tables are recorded as custom.
    fmtLocales recorded = source <= FMT_LOCALE_SYSTEM_DEFAULT ? source : FMT_LOCALE_CUSTOM;
    for (auto& [lctype, item] : items_) {
        item.value = cache_->Item(source, lctype);
        item.source = recorded;
    }
    const fmtLocaleInfoCache::Defaults& d = cache_->GetDefaults(source);
    // Cleared first because the setter below is skipped when the source has no categories, and the
    // old preferences would otherwise remain.
    weights_.clear();
    preferred_.clear();
    categories_.clear();
    if (!d.categories.empty()) {
        // The list setter refuses read-only sets, so the flag is lifted for this call and then put
        // back.
        bool saved = readOnly_;
        readOnly_ = false;
        SetCategoryPreferenceList(d.categories);
        readOnly_ = saved;
    }
    floatPrecision_ = d.floatPrecision;
    doublePrecision_ = d.doubleFloatPrecision;
    fallback_ = d.fallbackFormat;
    // The loop above wrote the values directly, so the cached decimal point has to be refreshed
    // here.
    ItemChanged(LOCALE_SDECIMAL);
}

// Keeps decimalPoint_ equal to the first byte of the decimal item, or '.' if that is empty. Any
// code that writes this item must call it afterwards.
void fmtLocaleSettings::ItemChanged(int32_t lctype) {
    if (lctype == LOCALE_SDECIMAL) {
        const std::string& point = GetItem(LOCALE_SDECIMAL);
        decimalPoint_ = point.empty() ? '.' : point[0];
    }
}

iFmtCode fmtLocaleSettings::SetFormatLocale(fmtLocales source) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    if (!IsSource(source, 4)) {
        return FMT_ILLEGAL_ENUM;
    }
    formatLocale_ = source;
    // Choosing custom changes only the recorded source; the current values stay as the starting
    // point for further changes.
    if (source != FMT_LOCALE_CUSTOM) {
        ApplySource(source);
    }
    return FMT_OK;
}

// The reference follows later changes to the item. Code that needs the old text after a write must
// take a copy, as the separator setters do.
const std::string& fmtLocaleSettings::GetItem(int32_t lctype) const {
    static const std::string empty;
    auto it = items_.find(lctype);
    return it != items_.end() ? it->second.value : empty;
}

fmtLocales fmtLocaleSettings::GetItemSrc(int32_t lctype) const {
    auto it = items_.find(lctype);
    return it != items_.end() ? it->second.source : FMT_LOCALE_CUSTOM;
}

// An id that is not yet in the map gets a new entry. Empty values are refused before that, so a
// failed call adds nothing.
iFmtCode fmtLocaleSettings::SetItemValue(int32_t lctype, const std::string& value) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    if (value.empty()) {
        return FMT_ILLEGAL_STRING;
    }
    Item& item = items_[lctype];
    // Setting the value an item already has is no change, so its source is kept and does not turn
    // into custom.
    if (item.value == value) {
        return FMT_OK;
    }
    item.value = value;
    item.source = FMT_LOCALE_CUSTOM;
    ItemChanged(lctype);
    return FMT_OK;
}

iFmtCode fmtLocaleSettings::SetItemSource(int32_t lctype, fmtLocales source) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    if (!IsSource(source, 4)) {
        return FMT_INVALID_PARAMETER;
    }
    Item& item = items_[lctype];
    // The user and system sources reload the value from the cache, if there is one. Any other
    // accepted source keeps the present value and marks it custom.
    if (source <= FMT_LOCALE_SYSTEM_DEFAULT) {
        item.source = source;
        if (cache_) {
            item.value = cache_->Item(source, lctype);
        }
    } else {
        item.source = FMT_LOCALE_CUSTOM;
    }
    ItemChanged(lctype);
    return FMT_OK;
}

iFmtCode fmtLocaleSettings::SetMeasurementUnits(const std::string& value) {
    if (value != "0" && value != "1") {
        return FMT_INVALID_PARAMETER;
    }
    return SetItemValue(LOCALE_IMEASURE, value);
}

iFmtCode fmtLocaleSettings::SetMeasurementUnitsSrc(fmtLocales source) {
    return SetItemSource(LOCALE_IMEASURE, source);
}

iFmtCode fmtLocaleSettings::SetLanguageId(const std::string& value) {
    return SetItemValue(LOCALE_SABBREVLANGNAME, value);
}

iFmtCode fmtLocaleSettings::SetLanguageIdSrc(fmtLocales source) {
    return SetItemSource(LOCALE_SABBREVLANGNAME, source);
}

// Accepts only the given letters, case-sensitive, and the separator now in force. With "/" set,
// "M/d/yyyy" passes and "M-d-yyyy" is refused, so a new separator has to be set before a picture
// that uses it. An empty picture passes here and is refused later by SetItemValue.
iFmtCode fmtLocaleSettings::CheckPicture(const std::string& value, const char* letters,
                                         int32_t sepItem) const {
    const std::string& sep = GetItem(sepItem);
    for (char c : value) {
        // strchr also finds the terminating NUL of the letter list, so a NUL inside the value must
        // be excluded explicitly.
        bool letter = std::strchr(letters, c) != nullptr && c != '\0';
        bool separator = sep.size() == 1 && sep[0] == c;
        if (!letter && !separator) {
            return FMT_ILLEGAL_STRING;
        }
    }
    return FMT_OK;
}

iFmtCode fmtLocaleSettings::SetShortDateFormat(const std::string& value) {
    if (iFmtCode rc = CheckPicture(value, "Mdy", LOCALE_SDATE); rc != FMT_OK) {
        return rc;
    }
    return SetItemValue(LOCALE_SSHORTDATE, value);
}

iFmtCode fmtLocaleSettings::SetShortDateFormatSrc(fmtLocales source) {
    // Tested here as well because SetItemSource would report the same mistake with a different
    // code, FMT_INVALID_PARAMETER.
    if (!IsSource(source, 4)) {
        return FMT_UNKNOWN_ERROR;
    }
    iFmtCode rc = SetItemSource(LOCALE_SSHORTDATE, source);
    // The separator follows the picture to the same source, so that the two still match.
    return rc == FMT_OK ? SetItemSource(LOCALE_SDATE, source) : rc;
}

iFmtCode fmtLocaleSettings::SetShortTimeFormat(const std::string& value) {
    // Neither 'h' nor 't' is allowed, which keeps the stored picture 24-hour, just as To24Hour
    // does for the provider's value.
    if (iFmtCode rc = CheckPicture(value, "Hms", LOCALE_STIME); rc != FMT_OK) {
        return rc;
    }
    return SetItemValue(LOCALE_STIMEFORMAT, value);
}

iFmtCode fmtLocaleSettings::SetShortTimeFormatSrc(fmtLocales source) {
    if (!IsSource(source, 4)) {
        return FMT_UNKNOWN_ERROR;
    }
    iFmtCode rc = SetItemSource(LOCALE_STIMEFORMAT, source);
    return rc == FMT_OK ? SetItemSource(LOCALE_STIME, source) : rc;
}

iFmtCode fmtLocaleSettings::SetDecimalPointCharacter(const std::string& value) {
    // The size counts bytes, so a character that takes several bytes in UTF-8 is refused. That
    // fits ItemChanged, which keeps a single char.
    if (value.size() != 1) {
        return FMT_ILLEGAL_STRING;
    }
    return SetItemValue(LOCALE_SDECIMAL, value);
}

iFmtCode fmtLocaleSettings::SetDecimalPointCharacterSrc(fmtLocales source) {
    return SetItemSource(LOCALE_SDECIMAL, source);
}

iFmtCode fmtLocaleSettings::SetListSeparatorCharacter(const std::string& value) {
    if (value.size() != 1) {
        return FMT_ILLEGAL_STRING;
    }
    return SetItemValue(LOCALE_SLIST, value);
}

iFmtCode fmtLocaleSettings::SetListSeparatorCharacterSrc(fmtLocales source) {
    return SetItemSource(LOCALE_SLIST, source);
}

// Changes a separator and carries the change into the picture that uses it. The picture then
// counts as custom too, as its text no longer comes straight from a source.
iFmtCode fmtLocaleSettings::SetSeparator(int32_t sepItem, int32_t pictureItem,
                                         const std::string& value) {
    if (value.size() != 1) {
        return FMT_ILLEGAL_STRING;
    }
    // Checked first, so a refused change leaves the picture as it was.
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    std::string old = GetItem(sepItem);
    // With an unchanged separator the picture is not touched and keeps its source.
    if (old != value) {
        Item& picture = items_[pictureItem];
        picture.source = FMT_LOCALE_CUSTOM;
        ferlix::ReplaceText(picture.value, old, value);
    }
    return SetItemValue(sepItem, value);
}

iFmtCode fmtLocaleSettings::SetSeparatorSrc(int32_t sepItem, int32_t pictureItem,
                                            fmtLocales source) {
    // Asking for the source already recorded succeeds at once, even on a read-only set, and does
    // not reload the value.
    if (source == GetItemSrc(sepItem)) {
        return FMT_OK;
    }
    // This must be a copy: SetItemSource overwrites the item, and the old separator is still
    // needed to find it in the picture.
    std::string old = GetItem(sepItem);
    iFmtCode rc = SetItemSource(sepItem, source);
    if (rc == FMT_OK) {
        ferlix::ReplaceText(items_[pictureItem].value, old, GetItem(sepItem));
    }
    return rc;
}

iFmtCode fmtLocaleSettings::SetTimeFormatSeparator(const std::string& value) {
    return SetSeparator(LOCALE_STIME, LOCALE_STIMEFORMAT, value);
}

iFmtCode fmtLocaleSettings::SetTimeFormatSeparatorSrc(fmtLocales source) {
    return SetSeparatorSrc(LOCALE_STIME, LOCALE_STIMEFORMAT, source);
}

iFmtCode fmtLocaleSettings::SetDateFormatSeparator(const std::string& value) {
    return SetSeparator(LOCALE_SDATE, LOCALE_SSHORTDATE, value);
}

iFmtCode fmtLocaleSettings::SetDateFormatSeparatorSrc(fmtLocales source) {
    return SetSeparatorSrc(LOCALE_SDATE, LOCALE_SSHORTDATE, source);
}

std::string fmtLocaleSettings::GetMonthName(int month) const {
    // Months count from 1, so January is the first id plus 0. Anything outside 1 to 12 gives an
    // empty string.
    return month >= 1 && month <= 12 ? GetItem(LOCALE_SMONTHNAME1 + month - 1) : std::string();
}

std::string fmtLocaleSettings::GetAbbrevMonthName(int month) const {
    return month >= 1 && month <= 12 ? GetItem(LOCALE_SABBREVMONTHNAME1 + month - 1)
                                     : std::string();
}

// Writes the form that SetCategoryPreferenceList reads, such as "a,b;x,y". Categories keep their
// order, but the preferred formats come from a set, so they appear sorted and without duplicates.
std::string fmtLocaleSettings::GetCategoryPreferenceList() const {
    std::string out;
    for (const std::string& c : categories_) {
        if (!out.empty()) {
            out += ',';
        }
        out += c;
    }
    if (!preferred_.empty()) {
        out += ';';
        // A separate flag is needed here, because the output already holds at least the ';' and
        // testing it for empty would put a comma before the first format.
        bool first = true;
        for (const std::string& p : preferred_) {
            if (!first) {
                out += ',';
            }
            out += p;
            first = false;
        }
    }
    return out;
}

// Parses into local variables and stores them only at the end, so a list with a repeated category
// is refused with the old preferences intact. Text after the first ';' is the list of preferred
// formats.
iFmtCode fmtLocaleSettings::SetCategoryPreferenceList(const std::string& list) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    std::size_t semi = list.find(';');
    std::vector<std::string> categories;
    ferlix::SplitText(list.substr(0, semi), ",", &categories);
    std::map<std::string, int32_t> weights;
    int64_t weight = 2;
    // Walks from the last category to the first and doubles the weight each time. "a,b,c" gives c
    // 2, b 4 and a 8, so a category outweighs all later ones together until the cap is reached.
    for (auto it = categories.rbegin(); it != categories.rend(); ++it) {
        // The 31st category from the end would get 2147483648, one more than an int32_t holds, so
        // from there on the weight stays at INT32_MAX.
        if (!weights.emplace(*it, static_cast<int32_t>(std::min<int64_t>(weight, INT32_MAX)))
                 .second) {
            return FMT_ALREADY_EXISTS;
        }
        // Limiting the running value to 2^40 keeps the doubling from overflowing int64_t, however
        // long the list is.
        weight = std::min<int64_t>(weight * 2, INT64_C(1) << 40);
    }
    std::vector<std::string> formats;
    if (semi != std::string::npos) {
        ferlix::SplitText(list.substr(semi + 1), ",", &formats);
    }
    weights_ = std::move(weights);
    categories_ = std::move(categories);
    preferred_ = std::set<std::string>(formats.begin(), formats.end());
    return FMT_OK;
}

iFmtCode fmtLocaleSettings::SetFloatPrecision(int32_t precision) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    // -1 asks for the default of 6, the same number the list reports when it has no current set.
    // Otherwise 0 to 17 is accepted.
    if (precision == -1) {
        floatPrecision_ = 6;
        return FMT_OK;
    }
    if (precision < 0 || precision > 17) {
        return FMT_INVALID_PARAMETER;
    }
    floatPrecision_ = precision;
    return FMT_OK;
}

iFmtCode fmtLocaleSettings::SetDoubleFloatPrecision(int32_t precision) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    // As for the float precision, but -1 restores 15.
    if (precision == -1) {
        doublePrecision_ = 15;
        return FMT_OK;
    }
    if (precision < 0 || precision > 17) {
        return FMT_INVALID_PARAMETER;
    }
    doublePrecision_ = precision;
    return FMT_OK;
}

// Only the raw types can serve as a fallback. AddLocaleSettings uses the same test to decide
// whether managerFallback_ applies.
bool fmtLocaleSettings::IsFallbackFormat(int32_t type) {
    return type == FMT_RAW || type == FMT_RAW_HEX || type == FMT_RAW_HEX_PACKED;
}

iFmtCode fmtLocaleSettings::SetFallbackFormat(iFmtType type) {
    if (readOnly_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    if (!IsFallbackFormat(type)) {
        return FMT_INVALID_PARAMETER;
    }
    fallback_ = type;
    return FMT_OK;
}

// fmtLocaleSettingsList

fmtLocaleSettingsList::fmtLocaleSettingsList() : current_(col_.end()) {}

fmtLocaleSettingsList::~fmtLocaleSettingsList() = default;

// Rebuilds the cache and the four built-in sets. All earlier sets go, and iterators that callers
// still hold to them become invalid.
void fmtLocaleSettingsList::Init(const fmtRegionalSettings& provider) {
    cache_ = std::make_shared<const fmtLocaleInfoCache>(provider);
    col_.clear();
    for (int s = 0; s < 4; ++s) {
        fmtLocaleSettings set(cache_, static_cast<fmtLocales>(s));
        // The name must be given before the set is made read-only, since SetName refuses
        // afterwards.
        set.SetName(kBuiltinNames[s]);
        set.SetReadOnly(true);
        col_.push_back(std::move(set));
    }
    current_ = col_.begin();
    formatLocale_ = FMT_LOCALE_USER_DEFAULT;
    cacheUsed_ = false;
}

void fmtLocaleSettingsList::Shutdown() {
    col_.clear();
    // current_ points into the collection, so it may not outlive the clear; end() is the mark for
    // no current set, which the other methods test.
    current_ = col_.end();
    cache_.reset();
}

iFmtCode fmtLocaleSettingsList::SetCurrentLocaleSettings(fmtLocaleSettingsIt it) {
    // Once SetCacheUsed(true) has been called, the choice of the current set is frozen.
    if (cacheUsed_) {
        return FMT_SETTINGS_READ_ONLY;
    }
    if (it == col_.end()) {
        return FMT_INVALID_PARAMETER;
    }
    current_ = it;
    return FMT_OK;
}

// If the name is taken, the iterator is still set to the existing set, so the caller can go on
// with it despite FMT_ALREADY_EXISTS.
iFmtCode fmtLocaleSettingsList::AddLocaleSettings(const std::string& name,
                                                  fmtLocaleSettingsIt& it) {
    if (name.size() > kMaxNameLength) {
        return FMT_ILLEGAL_STRING;
    }
    for (auto i = col_.begin(); i != col_.end(); ++i) {
        if (i->GetName() == name) {
            it = i;
            return FMT_ALREADY_EXISTS;
        }
    }
    fmtLocaleSettings copy = current_ != col_.end() ? *current_ : fmtLocaleSettings();
    // The new set starts as a copy of the current one, including its flags. Read-only has to go
    // first or the name and fallback setters would refuse, and derived has to go or
    // SetFormatLocale could discard the set.
    copy.SetReadOnly(false);
    copy.SetDerived(false);
    copy.SetName(name);
    if (fmtLocaleSettings::IsFallbackFormat(managerFallback_)) {
        copy.SetFallbackFormat(managerFallback_);
    }
    it = col_.insert(col_.end(), std::move(copy));
    // The first set added to an empty list becomes the current one.
    if (current_ == col_.end()) {
        current_ = it;
    }
    return FMT_OK;
}

// The iterator must point to an element, as it is dereferenced without a test against end().
iFmtCode fmtLocaleSettingsList::Remove(fmtLocaleSettingsIt it) {
    if (it->GetReadOnly()) {
        return FMT_SETTINGS_READ_ONLY;
    }
    // The current set is moved before the erase invalidates it: to the next set, else to the
    // previous one, else to none. With A, B, C and C current, removing C makes B current.
    if (it == current_) {
        auto next = std::next(it);
        if (next != col_.end()) {
            current_ = next;
        } else if (it != col_.begin()) {
            current_ = std::prev(it);
        } else {
            current_ = col_.end();
        }
    }
    col_.erase(it);
    return FMT_OK;
}

iFmtCode fmtLocaleSettingsList::RemoveLocaleSettings(const std::string& name) {
    for (auto i = col_.begin(); i != col_.end(); ++i) {
        if (i->GetName() == name) {
            return Remove(i);
        }
    }
    return FMT_FORMAT_NOT_FOUND;
}

iFmtCode fmtLocaleSettingsList::RemoveLocaleSettings(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= col_.size()) {
        return FMT_INVALID_PARAMETER;
    }
    // The index is the position in the list, so removing a set shifts the index of those after it.
    return Remove(std::next(col_.begin(), index));
}

iFmtCode fmtLocaleSettingsList::GetLocaleSettings(const std::string& name,
                                                  fmtLocaleSettingsIt& it) {
    for (auto i = col_.begin(); i != col_.end(); ++i) {
        if (i->GetName() == name) {
            it = i;
            return FMT_OK;
        }
    }
    return FMT_FORMAT_NOT_FOUND;
}

iFmtCode fmtLocaleSettingsList::GetLocaleSettings(int index, fmtLocaleSettingsIt& it) {
    if (index < 0 || static_cast<std::size_t>(index) >= col_.size()) {
        return FMT_INVALID_PARAMETER;
    }
    it = std::next(col_.begin(), index);
    return FMT_OK;
}

iFmtCode fmtLocaleSettingsList::SetFormatLocale(fmtLocales source) {
    if (!IsSource(source, 3)) {
        return FMT_INVALID_PARAMETER;
    }
    formatLocale_ = source;
    // A derived copy made by SetThroughCurrent lives only until the next source change; it is
    // erased here together with the settings made in it.
    if (current_ != col_.end() && current_->GetDerived()) {
        col_.erase(current_);
        current_ = col_.end();
    }
    for (auto i = col_.begin(); i != col_.end(); ++i) {
        // The name alone is not enough: a derived copy keeps the name and source of its original,
        // and a user's set may share neither or only one of them.
        if (!i->GetDerived() && i->GetName() == kBuiltinNames[source] &&
            i->GetFormatLocale() == source) {
            current_ = i;
            return FMT_OK;
        }
    }
    // If no built-in set matches, the present current set stays, and the first one steps in only
    // when there is none.
    if (current_ == col_.end() && !col_.empty()) {
        current_ = col_.begin();
    }
    return FMT_OK;
}

int fmtLocaleSettingsList::GetLocaleInfoA(int32_t lctype, char* buffer, int size) const {
    if (current_ == col_.end()) {
        return 0;
    }
    return current_->GetLocaleInfoA(lctype, buffer, size);
}

template <typename Fn>
iFmtCode fmtLocaleSettingsList::SetThroughCurrent(Fn fn) {
    if (current_ == col_.end()) {
        return FMT_INVALID_PARAMETER;
    }
    // A set that is already derived is not copied again, so successive changes gather in one copy.
    if (current_->GetReadOnly() && formatLocale_ != FMT_LOCALE_CUSTOM && !current_->GetDerived()) {
        fmtLocaleSettings copy = *current_;
        copy.SetDerived(true);
        copy.SetReadOnly(true);
        current_ = col_.insert(col_.end(), std::move(copy));
    }
    // The setters refuse read-only sets, so the flag is lifted around the call and restored
    // whether or not it succeeds. If the setter fails, a copy made above still stays current.
    bool saved = current_->GetReadOnly();
    current_->SetReadOnly(false);
    iFmtCode rc = fn(*current_);
    current_->SetReadOnly(saved);
    return rc;
}

iFmtCode fmtLocaleSettingsList::SetFloatPrecision(int32_t precision) {
    return SetThroughCurrent([&](fmtLocaleSettings& s) { return s.SetFloatPrecision(precision); });
}

int32_t fmtLocaleSettingsList::GetFloatPrecision() const {
    return current_ != col_.end() ? current_->GetFloatPrecision() : 6;
}

iFmtCode fmtLocaleSettingsList::SetDoubleFloatPrecision(int32_t precision) {
    return SetThroughCurrent(
        [&](fmtLocaleSettings& s) { return s.SetDoubleFloatPrecision(precision); });
}

int32_t fmtLocaleSettingsList::GetDoubleFloatPrecision() const {
    return current_ != col_.end() ? current_->GetDoubleFloatPrecision() : 15;
}

iFmtCode fmtLocaleSettingsList::SetFallbackFormat(iFmtType type) {
    return SetThroughCurrent([&](fmtLocaleSettings& s) { return s.SetFallbackFormat(type); });
}

iFmtType fmtLocaleSettingsList::GetFallbackFormat() const {
    return current_ != col_.end() ? current_->GetFallbackFormat() : FMT_RAW;
}

iFmtCode fmtLocaleSettingsList::SetPreferenceString(const char* list) {
    // A null list counts as an empty one.
    std::string text = list != nullptr ? list : "";
    return SetThroughCurrent(
        [&](fmtLocaleSettings& s) { return s.SetCategoryPreferenceList(text); });
}

std::string fmtLocaleSettingsList::GetPreferenceString() const {
    return current_ != col_.end() ? current_->GetCategoryPreferenceList() : std::string();
}

// Turning this off again only unfreezes the choice of the current set; the sets stay read-only.
void fmtLocaleSettingsList::SetCacheUsed(bool used) {
    cacheUsed_ = used;
    if (used) {
        for (fmtLocaleSettings& s : col_) {
            s.SetReadOnly(true);
        }
    }
}

// Converts each occurrence of the regional decimal point, so the text should hold just a number:
// with ',' in force, "3,14" becomes "3.14".
void fmtLocaleSettingsList::RegionalToClocaleFloat(std::string& text) const {
    char regional = DecimalPoint();
    if (regional != '.') {
        std::replace(text.begin(), text.end(), regional, '.');
    }
}

// The reverse direction, in place. One byte replaces one byte, so the NUL-terminated buffer needs
// no extra room. A null text is ignored.
void fmtLocaleSettingsList::ClocaleToRegionalFloat(char* text) const {
    char regional = DecimalPoint();
    if (text == nullptr || regional == '.') {
        return;
    }
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            *p = regional;
        }
    }
}
