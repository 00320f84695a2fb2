// Fuzz target: a report folder whose usage hints and one report file come from the input,
// opened, walked row by row with a hint stored, and saved.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "null_ui.h"
#include "pemlin/pml_doc.h"
#include "pemlin/pml_ui.h"
#include "pemlin/xml_file.h"
#include "pemlin/xml_text.h"
#include "platform/fuzz/work_folder.h"

namespace {

using pemlin::testing::NullUi;

// The path is worked out on the first call and reused for every later input, so files written for
// one input are still there for the next.
const std::string& folder() {
    static const std::string path = platform::fuzz::WorkFolder("pemlin-fuzz").string();
    return path;
}

void put(const std::string& name, std::string_view text) {
    std::ofstream(folder() + "/" + name, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Visits rows depth first, with one budget shared by all levels. A row is charged only after its
// children are done, so the count can pass zero to -1 while unwinding, which the > 0 test still
// stops.
void walk(pemlin::CPmlDoc& doc, NullUi& ui, pemlin::CPmlTreeNode* row, const std::string& text,
          int& budget) {
    for (size_t i = 0; row && i < row->Children().size() && budget > 0; ++i, --budget) {
        pemlin::CPmlTreeNode* child = row->Children()[i].get();
        // False means storing the row being left failed; the skipped row still costs budget.
        if (!doc.Tree().OnSelChanged(child)) {
            continue;
        }
        // This text is stored only when the row is left, and only if the document counts as
        // modified.
        ui.editor = text;
        doc.SetModifiedFlag(true);
        walk(doc, ui, doc.Tree().Current() == child ? child : nullptr, text, budget);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const char* kReports[] = {"nvs.xml", "cps.xml", "fps.xml", "enums.xml"};
    // The first byte holds the choices: 13 picks cps.xml (13 % 4 = 1), turns on the references
    // (bit value 4) and saves in the second form (13 >> 3 = 1). Without a NUL the rest is all
    // usage and the report is empty.
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = input.find('\0');
    const std::string_view usage = input.substr(0, cut);
    const std::string_view report = cut == std::string_view::npos ? "" : input.substr(cut + 1);
    // Clears reports left by earlier inputs, which would otherwise load too.
    for (const char* name : kReports) {
        std::filesystem::remove(folder() + "/" + name);
    }
    put("usage.xml", usage);
    put(kReports[data[0] % 4], report);

    NullUi ui;
    pemlin::CPmlDoc doc(ui, pemlin::CPmlTree::Options{});
    doc.OnNewDocument();
    if (doc.OpenReportFolder(folder() + "/usage.xml")) {
        int budget = 200;
        // The text as typed into the editor, or as the editor shows it again.
        const std::string typed = std::string(report.substr(0, 256));
        walk(doc, ui, doc.Tree().Root(),
             data[0] & 4 ? pemlin::xmltext::latin1References(typed) : typed, budget);
        // No further selection change follows the last row, so its text needs storing explicitly.
        doc.Tree().StoreCurrent();
        doc.Tree().UpdateControl(doc.Dom());
        std::string err;
        static const pemlin::XmlForm kForms[] = {
            pugi::encoding_latin1,
            pugi::encoding_utf8,
            pugi::encoding_utf16_le,
            pugi::encoding_utf32_be,
            {pugi::encoding_latin1, false, pemlin::Charset::UsAscii},
            {pugi::encoding_latin1, false, pemlin::Charset::Latin9},
        };
        pemlin::SaveXmlFile(doc.Dom(), folder() + "/saved.xml", kForms[(data[0] >> 3) % 6], &err);
    }
    return 0;
}
