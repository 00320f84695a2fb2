// Regional conventions of formatted values: the locale information cache and named settings sets.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ferlix/export.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_enums.h"

/// Where a settings item or set comes from.
enum fmtLocales : int32_t {
    FMT_LOCALE_USER_DEFAULT = 0,    // "UserDefaultRegionalSettings"
    FMT_LOCALE_SYSTEM_DEFAULT = 1,  // "SystemDefaultRegionalSettings"
    FMT_LOCALE_VARSEL_COMPAT = 2,   // "VarselCompatibility"
    FMT_LOCALE_ISO8601 = 3,         // "ISO8601DateandTime"
    FMT_LOCALE_CUSTOM = 4,          // set explicitly
};

/// The settings items, numbered as the original platform's locale items.
inline constexpr int32_t LOCALE_SABBREVLANGNAME = 3;
inline constexpr int32_t LOCALE_SLIST = 12;
inline constexpr int32_t LOCALE_IMEASURE = 13;
inline constexpr int32_t LOCALE_SDECIMAL = 14;
inline constexpr int32_t LOCALE_SDATE = 29;
inline constexpr int32_t LOCALE_STIME = 30;
inline constexpr int32_t LOCALE_SSHORTDATE = 31;
inline constexpr int32_t LOCALE_SMONTHNAME1 = 56;        // .. 67
inline constexpr int32_t LOCALE_SABBREVMONTHNAME1 = 68;  // .. 79
inline constexpr int32_t LOCALE_STIMEFORMAT = 4099;

/// The live regional settings of the user (source 0) and of the system (source 1). The engine
/// reads them only through this interface, so tests put a fixed one in its place.
class FERLIX_API fmtRegionalSettings {
public:
    virtual ~fmtRegionalSettings();
    /// The text of one item, or false when the source cannot supply it.
    virtual bool GetItem(fmtLocales source, int32_t lctype, std::string* value) const = 0;
};

/// The regional settings of the C library's locale data: the user's from the environment
/// (LC_ALL, LC_TIME, LANG ...), the system's from /etc/default/locale, else "C".
FERLIX_API std::unique_ptr<fmtRegionalSettings> MakeSystemRegionalSettings();

/// The item texts of sources 0..3 and each source's defaults, read once.
class FERLIX_API fmtLocaleInfoCache {
public:
    struct Defaults {
        std::string categories;
        int32_t floatPrecision = 6;
        int32_t doubleFloatPrecision = 15;
        iFmtType fallbackFormat = FMT_RAW;
    };

    explicit fmtLocaleInfoCache(const fmtRegionalSettings& provider);

    /// The text of an item for source 0..3; empty for anything else.
    const std::string& Item(fmtLocales source, int32_t lctype) const;
    const Defaults& GetDefaults(fmtLocales source) const;

    /// The 32 items every set holds, and the text an item takes when no source supplies it.
    static const std::vector<int32_t>& Items();
    static const char* DefaultText(int32_t lctype);
    /// The 24-hour form of a time picture: the AM/PM marker and its separator removed, "h"
    /// made "H".
    static std::string To24Hour(const std::string& picture);

private:
    std::map<int32_t, std::string> tables_[4];
    Defaults defaults_[4];
};

/// One named set of regional settings; each item remembers its source.
class FERLIX_API fmtLocaleSettings {
public:
    /// A custom set holding the default texts.
    fmtLocaleSettings();
    /// A set built from a source of the cache (0..3); the cache is shared, never null.
    fmtLocaleSettings(std::shared_ptr<const fmtLocaleInfoCache> cache, fmtLocales source);

    const std::string& GetName() const { return name_; }
    iFmtCode SetName(const std::string& name);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool GetDerived() const { return derived_; }
    void SetDerived(bool derived) { derived_ = derived; }

    /// Copies an item's text with its terminator; returns its length + 1, or 0 when the item is
    /// not one of the 32 or the buffer is too small.
    int GetLocaleInfoA(int32_t lctype, char* buffer, int size) const;
    fmtLocales GetFormatLocale() const { return formatLocale_; }
    /// Rebuilds the whole set from a source (0..3; 4 only records it): 227 read-only, 19 range.
    iFmtCode SetFormatLocale(fmtLocales source);

    const std::string& GetItem(int32_t lctype) const;
    fmtLocales GetItemSrc(int32_t lctype) const;

    std::string GetMeasurementUnits() const { return GetItem(LOCALE_IMEASURE); }
    fmtLocales GetMeasurementUnitsSrc() const { return GetItemSrc(LOCALE_IMEASURE); }
    iFmtCode SetMeasurementUnits(const std::string& value);
    iFmtCode SetMeasurementUnitsSrc(fmtLocales source);

