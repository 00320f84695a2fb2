// The regional settings of the C library's locale data, and the conversions it needs.
#include "regional_settings_posix.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/base/latin1.h"

namespace ferlix {
namespace {

// Answers queries for regional items, such as date and time pictures, separators, month names and
// the language, from C library locale data for a user and a system locale. The factories at the
// end build one object holding a locale handle and a name for each; a query picks the pair by its
// source. Locale text is first brought to Latin-1, strftime formats are then translated into
// pictures, and separators are found in those pictures. The language comes from the locale's name
// through the table below. A failure at any stage yields no value, and the query answers false.
struct LanguageRow {
    const char* prefix;
    const char* abbreviation;
};

// Most specific first: a language with its territory, then the language alone.
constexpr LanguageRow kLanguages[] = {
    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"}, {"en_NZ", "ENZ"},
    {"en_IE", "ENI"}, {"de_AT", "DEA"}, {"de_CH", "DES"}, {"de_DE", "DEU"}, {"fr_BE", "FRB"},
    {"fr_CA", "FRC"}, {"fr_CH", "FRS"}, {"fr_FR", "FRA"}, {"it_CH", "ITS"}, {"it_IT", "ITA"},
    {"es_MX", "ESM"}, {"es_ES", "ESP"}, {"nl_BE", "NLB"}, {"nl_NL", "NLD"}, {"pt_BR", "PTB"},
    {"pt_PT", "PTG"}, {"zh_TW", "CHT"}, {"zh_CN", "CHS"}, {"en", "ENU"},    {"de", "DEU"},
    {"fr", "FRA"},    {"it", "ITA"},    {"es", "ESP"},    {"nl", "NLD"},    {"pt", "PTG"},
    {"sv", "SVE"},    {"da", "DAN"},    {"fi", "FIN"},    {"nb", "NOR"},    {"nn", "NON"},
    {"ja", "JPN"},    {"ko", "KOR"},    {"pl", "PLK"},    {"cs", "CSY"},    {"ru", "RUS"},
    {"hu", "HUN"},    {"tr", "TRK"},    {"el", "ELL"},    {"zh", "CHS"},
};

// Owns its two locale handles and frees them in the destructor, hence no copying. Index 0 is the
// user's locale and index 1 the system's, in both arrays.
class PosixRegionalSettings : public fmtRegionalSettings {
public:
    // A locale of "" takes every category from the environment; names give the language.
    PosixRegionalSettings(const std::string& user, const std::string& userName,
                          const std::string& system) {
        names_[0].assign(userName);
        names_[1].assign(system);
        const char* locales[2] = {user.c_str(), system.c_str()};
        for (int i = 0; i < 2; ++i) {
            locales_[i] = newlocale(LC_ALL_MASK, locales[i], static_cast<locale_t>(0));
            // A locale that is not installed or is misnamed falls back to "C", in its name too.
            // Conventionless then recognises it and every item is answered with false.
            if (locales_[i] == static_cast<locale_t>(0)) {
                names_[i].assign(1, 'C');
                locales_[i] = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
            }
        }
    }
    ~PosixRegionalSettings() override {
        for (locale_t l : locales_) {
            // Null only when even "C" could not be opened; freelocale must not be given that.
            if (l != static_cast<locale_t>(0)) {
                freelocale(l);
            }
        }
    }
    PosixRegionalSettings(const PosixRegionalSettings&) = delete;
    PosixRegionalSettings& operator=(const PosixRegionalSettings&) = delete;

    bool GetItem(fmtLocales source, int32_t lctype, std::string* value) const override {
        if (source != FMT_LOCALE_USER_DEFAULT && source != FMT_LOCALE_SYSTEM_DEFAULT) {
            return false;
        }
        // The source serves directly as index, so the two enumerators accepted above have to be 0
        // and 1, the user's first.
        locale_t loc = locales_[source];
        if (loc == static_cast<locale_t>(0)) {
            return false;
        }
        std::optional<std::string> v = Read(loc, names_[source], lctype);
        // An empty text counts as no answer; *value is then left as the caller had it.
        if (!v || v->empty()) {
            return false;
        }
        *value = *v;
        return true;
    }

private:
    static std::string Text(locale_t loc, nl_item item) {
        const char* s = nl_langinfo_l(item, loc);
        return s != nullptr ? s : "";
    }

