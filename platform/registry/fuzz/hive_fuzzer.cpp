// Fuzzes the hive reader: any bytes are read or refused, and what is read writes back stably.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../src/hive_text.h"

using namespace platform::registry::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (Part part : {Part::Persistent, Part::Volatile}) {
        Node root;
        ParseError err;
        if (!readHive(text, "HKEY_LOCAL_MACHINE", part, root, &err))
            continue;
        // Writing what was read and reading it again must give the same text.
        std::string once = writeHive(root, "HKEY_LOCAL_MACHINE", part);
        std::string body = part == Part::Persistent ? once : "REGEDIT4\r\n" + once;
        Node again;
        if (!readHive(body, "HKEY_LOCAL_MACHINE", part, again, &err))
            __builtin_trap();
        if (writeHive(again, "HKEY_LOCAL_MACHINE", part) != once)
            __builtin_trap();
    }
    return 0;
}
