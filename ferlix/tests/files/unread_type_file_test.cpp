// Tests of bindings that need a type file which cannot be read: their codes, and the listing of
// the format file, which names the file and why.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files_fixture.h"

namespace {

using files_test::ReadText;
using files_test::SamplesTest;
using files_test::WriteText;

constexpr const char* kFormat = "hollen/vx200/vx200.fmt";
constexpr const char* kTypes = "hollen/vx200/vx200.typ";
constexpr const char* kListing = "hollen/vx200/vx200.ls";

// The second network variable type of the Hollen set takes the first one's index: the access
// library refuses the file naming the record.
std::string DuplicateIndex(const std::string& bytes) {
    std::string out = bytes;
    const std::string second = "<nvt idx=\"2\"";
    const size_t at = out.find(second);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        out.replace(at, second.size(), "<nvt idx=\"1\"");
    }
    return out;
}
constexpr const char* kDuplicateReason =
    "VESK_ERR_DUPLICATE: Network variable type 1 \"UNVT_flowRate\", line 15: its index 1 is also "
    "that of \"UNVT_valvePos\" (line 8).";

class UnreadTypeFileTest : public SamplesTest {
protected:
    // A manager of its own, so that nothing another case opened or compiled is taken over.
    void Renew() {
        manager = std::make_unique<fmtManager>();
        manager->SetCatalogDirectory(dir.string().c_str());
    }
    iFmtCode Lookup(const char* name) {
        unsigned handle = 0;
        EXPECT_EQ(manager->OpenFormatFile(Path(kFormat).c_str(), Path(kTypes).c_str(), &handle),
                  FMT_OK);
        fmtFile* file = nullptr;
        EXPECT_EQ(manager->GetFormatFile(handle, &file), FMT_OK);
        std::unique_ptr<fmtSpec> spec;
        const iFmtCode code = file != nullptr ? file->CreateFormatSpec(name, &spec) : FMT_OK;
        EXPECT_EQ(spec != nullptr, code == FMT_OK);
        manager->CloseFormatFile(handle);
        return code;
    }
    // The listing of a clean compile of the format file.
    std::string CleanListing() const {
        return "Ferlix format file compiler\r\nInput file: " + Path(kFormat) +
               "\r\nCompilation complete.\r\n";
    }
};

TEST_F(UnreadTypeFileTest, TheListingNamesTheFileAndWhy) {
    struct Case {
        const char* what;
        const char* spoilt;  // the type file made unreadable
        std::string (*spoil)(const std::string& bytes);
        const char* name;
        iFmtCode code;
        const char* reason;
    };
    const Case cases[] = {
        {"a reference's set, cut short", "hollen/hollen.typ",
         [](const std::string& b) { return b.substr(0, b.size() / 2); }, "UNVT_vxReport",
         FMT_TYPE_FILE_NOT_OPENED, "Truncated."},
        {"a reference's set, empty", "hollen/hollen.typ",
         [](const std::string&) { return std::string(); }, "UNVT_vxReport#",
         FMT_TYPE_FILE_NOT_OPENED, "Truncated."},
        {"an enumeration's set, cut short", "hollen/hollen.typ",
         [](const std::string& b) { return b.substr(0, b.size() / 2); }, "UCPT_vxMode",
         FMT_ENUM_SCOPE_NOT_FOUND, "Truncated."},
        {"a reference's set, one record refused", "hollen/hollen.typ", &DuplicateIndex,
         "UNVT_vxReport", FMT_TYPE_FILE_NOT_OPENED, kDuplicateReason},
        {"an enumeration's set, one record refused", "hollen/hollen.typ", &DuplicateIndex,
         "UCPT_vxMode", FMT_ENUM_SCOPE_NOT_FOUND, kDuplicateReason},
        {"its own type file, cut short", kTypes,
         [](const std::string& b) { return b.substr(0, b.size() / 2); }, "UNVT_vxModel",
         static_cast<iFmtCode>(FMT_RESOURCE_FILE_ERROR + 7), "Truncated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string whole = ReadText(Path(c.spoilt));
        WriteText(Path(c.spoilt), c.spoil(whole));
        Renew();
        const std::string typeName = std::string(c.name).substr(0, std::string(c.name).find('#'));
        const std::string note = "Error:Cannot bind the formats of " + typeName +
                                 " to their type: Cannot read the type file " + Path(c.spoilt) +
                                 ": " + c.reason + "\r\n";
        // Asked again, in the same opening and in the next, the listing tells it once.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(Lookup(c.name), c.code);
            EXPECT_EQ(Lookup(c.name), c.code);
            EXPECT_EQ(ReadText(Path(kListing)), CleanListing() + note);
        }
        WriteText(Path(c.spoilt), whole);
    }
}

TEST_F(UnreadTypeFileTest, AFileNoFailedBindingNeededLeavesTheListingAlone) {
    // The reference of UNVT_vxTemp is in the standard set; the set cut short holds none of it.
    const std::string hollen = Path("hollen/hollen.typ");
    const std::string whole = ReadText(hollen);
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        WriteText(hollen, cut ? whole.substr(0, whole.size() / 2) : whole);
        Renew();
        for (const char* name :
             {"UNVT_vxTemp#SI", "UNVT_vxTemp#US", "UNVT_vxModel", "UCPT_vxTune"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Lookup(name), FMT_OK);
        }
        // A format that fails for a reason of its own says nothing more either.
        EXPECT_EQ(Lookup("UNVT_vxNothing"), FMT_FORMAT_NOT_FOUND);
        EXPECT_EQ(ReadText(Path(kListing)), CleanListing());
    }
    WriteText(hollen, whole);
    Renew();
    EXPECT_EQ(Lookup("UNVT_vxReport"), FMT_OK);
    EXPECT_EQ(Lookup("UCPT_vxMode"), FMT_OK);
    EXPECT_EQ(ReadText(Path(kListing)), CleanListing());
}

}  // namespace
