// Fuzzes what the host hands the snap-in: the request texts cut and put into the title, and the
// language list that the Languages page reads into its preferred keys.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quirram/wizard/pages.h"
#include "quirram/wizard/snap_in.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fields separated by NUL: type byte, folder, set, item, languages.
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string fields[5];
    size_t field = 0;
    for (char c : input) {
        if (c == '\0' && field < 4) {
            ++field;
        } else {
            fields[field] += c;
        }
    }
    int32_t type = fields[0].empty() ? 0 : static_cast<int8_t>(fields[0][0]);
    std::string item = quirram::CutItemText(fields[3]);
    std::string title = quirram::BuildTitle(type, fields[1], fields[2], item);
    if (title.empty()) {
        __builtin_trap();
    }
    quirram::CPageLanguages page;
    page.AddLanguages(fields[4]);
    page.AddLanguages(page.GetPreferredKeys());
    std::string keys = page.GetPreferredKeys();
    // Reading the joined keys again adds nothing.
    quirram::CPageLanguages again;
    again.AddLanguages(keys);
    if (again.GetPreferredKeys() != keys) {
        __builtin_trap();
    }
    return 0;
}