    // A locale of this name brings no regional conventions: every item keeps its default.
    static bool Conventionless(locale_t loc, int category) {
        // Asked for each category by itself, because an environment can mix them: with LC_TIME
        // de_DE and LC_NUMERIC C, dates are answered and the decimal point is not. _NL_LOCALE_NAME
        // is a glibc extension.
        const std::string name = Text(loc, _NL_LOCALE_NAME(category));
        return name.empty() || name == "C" || name == "POSIX" || name == "C.UTF-8" ||
               name == "C.utf8";
    }

    // Every item read from the C library goes through here: its text in Latin-1, or none when
    // Latin-1 cannot hold all of it.
    static std::optional<std::string> Latin1(locale_t loc, nl_item item) {
        return ToLatin1(Text(loc, CODESET), Text(loc, item));
    }

    // Names the category whose locale decides whether an item has conventions at all. The list
    // separator goes with LC_NUMERIC because Read derives it from the decimal point; the month
    // names fall under the default.
    static int CategoryOf(int32_t lctype) {
        switch (lctype) {
            case LOCALE_SDECIMAL:
            case LOCALE_SLIST:
                return LC_NUMERIC;
            case LOCALE_IMEASURE:
                return LC_MEASUREMENT;
            case LOCALE_SABBREVLANGNAME:
                return LC_MESSAGES;
            default:
                return LC_TIME;
        }
    }

    static std::optional<std::string> Read(locale_t loc, const std::string& name, int32_t lctype) {
        if (Conventionless(loc, CategoryOf(lctype))) {
            return std::nullopt;
        }
        // These helpers run only when a case below calls them, so an item costs just the lookups
        // it needs.
        auto datePicture = [&] {
            auto f = Latin1(loc, D_FMT);
            return f ? DateFormatToPicture(*f) : std::nullopt;
        };
        auto timePicture = [&] {
            auto f = Latin1(loc, T_FMT);
            return f ? TimeFormatToPicture(*f) : std::nullopt;
        };
        auto decimalPoint = [&]() -> std::optional<std::string> {
            auto d = Latin1(loc, RADIXCHAR);
            // A decimal point of several characters is refused, so callers get exactly one Latin-1
            // character or nothing.
            return d && d->size() == 1 ? d : std::nullopt;
        };
        switch (lctype) {
            case LOCALE_SSHORTDATE:
                return datePicture();
            case LOCALE_SDATE: {
                auto p = datePicture();
                // "%d.%m.%Y" becomes the picture "dd.MM.yyyy", whose first character outside the
                // field letters is ".".
                return p ? PictureSeparator(*p, "Mdy") : std::nullopt;
            }
            case LOCALE_STIMEFORMAT:
                return timePicture();
            case LOCALE_STIME: {
                auto p = timePicture();
                // The blank is listed with the letters so that the one before "tt" is not taken
                // for the separator: "h:mm:ss tt" gives ":".
                return p ? PictureSeparator(*p, "Hhmst ") : std::nullopt;
            }
            case LOCALE_SDECIMAL:
                return decimalPoint();
            case LOCALE_SLIST: {
                auto d = decimalPoint();
                // The C library's locale data has no list separator, so one is chosen that cannot
                // clash with the decimal point: "3,5" needs ";" between numbers, "3.5" can take
                // ",".
                return d ? std::optional<std::string>(*d == "," ? ";" : ",") : std::nullopt;
            }
            case LOCALE_SABBREVLANGNAME:
                return LanguageAbbreviation(name);
            case LOCALE_IMEASURE: {
                // glibc returns a pointer to one byte holding the number 1 (metric) or 2 (US), not
                // a digit character. The answers follow the Windows convention for this item: "0"
                // metric, "1" US.
                const char* m = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
                if (m == nullptr) {
                    return std::nullopt;
                }
                if (m[0] == 1) {
                    return std::string("0");
                }
                if (m[0] == 2) {
                    return std::string("1");
                }
                return std::nullopt;
            }
            default:
                break;
        }
        // Relies on MON_1 to MON_12 being consecutive, as in glibc: LOCALE_SMONTHNAME1 + 2 asks
        // for MON_3. A thirteenth month is outside the range and gets no answer.
        if (lctype >= LOCALE_SMONTHNAME1 && lctype < LOCALE_SMONTHNAME1 + 12) {
            return Latin1(loc, static_cast<nl_item>(MON_1 + (lctype - LOCALE_SMONTHNAME1)));
        }
        if (lctype >= LOCALE_SABBREVMONTHNAME1 && lctype < LOCALE_SABBREVMONTHNAME1 + 12) {
            return Latin1(loc, static_cast<nl_item>(ABMON_1 + (lctype - LOCALE_SABBREVMONTHNAME1)));
        }
        return std::nullopt;
    }

