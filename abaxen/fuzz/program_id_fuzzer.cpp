// libFuzzer entry: program ID texts and field numbers as automation clients and the clipboard
// give them. The ID keeps its 23 characters with the colons in place, and every name lookup
// answers, whatever comes in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "abaxen_dlg_model.h"
#include "prog_id_mgr.h"
#include "spid_edit_mask.h"

namespace {

using abaxen::CProgIDMgr;

CProgIDMgr& manager() {
    static CProgIDMgr* mgr = [] {
        auto* m = new CProgIDMgr([](const std::string& name) -> std::optional<std::string> {
            if (name == "RegisteredManufacturerID") {
                return std::string("5");
            }
            return std::nullopt;
        });
        if (!m->LoadFrom(std::string(ABAXEN_SPID_DATA))) {
            std::abort();
        }
        return m;
    }();
    return *mgr;
}

// The ID text is whole: 23 characters, colons where they belong, digits or blanks elsewhere.
void checkText(const std::string& text) {
    if (text.size() != size_t(CProgIDMgr::kLength)) {
        std::abort();
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool colon = i % 3 == 2;
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ' ';
        if (colon ? c != ':' : !digit) {
            std::abort();
        }
    }
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '\n') {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    CProgIDMgr& mgr = manager();
    const uint8_t flags = data[0];
    const std::vector<std::string> parts =
        split(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string(); };

    // A client's ProgramID, then the fields as the number edits give them.
    mgr.SetProgramId(part(0), (flags & 1) != 0);
    checkText(mgr.GetText());
    mgr.SetFormat((flags & 2) != 0);
    mgr.SetManufacturer(part(1));
    mgr.SetDeviceClass(part(2), part(3));
    mgr.SetUsage(part(4), (flags & 4) != 0, (flags & 8) != 0);
    mgr.SetChannelType(part(5));
    mgr.SetModel(part(6));
    checkText(mgr.GetText());
    for (int n : {2, 5}) {
        const auto digits = CProgIDMgr::DecimalToDigits(part(1), n);
        if (digits && digits->size() != size_t(n)) {
            std::abort();
        }
    }

    std::string a, b;
    mgr.GetManufacturerName(a);
    mgr.GetDeviceClassName(a, b);
    mgr.GetUsageName(a);
    mgr.GetChannelTypeName(a);
    checkText(mgr.GetText());

    // Clipboard text pasted anywhere into the masked field never breaks it.
    abaxen::CSPIDEditMask mask(abaxen::kProgramId);
    const abaxen::FieldMask& field = abaxen::FieldMasks().front();
    mask.SetMask(field.maxLength, field.hexadecimal, ":", field.literals);
    const int caret = flags >> 3;
    const auto outcome = mask.OnPaste(mgr.GetText(), caret, caret, part(7));
    checkText(outcome.text);
    if (outcome.caret < 0 || outcome.caret > CProgIDMgr::kLength) {
        std::abort();
    }

    // The dialog takes the pasted ID over.
    abaxen::CAbaxenDlgModel model(mgr);
    model.OnInitDialog();
    model.Data().programId = outcome.text;
    model.OnProgramIdChanged(true);
    checkText(mgr.GetText());
    mgr.SetProgramId(CProgIDMgr::kInitialText, false);
    return 0;
}
