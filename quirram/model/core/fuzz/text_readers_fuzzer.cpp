// Feeds arbitrary text to the model's readers of outside text: byte strings, identities, tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/numbers.h"
#include "platform/base/program_id_text.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/package.h"
#include "quirram/model/core/string_enum.h"
#include "quirram/model/core/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string hex;
    std::string err;
    CPackage(text).Parse(hex, &err);
    std::string compact;
    CPackage(hex).Compact(compact);

    const CId fromDisplay(text);
    (void)fromDisplay.GetFileName(true, true, true);
    CId fromProgramId(text, text, 6);
    (void)fromProgramId.GetPackagePath();

    // A program ID read from text writes back to text that reads to the same bytes.
    if (auto bytes = platform::base::readProgramIdText(text)) {
        auto again = platform::base::readProgramIdText(platform::base::programIdColonText(*bytes));
        if (!again || *again != *bytes) {
            std::abort();
        }
    }
    // Numbers read from a view that no NUL ends, so a read past it shows.
    const std::string_view view(reinterpret_cast<const char*>(data), size);
    std::size_t ends[3] = {};
    bool rangeError = false;
    (void)platform::base::parseDouble(view, &ends[0], &rangeError);
    const int base = size > 0 ? data[0] % 37 : 10;
    (void)platform::base::parseInt32(view, &ends[1], base, &rangeError);
    (void)platform::base::parseUInt32(view, &ends[2], base, &rangeError);
    for (std::size_t end : ends) {
        if (end > size) {
            std::abort();
        }
    }

    CStringEnum tokens(text, ", ;");
    std::string token;
    while (tokens.Next(token)) {
        int32_t s = 0;
        uint32_t u = 0;
        CStringEnum::ToLong(token, s, 16);
        CStringEnum::ToULong(token, u, 0);
    }

    xml::CElement element("e", text);
    element.SetAttribute(xml::CAttribute("a", text));
    element.SetComment(text);
    std::string out;
    element.Write(out);
    return 0;
}
