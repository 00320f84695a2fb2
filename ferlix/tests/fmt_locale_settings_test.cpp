// Tests of the locale settings: the cache, one set's setters and the manager's list of sets.
#include <gtest/gtest.h>

#include <map>

#include "ferlix/fmt_locale_settings.h"
#include "regional_settings_posix.h"

namespace {

// A fixed provider: German user settings with a 12-hour clock, a system that supplies nothing.
class FixedRegionalSettings : public fmtRegionalSettings {
public:
    // The items that the user source supplies. An item missing here, such as the name of December,
    // makes GetItem return false, and the cache then uses its default. The escapes are single
    // bytes, so the month names are not UTF-8.
    std::map<int32_t, std::string> user = {
        {LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {LOCALE_STIMEFORMAT, "hh:mm:ss tt"},
        {LOCALE_SDECIMAL, ","},
        {LOCALE_SLIST, ";"},
        {LOCALE_STIME, ":"},
        {LOCALE_SABBREVLANGNAME, "DEU"},
        {LOCALE_IMEASURE, "0"},
        {LOCALE_SDATE, "."},
        {LOCALE_SMONTHNAME1 + 2, "M\xe4rz"},
        {LOCALE_SABBREVMONTHNAME1 + 2, "M\xe4r"},
        {LOCALE_SMONTHNAME1 + 4, std::string(32, 'x')},  // too long: the default
    };
    // Answers for the user source alone. On false the output string is left as it was.
    bool GetItem(fmtLocales source, int32_t lctype, std::string* value) const override {
        if (source != FMT_LOCALE_USER_DEFAULT) {
            return false;
        }
        auto it = user.find(lctype);
        if (it == user.end()) {
            return false;
        }
        *value = it->second;
        return true;
    }
};

// The provider is declared before the cache and the list that are built from it, so it is
// constructed first and destroyed last.
class LocaleTest : public testing::Test {
protected:
    // The cache and the list read the same provider, so a set made directly from the cache and a
    // built-in set of the list start from the same values.
    void SetUp() override {
        cache = std::make_shared<const fmtLocaleInfoCache>(provider);
        list.Init(provider);
    }
    fmtLocaleSettings Writable(fmtLocales source) {
        fmtLocaleSettings s(cache, source);
        return s;
    }
    FixedRegionalSettings provider;
    std::shared_ptr<const fmtLocaleInfoCache> cache;
    fmtLocaleSettingsList list;
};

// User items come from the provider, except that the clock picture is made 24-hour, the
// 32-character name for May is refused and December is missing. System items are all defaults
// because the provider supplies nothing for that source. The other two sources have fixed values
// of their own, such as "0" for the measurement units where the system default is "1".
TEST_F(LocaleTest, CacheSources) {
    struct Case {
        fmtLocales source;
        int32_t item;
        const char* value;
    };
    const Case cases[] = {
        {FMT_LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {FMT_LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, "HH:mm:ss"},  // made 24-hour
        {FMT_LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ","},
        {FMT_LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 2, "M\xe4rz"},
        {FMT_LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 4, "May"},
        {FMT_LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 11, "December"},
        {FMT_LOCALE_SYSTEM_DEFAULT, LOCALE_SSHORTDATE, "M/d/yyyy"},
        {FMT_LOCALE_SYSTEM_DEFAULT, LOCALE_IMEASURE, "1"},
        {FMT_LOCALE_SYSTEM_DEFAULT, LOCALE_STIMEFORMAT, "H:mm:ss"},
        {FMT_LOCALE_VARSEL_COMPAT, LOCALE_IMEASURE, "0"},
        {FMT_LOCALE_VARSEL_COMPAT, LOCALE_STIMEFORMAT, "H:mm:ss"},
        {FMT_LOCALE_VARSEL_COMPAT, LOCALE_SDECIMAL, "."},
        {FMT_LOCALE_VARSEL_COMPAT, LOCALE_SABBREVMONTHNAME1, "Jan"},
        {FMT_LOCALE_ISO8601, LOCALE_SSHORTDATE, "yyyy-MM-dd"},
        {FMT_LOCALE_ISO8601, LOCALE_SDATE, "-"},
        {FMT_LOCALE_ISO8601, LOCALE_STIMEFORMAT, "HH:mm:ss"},
        {FMT_LOCALE_ISO8601, LOCALE_IMEASURE, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.item);
        EXPECT_EQ(cache->Item(c.source, c.item), c.value);
    }
    // The number matches twelve full and twelve short month names plus the eight other items that
    // the provider above lists.
    EXPECT_EQ(fmtLocaleInfoCache::Items().size(), 32u);
}

// Hours become H and the marker goes, together with the character before it: the space in "h:mm:ss
// tt", but an s in "h:mm:sst", which becomes "H:mm:s". A marker at the start takes the space after
// it along, and a picture of nothing but the marker becomes empty.
TEST(LocaleCache, To24Hour) {
    const std::pair<const char*, const char*> cases[] = {
        {"h:mm:ss tt", "H:mm:ss"}, {"hh:mm:ss tt", "HH:mm:ss"}, {"H:mm:ss", "H:mm:ss"},
        {"h:mm:sst", "H:mm:s"},    {"tt h:mm:ss", "H:mm:ss"},   {"tt", ""},
        {"h.mm tt", "H.mm"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(fmtLocaleInfoCache::To24Hour(in), out) << in;
    }
}

// A set built from the ISO source remembers that source as its format locale but records its date
// picture as custom, whereas the user source is recorded as such. Months count from 1, and numbers
// outside 1 to 12 give an empty name.
TEST_F(LocaleTest, SetFromSourceRecordsSources) {
    fmtLocaleSettings user(cache, FMT_LOCALE_USER_DEFAULT);
    EXPECT_EQ(user.GetShortDateFormatSrc(), FMT_LOCALE_USER_DEFAULT);
    EXPECT_EQ(user.GetDecimalPointCharacter(), ",");
    fmtLocaleSettings iso(cache, FMT_LOCALE_ISO8601);
    EXPECT_EQ(iso.GetShortDateFormatSrc(), FMT_LOCALE_CUSTOM);
    EXPECT_EQ(iso.GetFormatLocale(), FMT_LOCALE_ISO8601);
    EXPECT_EQ(iso.GetFloatPrecision(), 6);
    EXPECT_EQ(iso.GetDoubleFloatPrecision(), 15);
    EXPECT_EQ(iso.GetFallbackFormat(), FMT_RAW);
    EXPECT_EQ(iso.GetMonthName(3), "March");
    EXPECT_EQ(user.GetAbbrevMonthName(3), "M\xe4r");
    EXPECT_EQ(user.GetMonthName(0), "");
    EXPECT_EQ(user.GetMonthName(13), "");
}

// The size and the result both count the terminator: "M/d/yyyy" has eight characters, so it needs
// 9 and returns 9. A buffer that is too small and an unknown item both return 0.
TEST_F(LocaleTest, GetLocaleInfoBuffer) {
    fmtLocaleSettings s(cache, FMT_LOCALE_VARSEL_COMPAT);
    char buf[9];
    EXPECT_EQ(s.GetLocaleInfoA(LOCALE_SSHORTDATE, buf, 9), 9);
    EXPECT_STREQ(buf, "M/d/yyyy");
    EXPECT_EQ(s.GetLocaleInfoA(LOCALE_SSHORTDATE, buf, 8), 0);
    EXPECT_EQ(s.GetLocaleInfoA(9999, buf, 9), 0);
    EXPECT_EQ(s.GetLocaleInfoA(LOCALE_SDECIMAL, buf, 2), 2);
}

// Runs one check over several setter and getter pairs through member pointers. A refused value
// must leave the old one in place, so the last column then shows the provider's value.
TEST_F(LocaleTest, ItemSetters) {
    struct Case {
        const char* name;
        iFmtCode (fmtLocaleSettings::*set)(const std::string&);
        std::string (fmtLocaleSettings::*get)() const;
        const char* value;
        iFmtCode code;
        const char* after;
    };
    using S = fmtLocaleSettings;
    // A date picture must use the set's own separator, here a dot, which is why "dd/MM/yyyy" is
    // refused. Time pictures may not hold an am/pm marker, the decimal point is exactly one
    // character, and measurement units are "0" or "1" as whole strings, so "00" fails.
    const Case cases[] = {
        {"measure 2", &S::SetMeasurementUnits, &S::GetMeasurementUnits, "2", FMT_INVALID_PARAMETER,
         "0"},
        {"measure 1", &S::SetMeasurementUnits, &S::GetMeasurementUnits, "1", FMT_OK, "1"},
        {"measure 00", &S::SetMeasurementUnits, &S::GetMeasurementUnits, "00",
         FMT_INVALID_PARAMETER, "0"},
        {"date ok", &S::SetShortDateFormat, &S::GetShortDateFormat, "d.M.yy", FMT_OK, "d.M.yy"},
        {"date other sep", &S::SetShortDateFormat, &S::GetShortDateFormat, "dd/MM/yyyy",
         FMT_ILLEGAL_STRING, "dd.MM.yyyy"},
        {"date letter", &S::SetShortDateFormat, &S::GetShortDateFormat, "dd.MMM.yyyy", FMT_OK,
         "dd.MMM.yyyy"},
        {"date bad letter", &S::SetShortDateFormat, &S::GetShortDateFormat, "dd.MM.yyyy g",
         FMT_ILLEGAL_STRING, "dd.MM.yyyy"},
        {"time", &S::SetShortTimeFormat, &S::GetShortTimeFormat, "HH:mm", FMT_OK, "HH:mm"},
        {"time marker", &S::SetShortTimeFormat, &S::GetShortTimeFormat, "hh:mm tt",
         FMT_ILLEGAL_STRING, "HH:mm:ss"},
        {"decimal", &S::SetDecimalPointCharacter, &S::GetDecimalPointCharacter, ".", FMT_OK, "."},
        {"decimal two", &S::SetDecimalPointCharacter, &S::GetDecimalPointCharacter, ".,",
         FMT_ILLEGAL_STRING, ","},
        {"decimal empty", &S::SetDecimalPointCharacter, &S::GetDecimalPointCharacter, "",
         FMT_ILLEGAL_STRING, ","},
        {"list", &S::SetListSeparatorCharacter, &S::GetListSeparatorCharacter, "|", FMT_OK, "|"},
        {"language", &S::SetLanguageId, &S::GetLanguageId, "FRA", FMT_OK, "FRA"},
        {"language empty", &S::SetLanguageId, &S::GetLanguageId, "", FMT_ILLEGAL_STRING, "DEU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new set, so a value accepted in one case cannot affect the next.
        fmtLocaleSettings s(cache, FMT_LOCALE_USER_DEFAULT);
        EXPECT_EQ((s.*c.set)(c.value), c.code);
        EXPECT_EQ((s.*c.get)(), c.after);
        // The same value is set again on a read-only set. Where the first call succeeded, the
        // value is already stored, so this also shows that an unchanged value is no way past the
        // read-only state. The exact code is left open because an illegal value may be refused for
        // its own reason.
        s.SetReadOnly(true);
        EXPECT_NE((s.*c.set)(c.value), FMT_OK);
    }
}

// The recorded source follows the value: setting the same value keeps the source, and a different
// value makes it custom.
TEST_F(LocaleTest, ChangedValueRecordsCustomSource) {
    fmtLocaleSettings s(cache, FMT_LOCALE_USER_DEFAULT);
    EXPECT_EQ(s.SetMeasurementUnits("0"), FMT_OK);  // same value: nothing changes
    EXPECT_EQ(s.GetMeasurementUnitsSrc(), FMT_LOCALE_USER_DEFAULT);
    EXPECT_EQ(s.SetMeasurementUnits("1"), FMT_OK);
    EXPECT_EQ(s.GetMeasurementUnitsSrc(), FMT_LOCALE_CUSTOM);
    // Setting a source also loads its value from the cache: the system gives "1" and the user "0".
    // The ISO source gives "0" as well but is recorded as custom.
    EXPECT_EQ(s.SetMeasurementUnitsSrc(FMT_LOCALE_SYSTEM_DEFAULT), FMT_OK);
    EXPECT_EQ(s.GetMeasurementUnits(), "1");
    EXPECT_EQ(s.SetMeasurementUnitsSrc(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(s.GetMeasurementUnits(), "0");
    EXPECT_EQ(s.SetMeasurementUnitsSrc(FMT_LOCALE_ISO8601), FMT_OK);
    EXPECT_EQ(s.GetMeasurementUnitsSrc(), FMT_LOCALE_CUSTOM);
    EXPECT_EQ(s.GetMeasurementUnits(), "0");
    // The code for an unknown source depends on the setter: the measurement units report an
    // invalid parameter, the two pictures an unknown error.
    EXPECT_EQ(s.SetMeasurementUnitsSrc(static_cast<fmtLocales>(5)), FMT_INVALID_PARAMETER);
    EXPECT_EQ(s.SetShortDateFormatSrc(static_cast<fmtLocales>(-1)), FMT_UNKNOWN_ERROR);
    EXPECT_EQ(s.SetShortTimeFormatSrc(static_cast<fmtLocales>(7)), FMT_UNKNOWN_ERROR);
}

// The separator is part of the picture, so loading a picture from a source has to load the
// separator and its source as well. Otherwise the set would hold "dd.MM.yyyy" next to the ISO
// dash.
TEST_F(LocaleTest, PictureSourceSettersMoveTheSeparatorToo) {
    fmtLocaleSettings s(cache, FMT_LOCALE_ISO8601);
    EXPECT_EQ(s.SetShortDateFormatSrc(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(s.GetShortDateFormat(), "dd.MM.yyyy");
    EXPECT_EQ(s.GetDateFormatSeparator(), ".");
    EXPECT_EQ(s.GetDateFormatSeparatorSrc(), FMT_LOCALE_USER_DEFAULT);
}

// Changing a separator rewrites the picture that contains it, so "HH:mm:ss" becomes "HH.mm.ss" and
// the picture's source turns custom. A separator of two characters is refused before anything
// changes.
TEST_F(LocaleTest, Separators) {
    fmtLocaleSettings s(cache, FMT_LOCALE_ISO8601);
    EXPECT_EQ(s.SetTimeFormatSeparator("."), FMT_OK);
    EXPECT_EQ(s.GetShortTimeFormat(), "HH.mm.ss");
    EXPECT_EQ(s.GetShortTimeFormatSrc(), FMT_LOCALE_CUSTOM);
    EXPECT_EQ(s.GetTimeFormatSeparator(), ".");
    EXPECT_EQ(s.SetTimeFormatSeparator(".."), FMT_ILLEGAL_STRING);
    EXPECT_EQ(s.SetDateFormatSeparator("/"), FMT_OK);
    EXPECT_EQ(s.GetShortDateFormat(), "yyyy/MM/dd");
    // Back to the user's separator: the picture follows, its own source stays.
    EXPECT_EQ(s.SetDateFormatSeparatorSrc(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(s.GetDateFormatSeparator(), ".");
    EXPECT_EQ(s.GetShortDateFormat(), "yyyy.MM.dd");
    EXPECT_EQ(s.GetShortDateFormatSrc(), FMT_LOCALE_CUSTOM);
    EXPECT_EQ(s.SetDateFormatSeparatorSrc(FMT_LOCALE_USER_DEFAULT), FMT_OK);  // unchanged
    // A refused change on a read-only set leaves the picture whole.
    s.SetReadOnly(true);
    // The separator and the picture are two values changed by one call, so the read-only check has
    // to come before either is touched.
    EXPECT_EQ(s.SetTimeFormatSeparator("-"), FMT_SETTINGS_READ_ONLY);
    EXPECT_EQ(s.GetShortTimeFormat(), "HH.mm.ss");
    EXPECT_EQ(s.GetShortTimeFormatSrc(), FMT_LOCALE_CUSTOM);
    EXPECT_EQ(s.SetTimeFormatSeparatorSrc(FMT_LOCALE_USER_DEFAULT), FMT_SETTINGS_READ_ONLY);
    EXPECT_EQ(s.GetShortTimeFormat(), "HH.mm.ss");
}

// Values from 0 to 17 are stored as given. The value -1 is accepted as a request for the default,
// 6 for float and 15 for double, and is not stored itself. Both 18 and -2 are refused and change
// nothing.
TEST_F(LocaleTest, Precisions) {
    struct Case {
        int32_t value;
        iFmtCode code;
        int32_t floatAfter, doubleAfter;
    };
    const Case cases[] = {{-1, FMT_OK, 6, 15},
                          {0, FMT_OK, 0, 0},
                          {17, FMT_OK, 17, 17},
                          {18, FMT_INVALID_PARAMETER, 6, 15},
                          {-2, FMT_INVALID_PARAMETER, 6, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        fmtLocaleSettings s(cache, FMT_LOCALE_USER_DEFAULT);
        EXPECT_EQ(s.SetFloatPrecision(c.value), c.code);
        EXPECT_EQ(s.SetDoubleFloatPrecision(c.value), c.code);
        EXPECT_EQ(s.GetFloatPrecision(), c.floatAfter);
        EXPECT_EQ(s.GetDoubleFloatPrecision(), c.doubleAfter);
    }
}

// Tries the type numbers from -1 to 15, of which only 6, 7 and 11 are accepted. The last accepted
// one, 11, must still be there after 12 to 15 have been refused.
TEST_F(LocaleTest, FallbackFormats) {
    fmtLocaleSettings s(cache, FMT_LOCALE_USER_DEFAULT);
    for (int32_t t = -1; t < 16; ++t) {
        bool ok = t == 6 || t == 7 || t == 11;
        EXPECT_EQ(s.SetFallbackFormat(static_cast<iFmtType>(t)),
                  ok ? FMT_OK : FMT_INVALID_PARAMETER)
            << t;
    }
    EXPECT_EQ(s.GetFallbackFormat(), FMT_RAW_HEX_PACKED);
}

// Names before the semicolon are ranked, and the entries with # after it are not. The last name
// weighs 2 and each one before it twice as much, so "SI,US" gives SI 4 and "SI,bar,kPa" gives SI
// 8.
TEST_F(LocaleTest, CategoryPreferenceList) {
    fmtLocaleSettings s(cache, FMT_LOCALE_USER_DEFAULT);
    EXPECT_EQ(s.SetCategoryPreferenceList("SI,US;#9000000000000000[0].x"), FMT_OK);
    EXPECT_EQ(s.GetCategoryPreferenceList(), "SI,US;#9000000000000000[0].x");
    EXPECT_EQ(s.GetCategoryWeights().at("US"), 2);
    EXPECT_EQ(s.GetCategoryWeights().at("SI"), 4);
    // Empty names are skipped, so the list reads back without the doubled and trailing commas.
    EXPECT_EQ(s.SetCategoryPreferenceList("SI,,bar,kPa,"), FMT_OK);
    EXPECT_EQ(s.GetCategoryPreferenceList(), "SI,bar,kPa");
    EXPECT_EQ(s.GetCategoryWeights().at("SI"), 8);
    // A repeated name refuses the whole list, and the previous one stays in force.
    EXPECT_EQ(s.SetCategoryPreferenceList("SI,SI"), FMT_ALREADY_EXISTS);
    EXPECT_EQ(s.GetCategoryPreferenceList(), "SI,bar,kPa");
    // The # entries come back sorted and not in the order given, while ranked names keep their
    // order because it carries their weight.
    EXPECT_EQ(s.SetCategoryPreferenceList(";#b,#a"), FMT_OK);
    EXPECT_EQ(s.GetCategoryPreferenceList(), ";#a,#b");
    EXPECT_EQ(s.SetCategoryPreferenceList(""), FMT_OK);
    EXPECT_EQ(s.GetCategoryPreferenceList(), "");
}

// With 40 names, doubling from 2 at the end would bring the first to 2 to the power of 40, far
// beyond 32 bits, so the weight stops at the largest int32 value. The list still reads back in
// full and in order.
TEST_F(LocaleTest, ManyCategoriesKeepTheirWeightsInRange) {
    fmtLocaleSettings s(cache, FMT_LOCALE_USER_DEFAULT);
    std::string list;
    for (int i = 0; i < 40; ++i) {
        if (i > 0) {
            list += ',';
        }
        list += 'c';
        list += std::to_string(i);
    }
    ASSERT_EQ(s.SetCategoryPreferenceList(list), FMT_OK);
    EXPECT_EQ(s.GetCategoryWeights().at("c39"), 2);
    EXPECT_EQ(s.GetCategoryWeights().at("c0"), INT32_MAX);
    EXPECT_EQ(s.GetCategoryPreferenceList(), list);
}

// The position of a built-in set equals the number of its locale source, which the loop relies on
// when it compares the format locale with the index. The user set is current at first.
TEST_F(LocaleTest, BuiltInSets) {
    auto& col = list.GetLocaleSettingsCol();
    ASSERT_EQ(col.size(), 4u);
    const char* names[] = {"UserDefaultRegionalSettings", "SystemDefaultRegionalSettings",
                           "VarselCompatibility", "ISO8601DateandTime"};
    int i = 0;
    for (const fmtLocaleSettings& s : col) {
        EXPECT_EQ(s.GetName(), names[i]);
        EXPECT_TRUE(s.GetReadOnly());
        EXPECT_EQ(s.GetFormatLocale(), i);
        ++i;
    }
    EXPECT_EQ(list.GetCurrentLocaleSettings(), col.begin());
    EXPECT_EQ(list.GetFormatLocale(), FMT_LOCALE_USER_DEFAULT);
    EXPECT_FALSE(list.GetCacheUsed());
    char buf[32];
    EXPECT_EQ(list.GetLocaleInfoA(LOCALE_SDECIMAL, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, ",");
}

// A built-in set refuses direct changes, but the list's own setters still work: the first one
// copies the current built-in set, changes the copy and makes it current, which leaves the
// original at precision 6.
TEST_F(LocaleTest, ReadOnlyBuiltInGetsADerivedCopy) {
    fmtLocaleSettingsIt iso;
    ASSERT_EQ(list.GetLocaleSettings("ISO8601DateandTime", iso), FMT_OK);
    EXPECT_EQ(iso->SetFloatPrecision(3), FMT_SETTINGS_READ_ONLY);
    EXPECT_EQ(iso->SetName("x"), FMT_SETTINGS_READ_ONLY);
    ASSERT_EQ(list.SetFormatLocale(FMT_LOCALE_ISO8601), FMT_OK);
    EXPECT_EQ(list.GetCurrentLocaleSettings(), iso);
    EXPECT_EQ(list.SetFloatPrecision(3), FMT_OK);
    EXPECT_EQ(list.GetLocaleSettingsCol().size(), 5u);
    fmtLocaleSettingsIt cur = list.GetCurrentLocaleSettings();
    EXPECT_NE(cur, iso);
    EXPECT_TRUE(cur->GetDerived());
    // The derived copy is read-only to callers too. Only the list's setters change it.
    EXPECT_TRUE(cur->GetReadOnly());
    EXPECT_EQ(cur->GetFloatPrecision(), 3);
    EXPECT_EQ(iso->GetFloatPrecision(), 6);
    // A second change goes to the same copy.
    EXPECT_EQ(list.SetPreferenceString("SI"), FMT_OK);
    EXPECT_EQ(list.GetLocaleSettingsCol().size(), 5u);
    EXPECT_EQ(list.GetPreferenceString(), "SI");
    // A refused value leaves the copy as it was.
    EXPECT_EQ(list.SetFloatPrecision(99), FMT_INVALID_PARAMETER);
    EXPECT_EQ(list.GetFloatPrecision(), 3);
    // Choosing a built-in set again drops the derived copy, which brings the count back to four.
    // The iterator to the copy must not be used after this.
    ASSERT_EQ(list.SetFormatLocale(FMT_LOCALE_USER_DEFAULT), FMT_OK);
    EXPECT_EQ(list.GetLocaleSettingsCol().size(), 4u);
    EXPECT_EQ(list.GetCurrentLocaleSettings(), list.GetLocaleSettingsCol().begin());
    // Custom describes the origin of a value and is not a set that can be chosen.
    EXPECT_EQ(list.SetFormatLocale(FMT_LOCALE_CUSTOM), FMT_INVALID_PARAMETER);
}

// Positions matter in this test: the built-in sets take 0 to 3, "mine" gets 4, the 85-letter name
// 5 and "other" 6. Iterators kept from earlier calls stay usable while other sets are added or
// removed.
TEST_F(LocaleTest, AddRemoveAndFind) {
    fmtLocaleSettingsIt it;
    // A new set copies the current one and then takes this fallback format in place of the copied
    // one.
    list.SetManagerFallbackFormat(FMT_RAW_HEX);
    ASSERT_EQ(list.AddLocaleSettings("mine", it), FMT_OK);
    EXPECT_FALSE(it->GetReadOnly());
    EXPECT_EQ(it->GetName(), "mine");
    EXPECT_EQ(it->GetFallbackFormat(), FMT_RAW_HEX);
    EXPECT_EQ(it->GetDecimalPointCharacter(), ",");  // a copy of the current set
    fmtLocaleSettingsIt again;
    // On a duplicate name the iterator is still set, to the existing entry, so a caller can go on
    // with that one.
    EXPECT_EQ(list.AddLocaleSettings("mine", again), FMT_ALREADY_EXISTS);
    EXPECT_EQ(again, it);
    // A name may have at most 85 characters.
    EXPECT_EQ(list.AddLocaleSettings(std::string(86, 'n'), again), FMT_ILLEGAL_STRING);
    EXPECT_EQ(list.AddLocaleSettings(std::string(85, 'n'), again), FMT_OK);

    list.SetManagerFallbackFormat(
        FMT_BINARY);  // not a fallback a set takes: the copy keeps its own
    fmtLocaleSettingsIt other;
    ASSERT_EQ(list.AddLocaleSettings("other", other), FMT_OK);
    EXPECT_EQ(other->GetFallbackFormat(), FMT_RAW);

    // Names are compared with case. Position 7 is one past the last set and is refused just like
    // -1.
    EXPECT_EQ(list.GetLocaleSettings("MINE", it), FMT_FORMAT_NOT_FOUND);
    EXPECT_EQ(list.GetLocaleSettings(7, it), FMT_INVALID_PARAMETER);
    EXPECT_EQ(list.GetLocaleSettings(-1, it), FMT_INVALID_PARAMETER);
    ASSERT_EQ(list.GetLocaleSettings(6, it), FMT_OK);
    EXPECT_EQ(it, other);

    // Removing the current set makes the next current, or the one before when it was last.
    ASSERT_EQ(list.GetLocaleSettings("mine", it), FMT_OK);
    ASSERT_EQ(list.SetCurrentLocaleSettings(it), FMT_OK);
    ASSERT_EQ(list.RemoveLocaleSettings("mine"), FMT_OK);
    EXPECT_EQ(list.GetCurrentLocaleSettings()->GetName(), std::string(85, 'n'));
    ASSERT_EQ(list.SetCurrentLocaleSettings(other), FMT_OK);
    // Removing "mine" moved the later sets down by one, so "other" is now at 5 and is the last.
    // The set before it therefore becomes current.
    ASSERT_EQ(list.RemoveLocaleSettings(5), FMT_OK);
    EXPECT_EQ(list.GetCurrentLocaleSettings()->GetName(), std::string(85, 'n'));
    EXPECT_EQ(list.RemoveLocaleSettings("nothing"), FMT_FORMAT_NOT_FOUND);
    // Built-in sets cannot be removed, whether given by position or by name.
    EXPECT_EQ(list.RemoveLocaleSettings(0), FMT_SETTINGS_READ_ONLY);
    EXPECT_EQ(list.RemoveLocaleSettings("VarselCompatibility"), FMT_SETTINGS_READ_ONLY);
    EXPECT_EQ(list.RemoveLocaleSettings(9), FMT_INVALID_PARAMETER);
}

// Once the cache is marked as used, even a set that a caller added turns read-only and the current
// set can no longer be switched.
TEST_F(LocaleTest, CacheUsedFreezesTheChoice) {
    fmtLocaleSettingsIt mine;
    ASSERT_EQ(list.AddLocaleSettings("mine", mine), FMT_OK);
    list.SetCacheUsed(true);
    EXPECT_TRUE(mine->GetReadOnly());
    EXPECT_EQ(list.SetCurrentLocaleSettings(mine), FMT_SETTINGS_READ_ONLY);
    // The manager's own setters still work, through a derived copy.
    EXPECT_EQ(list.SetFallbackFormat(FMT_RAW_HEX), FMT_OK);
    EXPECT_EQ(list.GetFallbackFormat(), FMT_RAW_HEX);
    EXPECT_TRUE(list.GetCurrentLocaleSettings()->GetDerived());
}

// The current set decides which character is swapped with the dot. The second conversion works in
// place on a writable array, which is possible because one character replaces another. With a dot
// as the decimal point nothing changes, so the comma in "1,000.5" stays and grouping is not
// removed.
TEST_F(LocaleTest, DecimalPointConversions) {
    std::string text = "-12,5";
    list.RegionalToClocaleFloat(text);
    EXPECT_EQ(text, "-12.5");
    char out[] = "3.25e+10";
    list.ClocaleToRegionalFloat(out);
    EXPECT_STREQ(out, "3,25e+10");
    ASSERT_EQ(list.SetFormatLocale(FMT_LOCALE_VARSEL_COMPAT), FMT_OK);
    text = "1,000.5";
    list.RegionalToClocaleFloat(text);
    EXPECT_EQ(text, "1,000.5");
}

// Turns strftime formats into pictures. Shorthands are expanded, so %F becomes year, month and
// day, and no value is returned for a format that cannot be converted, which callers must tell
// apart from an empty picture.
TEST(PosixRegionalSettings, Conversions) {
    using ferlix::DateFormatToPicture;
    using ferlix::TimeFormatToPicture;
    EXPECT_EQ(DateFormatToPicture("%d.%m.%Y"), "dd.MM.yyyy");
    EXPECT_EQ(DateFormatToPicture("%m/%d/%y"), "MM/dd/yy");
    EXPECT_EQ(DateFormatToPicture("%F"), "yyyy-MM-dd");
    EXPECT_EQ(DateFormatToPicture("%e %b %Y"), std::nullopt);
    EXPECT_EQ(TimeFormatToPicture("%r"), "hh:mm:ss tt");
    EXPECT_EQ(TimeFormatToPicture("%T"), "HH:mm:ss");
    // A time zone is dropped along with the spaces next to it, at the start or the end. Alone it
    // leaves an empty picture, which still counts as converted, while a lone percent sign at the
    // end fails.
    EXPECT_EQ(TimeFormatToPicture("%H:%M:%S %Z"), "HH:mm:ss");
    EXPECT_EQ(TimeFormatToPicture("%I:%M:%S %p"), "hh:mm:ss tt");
    EXPECT_EQ(TimeFormatToPicture("%Z %I:%M:%S %p"), "hh:mm:ss tt");
    EXPECT_EQ(TimeFormatToPicture("%z  %H:%M"), "HH:mm");
    EXPECT_EQ(TimeFormatToPicture("%Z"), "");
    EXPECT_EQ(TimeFormatToPicture("%H:%M%"), std::nullopt);
    // The second argument lists the picture letters, and what stands between them is the
    // separator.
    EXPECT_EQ(ferlix::PictureSeparator("dd.MM.yyyy", "Mdy"), ".");
    // Language and territory together choose the abbreviation, so de_CH differs from de_DE. The
    // encoding and the modifier are ignored, a known language works without a territory, and "C"
    // or a spelled-out language name gives no value.
    EXPECT_EQ(ferlix::LanguageAbbreviation("de_DE.UTF-8"), "DEU");
    EXPECT_EQ(ferlix::LanguageAbbreviation("de_CH"), "DES");
    EXPECT_EQ(ferlix::LanguageAbbreviation("en_US.UTF-8@x"), "ENU");
    EXPECT_EQ(ferlix::LanguageAbbreviation("fr"), "FRA");
    EXPECT_EQ(ferlix::LanguageAbbreviation("C"), std::nullopt);
    EXPECT_EQ(ferlix::LanguageAbbreviation("english"), std::nullopt);
}

// The first name is the user's locale and the second, which is not meant to exist, the system's.
// Both must end with the same defaults and without an error.
TEST(PosixRegionalSettings, TheCLocale) {
    auto settings = ferlix::MakeRegionalSettingsFor("C", "no_SUCH.locale");
    fmtLocaleInfoCache cache(*settings);
    // Both sources fall back to "C", which has no conventions: every item is the default.
    for (fmtLocales s : {FMT_LOCALE_USER_DEFAULT, FMT_LOCALE_SYSTEM_DEFAULT}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(cache.Item(s, LOCALE_SSHORTDATE), "M/d/yyyy");
        EXPECT_EQ(cache.Item(s, LOCALE_SDATE), "/");
        EXPECT_EQ(cache.Item(s, LOCALE_STIMEFORMAT), "H:mm:ss");
        EXPECT_EQ(cache.Item(s, LOCALE_STIME), ":");
        EXPECT_EQ(cache.Item(s, LOCALE_IMEASURE), "1");
        EXPECT_EQ(cache.Item(s, LOCALE_SDECIMAL), ".");
        EXPECT_EQ(cache.Item(s, LOCALE_SLIST), ",");
        EXPECT_EQ(cache.Item(s, LOCALE_SABBREVLANGNAME), "ENU");
        EXPECT_EQ(cache.Item(s, LOCALE_SMONTHNAME1), "January");
        EXPECT_EQ(cache.Item(s, LOCALE_SABBREVMONTHNAME1 + 11), "Dec");
    }
    // The result depends on the environment in which the test runs, so the only check is that the
    // decimal point is not empty.
    auto real = MakeSystemRegionalSettings();
    fmtLocaleInfoCache fromEnvironment(*real);
    EXPECT_FALSE(fromEnvironment.Item(FMT_LOCALE_USER_DEFAULT, LOCALE_SDECIMAL).empty());
}

}  // namespace
