// Feeds arbitrary text to the model's readers of outside text: byte strings, identities, tokens.
#include <cstddef>
#include <cstdint>
#include <string>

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
