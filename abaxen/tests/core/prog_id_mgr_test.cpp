// Tests of the program ID manager: field setters, whole-ID text, name getters, loading.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/base/scoped_env.h"
#include "prog_id_mgr.h"

namespace {

using abaxen::CProgIDMgr;
using abaxen::MirabusValueReader;

// What the name getters return when the data is absent or has no entry for the number. The dialog
// shows the same text as a list row, so the two have to stay equal.
const std::string kNotFound = "<Enter Number [Decimal]>";

// Builds a registry reader over a fixed map, copied into the lambda so that it outlives the
// argument. A missing name is nullopt and an empty value an empty string, and the load tests use
// both.
MirabusValueReader values(std::map<std::string, std::string> m) {
    return [m](const std::string& name) -> std::optional<std::string> {
        auto it = m.find(name);
        if (it == m.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

// Adds the sample folder to the given values, replacing a path the caller may have set. The map is
// a parameter by value, so the caller's own is not touched.
MirabusValueReader samples(std::map<std::string, std::string> m = {}) {
    m["Mirabus Path"] = MIRABUS_SAMPLES_DIR;
    return values(m);
}

// The default platform folder ($XDG_DATA_HOME/mirabus) of a test: empty, or holding the sample
// data file.
class DefaultFolder {
public:
    // Clears whatever an earlier object or run left at this path. Without data the folder is not
    // created at all, so a load from it fails because the file is missing. The path depends only
    // on the process, so two objects alive at once share it.
    explicit DefaultFolder(bool withData)
        : root_(std::filesystem::temp_directory_path() /
                ("abaxen-xdg-" + std::to_string(::getpid()))),
          env_("XDG_DATA_HOME", root_.string()) {
        std::filesystem::remove_all(root_);
        if (withData) {
            std::filesystem::create_directories(root_ / "mirabus" / "Types");
            std::filesystem::copy_file(std::string(MIRABUS_SAMPLES_DIR) + "/Types/spidData.xml",
                                       root_ / "mirabus" / "Types" / "spidData.xml");
        }
    }
    ~DefaultFolder() { std::filesystem::remove_all(root_); }
    // Spelled just as the manager spells it in its error texts, since tests compare the two
    // character by character.
    std::string dataFile() const { return (root_ / "mirabus/Types/spidData.xml").string(); }

private:
    // Must stay before env_: members are built in the order of their declaration, and env_ is
    // given this path.
    std::filesystem::path root_;
    platform::base::ScopedEnv env_;
};

// The state before any load or setter. FieldSetters relies on it, as a refused value there shows
// up as this same text.
TEST(ProgIDMgr, StartsAtTheInitialText) {
    CProgIDMgr mgr;
    EXPECT_EQ(mgr.GetText(), "90:00:00:00:00:00:00:00");
    EXPECT_FALSE(mgr.IsLoaded());
    EXPECT_EQ(mgr.GetVersion(), "");
}

// Each setter on the initial text: the result and the text afterwards.
TEST(ProgIDMgr, FieldSetters) {
    // Each case runs on a new manager, so its text shows the effect of one call. Decimal fields go
    // in as hex: 74565 is 12345 in hex and lands behind the format digit as 91:23:45. The model is
    // hex already, so "1a" is stored as 1A and "100" is out of range.
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which lets setters with
        // different parameters share one table.
        bool (*apply)(CProgIDMgr&);
        // False means refused with the text unchanged. True does not mean that a number was found:
        // a manufacturer without digits counts as 0 and an empty class as 00:00, whereas a usage
        // of "x" is refused.
        bool result;
        // A blank in a number is accepted and blanks the whole field. "1 2" empties all five
        // manufacturer digits, and a blank usage also drops both flags, as there is no byte to put
        // them in.
        const char* text;
    } cases[] = {
        {"manufacturer max", [](CProgIDMgr& m) { return m.SetManufacturer("1048575"); }, true,
         "9F:FF:FF:00:00:00:00:00"},
        {"manufacturer too big", [](CProgIDMgr& m) { return m.SetManufacturer("1048576"); }, false,
         "90:00:00:00:00:00:00:00"},
        {"manufacturer 5", [](CProgIDMgr& m) { return m.SetManufacturer("5"); }, true,
         "90:00:05:00:00:00:00:00"},
        {"manufacturer 74565", [](CProgIDMgr& m) { return m.SetManufacturer("74565"); }, true,
         "91:23:45:00:00:00:00:00"},
        {"manufacturer negative", [](CProgIDMgr& m) { return m.SetManufacturer("-1"); }, false,
         "90:00:00:00:00:00:00:00"},
        {"manufacturer beyond 32 bits",
         [](CProgIDMgr& m) { return m.SetManufacturer("99999999999"); }, false,
         "90:00:00:00:00:00:00:00"},
        {"manufacturer atoi prefix", [](CProgIDMgr& m) { return m.SetManufacturer("12abc"); }, true,
         "90:00:0C:00:00:00:00:00"},
        {"manufacturer no digits", [](CProgIDMgr& m) { return m.SetManufacturer("abc"); }, true,
         "90:00:00:00:00:00:00:00"},
        {"manufacturer blank", [](CProgIDMgr& m) { return m.SetManufacturer("1 2"); }, true,
         "9 :  :  :00:00:00:00:00"},
        {"device class", [](CProgIDMgr& m) { return m.SetDeviceClass("3", "255"); }, true,
         "90:00:00:03:FF:00:00:00"},
        {"device class empty counts 0", [](CProgIDMgr& m) { return m.SetDeviceClass("", ""); },
         true, "90:00:00:00:00:00:00:00"},
        {"device class minor too big", [](CProgIDMgr& m) { return m.SetDeviceClass("3", "256"); },
         false, "90:00:00:00:00:00:00:00"},
        {"device class blank minor", [](CProgIDMgr& m) { return m.SetDeviceClass("3", " "); }, true,
         "90:00:00:03:  :00:00:00"},
        {"usage 63 both flags", [](CProgIDMgr& m) { return m.SetUsage("63", true, true); }, true,
         "90:00:00:00:00:FF:00:00"},
        {"usage changeable", [](CProgIDMgr& m) { return m.SetUsage("3", true, false); }, true,
         "90:00:00:00:00:83:00:00"},
        {"usage by profile", [](CProgIDMgr& m) { return m.SetUsage("3", false, true); }, true,
         "90:00:00:00:00:43:00:00"},
        {"usage 64", [](CProgIDMgr& m) { return m.SetUsage("64", false, false); }, false,
         "90:00:00:00:00:00:00:00"},
        {"usage not a number", [](CProgIDMgr& m) { return m.SetUsage("x", false, false); }, false,
         "90:00:00:00:00:00:00:00"},
        {"usage blank", [](CProgIDMgr& m) { return m.SetUsage(" ", true, true); }, true,
         "90:00:00:00:00:  :00:00"},
        {"channel 255", [](CProgIDMgr& m) { return m.SetChannelType("255"); }, true,
         "90:00:00:00:00:00:FF:00"},
        {"channel 256", [](CProgIDMgr& m) { return m.SetChannelType("256"); }, false,
         "90:00:00:00:00:00:00:00"},
        {"model 1a", [](CProgIDMgr& m) { return m.SetModel("1a"); }, true,
         "90:00:00:00:00:00:00:1A"},
        {"model empty", [](CProgIDMgr& m) { return m.SetModel(""); }, true,
         "90:00:00:00:00:00:00:00"},
        {"model 100", [](CProgIDMgr& m) { return m.SetModel("100"); }, false,
         "90:00:00:00:00:00:00:00"},
        {"model ff", [](CProgIDMgr& m) { return m.SetModel("ff"); }, true,
         "90:00:00:00:00:00:00:FF"},
        {"format 8", [](CProgIDMgr& m) { return m.SetFormat(false); }, true,
         "80:00:00:00:00:00:00:00"},
        {"format from 8", [](CProgIDMgr& m) { return m.SetFormatFromText("8abc"); }, true,
         "80:00:00:00:00:00:00:00"},
        {"format from other", [](CProgIDMgr& m) { return m.SetFormatFromText("A"); }, false,
         "90:00:00:00:00:00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProgIDMgr mgr;
        EXPECT_EQ(c.apply(mgr), c.result);
        EXPECT_EQ(mgr.GetText(), c.text);
    }
}

TEST(ProgIDMgr, EmptyManufacturerWritesZeros) {
    CProgIDMgr mgr;
    // Fills the field with FFFFF first. On a new manager the digits are zero already, and a call
    // that did nothing would look the same.
    mgr.SetManufacturer("1048575");
    EXPECT_TRUE(mgr.SetManufacturer(""));
    EXPECT_EQ(mgr.GetText(), "90:00:00:00:00:00:00:00");
}

// A whole ID needs 16 digits once separators are dropped, and any other length leaves the old
// text. Blanks count as digits because they mark unfinished ones. With blanks as separators, 16
// digits and 7 blanks make 23, so that text is ignored.
TEST(ProgIDMgr, SetProgramId) {
    struct Case {
        const char* name;
        const char* input;
        // Allows 9000000000000000 to be replaced by an ID with the registered manufacturer. The
        // text must have exactly this form: with colons it is an ordinary ID and is stored as
        // given.
        bool placeholder;
        const char* registered;  // null: no value
        const char* text;
    } cases[] = {
        {"colon text", "8F:12:34:56:78:9A:BC:DE", false, nullptr, "8F:12:34:56:78:9A:BC:DE"},
        {"plain text, case kept", "8f123456789abcde", false, nullptr, "8f:12:34:56:78:9a:bc:de"},
        {"other separators dropped", "8F-12-34-56/78:9A:BC:DE", false, nullptr,
         "8F:12:34:56:78:9A:BC:DE"},
        {"a separating blank counts as a digit", "8F 12 34 56 78 9A BC DE", false, nullptr,
         "90:00:00:00:00:00:00:00"},
        {"blanks kept", "8F:12:34:  :78:9A:BC:DE", false, nullptr, "8F:12:34:  :78:9A:BC:DE"},
        {"four digits ignored", "8F12", false, nullptr, "90:00:00:00:00:00:00:00"},
        {"seventeen digits ignored", "8F123456789ABCDEF", false, nullptr,
         "90:00:00:00:00:00:00:00"},
        {"placeholder without flag", "9000000000000000", false, "5", "90:00:00:00:00:00:00:00"},
        {"placeholder, registered 5", "9000000000000000", true, "5", "90:00:05:00:00:00:00:00"},
        {"placeholder, registered with blanks around", "9000000000000000", true, " 5\t",
         "90:00:05:00:00:00:00:00"},
        {"placeholder, nothing registered", "9000000000000000", true, nullptr,
         "90:00:00:00:00:00:00:00"},
        {"placeholder colon text is not the placeholder", "90:00:00:00:00:00:00:00", true, "5",
         "90:00:00:00:00:00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> reg;
        if (c.registered) {
            reg["RegisteredManufacturerID"] = c.registered;
        }
        CProgIDMgr mgr(values(reg));
        // The registered value is used for the placeholder alone, and blanks or a tab around it do
        // no harm. With nothing registered the manufacturer becomes 0, which gives the initial
        // text again.
        mgr.SetProgramId(c.input, c.placeholder);
        EXPECT_EQ(mgr.GetText(), c.text);
    }
}

TEST(ProgIDMgr, PlaceholderResetsEveryOtherField) {
    CProgIDMgr mgr(values({{"RegisteredManufacturerID", "1048575"}}));
    // Sets every field to something other than zero, so a field that the placeholder failed to
    // reset would show in the text.
    mgr.SetProgramId("8123456789ABCDEF", false);
    mgr.SetProgramId("9000000000000000", true);
    EXPECT_EQ(mgr.GetText(), "9F:FF:FF:00:00:00:00:00");
}

TEST(ProgIDMgr, NameGettersWithData) {
    CProgIDMgr mgr(samples());
    ASSERT_TRUE(mgr.Load());
    EXPECT_EQ(mgr.GetVersion(), "12");

    // The model is given in lower case, which the getter for it hands back unchanged. The other
    // bytes are decoded into decimal numbers below.
    mgr.SetProgramId("90:00:05:03:01:C3:04:2a", false);
    std::string number;
    EXPECT_EQ(mgr.GetManufacturerName(number), "Maker Five");
    EXPECT_EQ(number, "5");
    std::string major, minor;
    EXPECT_EQ(mgr.GetDeviceClassName(major, minor), "Lamp (Dimmable)");
    // The class numbers come padded to two digits, while the manufacturer, usage and channel
    // numbers come without leading zeros.
    EXPECT_EQ(major, "03");
    EXPECT_EQ(minor, "01");
    // The usage byte C3 names usage number 3; the flags are its two top bits.
    EXPECT_EQ(mgr.GetUsageName(number), "Industrial");
    EXPECT_EQ(number, "3");
    EXPECT_TRUE(mgr.IsChangeable());
    EXPECT_TRUE(mgr.IsUsageByProfile());
    EXPECT_EQ(mgr.GetChannelTypeName(number), "Twisted Pair 78");
    EXPECT_EQ(number, "4");
    EXPECT_EQ(mgr.GetModelText(), "2a");

    // None of these numbers is in the sample data. The getters then answer with the not-found
    // text, not an empty string or an error.
    mgr.SetProgramId("90:00:06:07:08:05:09:00", false);
    EXPECT_EQ(mgr.GetManufacturerName(number), kNotFound);
    EXPECT_EQ(mgr.GetDeviceClassName(major, minor), kNotFound);
    EXPECT_EQ(mgr.GetUsageName(number), kNotFound);
    EXPECT_EQ(mgr.GetChannelTypeName(number), kNotFound);
}

TEST(ProgIDMgr, NameReadWritesTheFieldBack) {
    CProgIDMgr mgr(samples());
    ASSERT_TRUE(mgr.Load());
    std::string number;

    // Lower-case digits survive SetProgramId, so each later change to upper case shows which
    // getter wrote its field back. The f of the first byte belongs to the manufacturer and changes
    // with it.
    mgr.SetProgramId("9f:ff:ff:0a:0b:0c:0d:0e", false);
    EXPECT_EQ(mgr.GetManufacturerName(number), "Last Manufacturer");
    EXPECT_EQ(number, "1048575");
    EXPECT_EQ(mgr.GetText(), "9F:FF:FF:0a:0b:0c:0d:0e");
    std::string major, minor;
    // Reads the class and writes it back as 0A:0B, leaving the usage and the bytes after it in
    // lower case. A getter here is not a pure read, so the order of these calls matters to the
    // texts compared.
    mgr.GetDeviceClassName(major, minor);
    EXPECT_EQ(major, "10");
    EXPECT_EQ(minor, "11");
    EXPECT_EQ(mgr.GetText(), "9F:FF:FF:0A:0B:0c:0d:0e");
    mgr.GetUsageName(number);  // the usage is not written back
    EXPECT_EQ(mgr.GetText(), "9F:FF:FF:0A:0B:0c:0d:0e");
    mgr.GetChannelTypeName(number);
    EXPECT_EQ(mgr.GetText(), "9F:FF:FF:0A:0B:0c:0D:0e");
}

TEST(ProgIDMgr, NameReadOfFieldsWithBlanks) {
    CProgIDMgr mgr(samples());
    ASSERT_TRUE(mgr.Load());
    // Four of the fields have a blank in them. The manufacturer's five digits run from the second
    // character of the first byte to the end of the third, which gives "00 05".
    mgr.SetProgramId("90:0 :05:0 :01: 3:0 :00", false);
    std::string number;
    EXPECT_EQ(mgr.GetManufacturerName(number), kNotFound);
    // The digits come back as they stand, blank included, so the user sees what was typed and not
    // a number made up from it.
    EXPECT_EQ(number, "00 05");
    // A blank makes the whole manufacturer field blank.
    EXPECT_EQ(mgr.GetText().substr(0, 8), "9 :  :  ");
    // Filled beforehand so that the empty strings below prove that the getter cleared them.
    std::string major = "x", minor = "y";
    mgr.GetDeviceClassName(major, minor);
    EXPECT_EQ(major, "");
    EXPECT_EQ(minor, "");
    // A blank in either half empties both class numbers, and empty numbers are written back as
    // zeros. The manufacturer and the channel are written back as blanks instead.
    EXPECT_EQ(mgr.GetText().substr(9, 5), "00:00");
    EXPECT_EQ(mgr.GetUsageName(number), kNotFound);
    EXPECT_EQ(number, " 3");
    // A usage byte that is not two digits has no bits to test, so both flags read as off.
    EXPECT_FALSE(mgr.IsChangeable());
    EXPECT_FALSE(mgr.IsUsageByProfile());
    EXPECT_EQ(mgr.GetChannelTypeName(number), kNotFound);
    EXPECT_EQ(mgr.GetText().substr(18, 2), "  ");
}

TEST(ProgIDMgr, WithoutDataNamesAreNotFound) {
    // Points the default folder at a place that does not exist. Otherwise a data file in the
    // account running the tests could be found and the load would succeed.
    DefaultFolder empty(false);
    CProgIDMgr mgr(values({}));
    EXPECT_FALSE(mgr.Load());
    // The collections are null until a load succeeds, so callers have to check before they use
    // them. The name getters do so themselves and return the not-found text.
    EXPECT_EQ(mgr.GetManufacturers(), nullptr);
    std::string a, b;
    EXPECT_EQ(mgr.GetManufacturerName(a), kNotFound);
    EXPECT_EQ(mgr.GetDeviceClassName(a, b), kNotFound);
    EXPECT_EQ(mgr.GetUsageName(a), kNotFound);
    EXPECT_EQ(mgr.GetChannelTypeName(a), kNotFound);
}

TEST(ProgIDMgr, LoadFailures) {
    // A path that is missing or empty leads to the default folder, and one that is set is taken as
    // it is. The error names a different file accordingly, so just the common part is searched
    // for.
    struct Case {
        const char* name;
        std::map<std::string, std::string> reg;
    } cases[] = {
        {"no Mirabus Path", {}},
        {"empty Mirabus Path", {{"Mirabus Path", ""}}},
        {"no data file there", {{"Mirabus Path", "/nonexistent"}}},
    };
    DefaultFolder empty(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProgIDMgr mgr(values(c.reg));
        EXPECT_FALSE(mgr.Load());
        EXPECT_NE(mgr.GetLoadError().find("spidData.xml: cannot be read"), std::string::npos)
            << mgr.GetLoadError();
        EXPECT_FALSE(mgr.IsLoaded());
        EXPECT_EQ(mgr.GetUsages(), nullptr);
        EXPECT_EQ(mgr.GetDeviceClasses(), nullptr);
        EXPECT_EQ(mgr.GetVersion(), "");
    }
}

// "Mirabus Path" as users set it: the data is found under blanks and quotes, and what stands
// in the data file's place is named with the reason at once (a FIFO must not hold the start).
TEST(ProgIDMgr, MirabusPathAndWhatItHolds) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("abaxen-path-" + std::to_string(::getpid()));
    // Removes what a run with the same process number may have left, as mkfifo fails when the name
    // is already taken.
    fs::remove_all(root);
    // The quotes are part of the folder's name here. The manager must use the value as it stands
    // and not strip them as if they enclosed the path.
    const fs::path blanks = root / "my \"Mirabus\" folder";
    fs::create_directories(blanks / "Types");
    fs::copy_file(std::string(MIRABUS_SAMPLES_DIR) + "/Types/spidData.xml",
                  blanks / "Types" / "spidData.xml");
    const fs::path plainFile = root / "file";
    // The stream is a temporary, so the file is written and closed by the end of this statement. A
    // plain file where a folder is expected makes the path fail with "Not a directory".
    std::ofstream(plainFile) << "x";
    const fs::path withFifo = root / "fifo";
    fs::create_directories(withFifo / "Types");
    // Opening a FIFO to read waits until someone writes to it, and here nobody does. The kind of
    // file must therefore be found out without a blocking open.
    ASSERT_EQ(::mkfifo((withFifo / "Types" / "spidData.xml").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        const char* error;  // null: loads
    } cases[] = {
        {blanks, nullptr},
        {plainFile, "/Types/spidData.xml: cannot be read (Not a directory)"},
        {withFifo, "/Types/spidData.xml: cannot be read (the file is not a regular file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        CProgIDMgr mgr(values({{"Mirabus Path", c.path.string()}}));
        if (c.error == nullptr) {
            EXPECT_TRUE(mgr.Load()) << mgr.GetLoadError();
            std::string number = "77";
            // Looks up one name to show that the data was really read. The getter writes the
            // number back into the same string.
            mgr.SetManufacturer(number);
            EXPECT_EQ(mgr.GetManufacturerName(number), "Soci\xE9t\xE9 Arven");
        } else {
            EXPECT_FALSE(mgr.Load());
            // The whole text is compared: the path as configured, the file below it, and the
            // reason.
            EXPECT_EQ(mgr.GetLoadError(), c.path.string() + c.error);
        }
    }
    fs::remove_all(root);
}

TEST(ProgIDMgr, WithoutMirabusPathTheDefaultFolderHoldsTheData) {
    DefaultFolder folder(true);
    // No value and an empty value both count as no path set, so both must end in the default
    // folder.
    for (const auto& reg : {std::map<std::string, std::string>{},
                            std::map<std::string, std::string>{{"Mirabus Path", ""}}}) {
        CProgIDMgr mgr(values(reg));
        EXPECT_TRUE(mgr.Load()) << mgr.GetLoadError();
        EXPECT_EQ(mgr.GetVersion(), "12");
        EXPECT_EQ(mgr.GetLoadError(), "");
    }
    // Without a reader the path cannot be asked for, and the default folder is used just the same.
    CProgIDMgr none;  // no registry reader at all
    EXPECT_TRUE(none.Load());
}

TEST(ProgIDMgr, TheReasonOfABadDataFileIsKept) {
    DefaultFolder folder(true);
    // Overwrites the good copy with a usage of 64. A usage has six bits in the ID, so 63 is the
    // highest number, and one bad entry makes the whole load fail.
    std::ofstream(folder.dataFile())
        << "<spidData version='1'><usages><pair number='64' name='x'/></usages></spidData>";
    CProgIDMgr mgr(values({}));
    EXPECT_FALSE(mgr.Load());
    // The text leads a user to the spot: file, the number as written, the list, the entry's name
    // and the range allowed.
    EXPECT_EQ(mgr.GetLoadError(),
              folder.dataFile() + ": bad number \"64\" in usages (entry \"x\", from 0 to 63)");
    // A later good load forgets it.
    EXPECT_TRUE(mgr.LoadFrom(std::string(MIRABUS_SAMPLES_DIR) + "/Types/spidData.xml"));
    EXPECT_EQ(mgr.GetLoadError(), "");
}

TEST(ProgIDMgr, FailedReloadDropsTheCollections) {
    // Loads good data first. After a failed reload the manager has no data at all, so names from
    // the earlier file cannot be taken for those of the one that failed.
    CProgIDMgr mgr(samples());
    ASSERT_TRUE(mgr.Load());
    EXPECT_FALSE(mgr.LoadFrom("/nonexistent/spidData.xml"));
    EXPECT_EQ(mgr.GetManufacturers(), nullptr);
    std::string n;
    EXPECT_EQ(mgr.GetManufacturerName(n), kNotFound);
}

TEST(ProgIDMgr, Atoi) {
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0. Numbers beyond 32 bits stop at the nearest limit and
    // do not wrap, so an oversized entry cannot turn into a small valid one.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0},
        {"12", 12},
        {"  12", 12},
        {"+7", 7},
        {"-3", -3},
        {"12ab", 12},
        {"ab", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483649", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CProgIDMgr::Atoi(c.text), c.value);
    }
}

}  // namespace

#include "platform/registry.h"
#include "temp_registry.h"

namespace {

namespace reg = platform::registry;

// Creates the key that the reader looks in. A TempRegistry must be in place before the call, so
// that the key goes into its folder. EXPECT is used because ASSERT works only in functions
// returning void.
reg::Key mirabusKey() {
    reg::Key key;
    EXPECT_EQ(
        reg::Key::root(reg::Hive::LocalMachine).create("SOFTWARE\\Mirabus", reg::kAllAccess, key),
        reg::kSuccess);
    return key;
}

TEST(ProgIDMgrRegistry, ReadsPathAndManufacturerFromTheRegistry) {
    TempRegistry temp;
    reg::Key key = mirabusKey();
    key.setText("Mirabus Path", MIRABUS_SAMPLES_DIR);
    // The value is stored as decimal text. 77 is hex 4D, which is the byte expected in the ID
    // below.
    key.setText("RegisteredManufacturerID", "77");
    CProgIDMgr mgr(abaxen::RegistryValueReader());
    ASSERT_TRUE(mgr.Load());
    mgr.SetProgramId("9000000000000000", true);
    EXPECT_EQ(mgr.GetText(), "90:00:4D:00:00:00:00:00");
    std::string n;
    EXPECT_EQ(mgr.GetManufacturerName(n), "Soci\xe9t\xe9 Arven");
}

TEST(ProgIDMgrRegistry, ValuesThatAreNoTextCountAsMissing) {
    DefaultFolder empty(false);
    TempRegistry temp;
    reg::Key key = mirabusKey();
    // A number of 5 would be a fine manufacturer if it were text. Values of the wrong type are
    // treated as absent and not converted, so the result is "0".
    key.setDword("RegisteredManufacturerID", 5);
    key.setDword("Mirabus Path", 1);
    CProgIDMgr mgr(abaxen::RegistryValueReader());
    EXPECT_FALSE(mgr.Load());
    EXPECT_EQ(mgr.RegisteredManufacturer(), "0");
}

// A hive that others may write is refused: the data is looked for in the default folder, and a
// failure there tells the registry's reason too.
TEST(ProgIDMgrRegistry, ARefusedHiveIsNamedWithTheLoadFailure) {
    // Takes the place of the account's own default folder, so that falling back to it has a known
    // outcome: no data file, hence a failure to report.
    DefaultFolder empty(false);
    TempRegistry temp;
    {
        // The block lets go of the key before the hive's file is changed below.
        reg::Key key = mirabusKey();
        key.setText("Mirabus Path", MIRABUS_SAMPLES_DIR);
    }
    const std::filesystem::path hive = temp.folder() / "HKLM.reg";
    // Makes sure that the hive was really written to disk. Otherwise the change of permissions
    // would have no file to act on.
    ASSERT_TRUE(std::filesystem::exists(hive));
    // Mode 0666 lets group and others write, which is what makes the registry refuse the hive. The
    // path stored inside it is then not used, although it is correct.
    std::filesystem::permissions(hive, std::filesystem::perms(0666));
    CProgIDMgr mgr(abaxen::RegistryValueReader());
    EXPECT_FALSE(mgr.Load());
    const std::string& why = mgr.GetLoadError();
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the default folder's file. The registry's reason must follow after it.
    EXPECT_EQ(why.rfind(empty.dataFile() + ": cannot be read", 0), 0u) << why;
    EXPECT_NE(why.find("; the registry cannot be read: " + hive.string()), std::string::npos)
        << why;
    // Where the default folder holds the data, the calculator has its names.
    DefaultFolder full(true);
    // The new folder object puts the data at the same path as the empty one, and the same manager
    // now finds it. The hive is still refused, but a load that succeeds leaves no error text.
    EXPECT_TRUE(mgr.Load()) << mgr.GetLoadError();
    EXPECT_EQ(mgr.GetLoadError(), "");
}

TEST(ProgIDMgrRegistry, NoKeyAtAll) {
    // With neither key nor data file, the load fails in the ordinary way and the registered
    // manufacturer falls back to "0", just as for values of the wrong type.
    DefaultFolder empty(false);
    TempRegistry temp;
    CProgIDMgr mgr(abaxen::RegistryValueReader());
    EXPECT_FALSE(mgr.Load());
    EXPECT_EQ(mgr.RegisteredManufacturer(), "0");
}

}  // namespace