    std::string names_[2];
    locale_t locales_[2] = {static_cast<locale_t>(0), static_cast<locale_t>(0)};
};

// The first variable that is set and not empty wins, LC_ALL ahead of the others. The result serves
// only as the user locale's name, for the language lookup; the handle itself is opened with "".
std::string EnvLocale() {
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            return v;
        }
    }
    return "C";
}

// Takes the first line starting with LANG= that has a value. When the file cannot be opened the
// loop never runs and the result is "C".
std::string SystemLocale() {
    std::ifstream in("/etc/default/locale");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("LANG=", 0) == 0) {
            std::string v = line.substr(5);
            // Quotes go only as a matching pair; the size test keeps a single quote character from
            // being paired with itself.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                v = v.substr(1, v.size() - 2);
            }
            if (!v.empty()) {
                return v;
            }
        }
    }
    return "C";
}

// Walks a strftime format: plain characters are copied, and each field (an E or O modifier
// skipped) goes to field, which adds its picture or answers false for one it does not know.
template <typename Field>
std::optional<std::string> StrftimeToPicture(const std::string& format, Field&& field) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // A "%" that ends the format names no field, so the whole format is given up.
        if (++i >= format.size()) {
            return std::nullopt;
        }
        char c = format[i];
        if (c == 'E' || c == 'O') {  // alternative forms show the same fields
            if (++i >= format.size()) {
                return std::nullopt;
            }
            c = format[i];
        }
        // One unknown field voids the whole picture: the caller then keeps its default instead of
        // a picture with a gap. "%%" ends here too, as neither translator knows it.
        if (!field(c, out)) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

// Case matters in pictures: "MM" is the month, "mm" in a time picture the minutes. "%d/%m/%y"
// gives "dd/MM/yy"; a weekday such as "%a" has no case here and gives none.
std::optional<std::string> DateFormatToPicture(const std::string& format) {
    return StrftimeToPicture(format, [](char c, std::string& out) {
        switch (c) {
            case 'd':
                out += "dd";
                break;
            case 'e':
                out += "d";
                break;
            case 'm':
                out += "MM";
                break;
            case 'y':
                out += "yy";
                break;
            case 'Y':
                out += "yyyy";
                break;
            case 'D':
                out += "MM/dd/yy";
                break;
            case 'F':
                out += "yyyy-MM-dd";
                break;
            default:
                return false;
        }
        return true;
    });
}