    std::string GetLanguageId() const { return GetItem(LOCALE_SABBREVLANGNAME); }
    fmtLocales GetLanguageIdSrc() const { return GetItemSrc(LOCALE_SABBREVLANGNAME); }
    iFmtCode SetLanguageId(const std::string& value);
    iFmtCode SetLanguageIdSrc(fmtLocales source);

    std::string GetShortDateFormat() const { return GetItem(LOCALE_SSHORTDATE); }
    fmtLocales GetShortDateFormatSrc() const { return GetItemSrc(LOCALE_SSHORTDATE); }
    iFmtCode SetShortDateFormat(const std::string& value);
    iFmtCode SetShortDateFormatSrc(fmtLocales source);

    std::string GetShortTimeFormat() const { return GetItem(LOCALE_STIMEFORMAT); }
    fmtLocales GetShortTimeFormatSrc() const { return GetItemSrc(LOCALE_STIMEFORMAT); }
    iFmtCode SetShortTimeFormat(const std::string& value);
    iFmtCode SetShortTimeFormatSrc(fmtLocales source);

    std::string GetDecimalPointCharacter() const { return GetItem(LOCALE_SDECIMAL); }
    /// The first character of the decimal point item, '.' when it is empty; kept up to date with
    /// the item, so formatting reads it without a look-up.
    char GetDecimalPoint() const { return decimalPoint_; }
    fmtLocales GetDecimalPointCharacterSrc() const { return GetItemSrc(LOCALE_SDECIMAL); }
    iFmtCode SetDecimalPointCharacter(const std::string& value);
    iFmtCode SetDecimalPointCharacterSrc(fmtLocales source);

    std::string GetListSeparatorCharacter() const { return GetItem(LOCALE_SLIST); }
    fmtLocales GetListSeparatorCharacterSrc() const { return GetItemSrc(LOCALE_SLIST); }
    iFmtCode SetListSeparatorCharacter(const std::string& value);
    iFmtCode SetListSeparatorCharacterSrc(fmtLocales source);

    std::string GetTimeFormatSeparator() const { return GetItem(LOCALE_STIME); }
    fmtLocales GetTimeFormatSeparatorSrc() const { return GetItemSrc(LOCALE_STIME); }
    iFmtCode SetTimeFormatSeparator(const std::string& value);
    iFmtCode SetTimeFormatSeparatorSrc(fmtLocales source);

    std::string GetDateFormatSeparator() const { return GetItem(LOCALE_SDATE); }
    fmtLocales GetDateFormatSeparatorSrc() const { return GetItemSrc(LOCALE_SDATE); }
    iFmtCode SetDateFormatSeparator(const std::string& value);
    iFmtCode SetDateFormatSeparatorSrc(fmtLocales source);

    /// Month names 1..12 (empty outside).
    std::string GetMonthName(int month) const;
    std::string GetAbbrevMonthName(int month) const;

    /// "cat,cat;#pid[s].name,..." (categories by descending weight, then preferred formats).
    std::string GetCategoryPreferenceList() const;
    /// 227 read-only; 40 when a category occurs twice (nothing changes).
    iFmtCode SetCategoryPreferenceList(const std::string& list);
    /// Weight of each category: the last 2, the one before 4, doubling, capped at INT32_MAX.
    const std::map<std::string, int32_t>& GetCategoryWeights() const { return weights_; }
    const std::set<std::string>& GetPreferredFormats() const { return preferred_; }

    int32_t GetFloatPrecision() const { return floatPrecision_; }
    iFmtCode SetFloatPrecision(int32_t precision);
    int32_t GetDoubleFloatPrecision() const { return doublePrecision_; }
    iFmtCode SetDoubleFloatPrecision(int32_t precision);
    iFmtType GetFallbackFormat() const { return fallback_; }
    /// Only RAW, RAW_HEX and RAW_HEX_PACKED are taken.
    iFmtCode SetFallbackFormat(iFmtType type);
    static bool IsFallbackFormat(int32_t type);

    void DebugStrings() const {}
    void DebugCache() const {}

private:
    struct Item {
        std::string value;
        fmtLocales source;
    };