// Upper-case "HH" stands for 24 hours and "hh" for 12. "%I:%M:%S %p" gives "hh:mm:ss tt", and
// "%H:%M:%S %Z" gives "HH:mm:ss" because the zone is dropped.
std::optional<std::string> TimeFormatToPicture(const std::string& format) {
    std::optional<std::string> picture = StrftimeToPicture(format, [](char c, std::string& out) {
        switch (c) {
            case 'H':
                out += "HH";
                break;
            case 'k':
                out += "H";
                break;
            case 'I':
                out += "hh";
                break;
            case 'l':
                out += "h";
                break;
            case 'M':
                out += "mm";
                break;
            case 'S':
                out += "ss";
                break;
            case 'p':
            case 'P':
                out += "tt";
                break;
            case 'r':
                out += "hh:mm:ss tt";
                break;
            case 'T':
                out += "HH:mm:ss";
                break;
            case 'R':
                out += "HH:mm";
                break;
            case 'Z':
            case 'z':
                // A zone has no place in a time picture: drop it with the blank before it.
                while (!out.empty() && out.back() == ' ') {
                    out.pop_back();
                }
                break;
            default:
                return false;
        }
        return true;
    });
    // Clears blanks that followed a zone at the end, which the callback cannot see yet when it
    // drops the zone.
    while (picture && !picture->empty() && picture->back() == ' ') {
        picture->pop_back();
    }
    // A zone that leads (ar_EG "%Z %I:%M:%S %p") leaves the blank behind it at the front.
    if (picture && (format.rfind("%Z", 0) == 0 || format.rfind("%z", 0) == 0)) {
        // " hh:mm:ss tt" loses its first blank. If the format was a zone alone, the picture is
        // already empty and erasing up to npos does no harm.
        picture->erase(0, picture->find_first_not_of(' '));
    }
    return picture;
}

// Text of pure ASCII is returned before the codeset is looked at, which presumes a codeset that
// agrees with ASCII below 0x80. Otherwise the result is the complete text or none, never a partial
// one.
std::optional<std::string> ToLatin1(const std::string& codeset, const std::string& text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    if (codeset == "ISO-8859-1") {
        return text;
    }
    if (codeset == "UTF-8") {
        bool lossless = true;
        std::string out = platform::base::utf8ToLatin1(text, &lossless);
        return lossless ? std::optional<std::string>(out) : std::nullopt;
    }
    iconv_t cd = iconv_open("ISO-8859-1", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // iconv takes a non-const pointer and advances it, so it works on a copy.
    std::string in = text;
    std::string out(text.size(), '\0');  // no codeset needs more bytes than Latin-1
    char* inp = in.data();
    std::size_t inLeft = in.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // iconv returns the number of characters it could not convert reversibly, or (size_t)-1 on
    // failure, so one comparison with 0 covers both.
    if (rc != 0 || inLeft != 0) {  // a failure, or characters replaced on the way
        return std::nullopt;
    }
    // Cuts the unused tail: a two-byte character that became one Latin-1 byte leaves outLeft at 1,
    // and the size goes from 2 to 1.
    out.resize(out.size() - outLeft);
    return out;
}

// Only the first character outside letters counts: "dd. MM. yyyy" gives "." without its blank, and
// "ddMMyy" has no separator at all.
std::optional<std::string> PictureSeparator(const std::string& picture, const char* letters) {
    for (char c : picture) {
        if (std::strchr(letters, c) == nullptr) {
            return std::string(1, c);
        }
    }
    return std::nullopt;
}

// The first matching row wins, so the table's order decides: "de_AT.UTF-8" stops at de_AT, while
// "de_LU" has no row of its own and falls through to "de", giving DEU.
std::optional<std::string> LanguageAbbreviation(const std::string& localeName) {
    for (const LanguageRow& row : kLanguages) {
        std::size_t n = std::strlen(row.prefix);
        // The prefix must end where the name does or at "_", "." or "@"; otherwise "fil_PH" would
        // match "fi" and pass for Finnish.
        if (localeName.compare(0, n, row.prefix) == 0 &&
            (localeName.size() == n || std::strchr("_.@", localeName[n]) != nullptr)) {
            return std::string(row.abbreviation);
        }
    }
    return std::nullopt;
}

// Here the given user locale is both opened and used as the name, unlike in
// MakeSystemRegionalSettings.
std::unique_ptr<fmtRegionalSettings> MakeRegionalSettingsFor(const std::string& userLocale,
                                                             const std::string& systemLocale) {
    return std::make_unique<PosixRegionalSettings>(userLocale, userLocale, systemLocale);
}

}  // namespace ferlix

// Opening "" lets each category follow its own environment variable, but "" says nothing about the
// language, so the name is worked out separately by EnvLocale.
std::unique_ptr<fmtRegionalSettings> MakeSystemRegionalSettings() {
    return std::make_unique<ferlix::PosixRegionalSettings>("", ferlix::EnvLocale(),
                                                           ferlix::SystemLocale());
}