    iFmtCode SetItemValue(int32_t lctype, const std::string& value);
    iFmtCode SetItemSource(int32_t lctype, fmtLocales source);
    iFmtCode CheckPicture(const std::string& value, const char* letters, int32_t sepItem) const;
    iFmtCode SetSeparator(int32_t sepItem, int32_t pictureItem, const std::string& value);
    iFmtCode SetSeparatorSrc(int32_t sepItem, int32_t pictureItem, fmtLocales source);
    void ApplySource(fmtLocales source);
    /// Refreshes what is kept of an item that has changed.
    void ItemChanged(int32_t lctype);

    std::shared_ptr<const fmtLocaleInfoCache> cache_;
    std::map<int32_t, Item> items_;
    std::set<std::string> preferred_;
    std::map<std::string, int32_t> weights_;
    std::vector<std::string> categories_;  // in the order given, the heaviest first
    int32_t doublePrecision_ = 15;
    int32_t floatPrecision_ = 6;
    iFmtType fallback_ = FMT_RAW;
    fmtLocales formatLocale_ = FMT_LOCALE_USER_DEFAULT;
    bool readOnly_ = false;
    std::string name_;
    bool derived_ = false;
    char decimalPoint_ = '.';
};

using fmtLocaleSettingsCol = std::list<fmtLocaleSettings>;
using fmtLocaleSettingsIt = fmtLocaleSettingsCol::iterator;

/// The format manager's list of settings sets with one current: the four built-in sets, the
/// sets callers add, and the derived working copies of the built-in sets. Not locked itself:
/// the manager's lock guards it.
class FERLIX_API fmtLocaleSettingsList {
public:
    static constexpr std::size_t kMaxNameLength = 85;

    fmtLocaleSettingsList();
    ~fmtLocaleSettingsList();

    /// Reads the cache from provider and builds the four read-only built-in sets; the first is
    /// current, the format locale 0, the cache-used flag cleared.
    void Init(const fmtRegionalSettings& provider);
    /// Drops every set and the cache.
    void Shutdown();

    fmtLocaleSettingsCol& GetLocaleSettingsCol() { return col_; }
    fmtLocaleSettingsIt GetCurrentLocaleSettings() { return current_; }
    /// 227 once the cache-used flag is set.
    iFmtCode SetCurrentLocaleSettings(fmtLocaleSettingsIt it);
    iFmtCode AddLocaleSettings(const std::string& name, fmtLocaleSettingsIt& it);
    iFmtCode RemoveLocaleSettings(const std::string& name);
    iFmtCode RemoveLocaleSettings(int index);
    iFmtCode GetLocaleSettings(const std::string& name, fmtLocaleSettingsIt& it);
    iFmtCode GetLocaleSettings(int index, fmtLocaleSettingsIt& it);
    fmtLocales GetFormatLocale() const { return formatLocale_; }
    iFmtCode SetFormatLocale(fmtLocales source);
    int GetLocaleInfoA(int32_t lctype, char* buffer, int size) const;

    iFmtCode SetFloatPrecision(int32_t precision);
    int32_t GetFloatPrecision() const;
    iFmtCode SetDoubleFloatPrecision(int32_t precision);
    int32_t GetDoubleFloatPrecision() const;
    iFmtCode SetFallbackFormat(iFmtType type);
    iFmtType GetFallbackFormat() const;
    iFmtCode SetPreferenceString(const char* list);
    std::string GetPreferenceString() const;

    /// The manager's own fallback (from its registry defaults), given to sets that
    /// AddLocaleSettings makes when a set can take it.
    void SetManagerFallbackFormat(iFmtType type) { managerFallback_ = type; }
    iFmtType GetManagerFallbackFormat() const { return managerFallback_; }

    bool GetCacheUsed() const { return cacheUsed_; }
    /// Setting it makes every set read-only and freezes the choice of the current set.
    void SetCacheUsed(bool used);

    /// The current set's decimal point becomes the C locale's "." (numbers are always read and
    /// written in the C locale), and back.
    void RegionalToClocaleFloat(std::string& text) const;
    void ClocaleToRegionalFloat(char* text) const;
    /// The current set's decimal point; '.' without a current set.
    char DecimalPoint() const { return current_ != col_.end() ? current_->GetDecimalPoint() : '.'; }

private:
    template <typename Fn>
    iFmtCode SetThroughCurrent(Fn fn);
    iFmtCode Remove(fmtLocaleSettingsIt it);

    std::shared_ptr<const fmtLocaleInfoCache> cache_;
    fmtLocaleSettingsCol col_;
    fmtLocaleSettingsIt current_;
    fmtLocales formatLocale_ = FMT_LOCALE_USER_DEFAULT;
    bool cacheUsed_ = false;
    iFmtType managerFallback_ = FMT_NONE;
};
