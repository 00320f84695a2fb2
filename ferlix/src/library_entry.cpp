// The library's load and unload steps: the format manager first, then the language module; at
// unload the other way round. One translation unit keeps that order.
#include "ferlix/fmt_manager.h"
#include "ferlix/fmt_messages.h"

// Its mutex, its defaults from the registry, its format-file table.
fmtManager GlobalFormatManager;

namespace {

struct LibraryEntry {
    LibraryEntry() {
        try {
            ferlix::AttachLanguageModule();
        } catch (...) {
            // A language that cannot be loaded leaves the built-in texts.
        }
    }
};

// Built after the manager, so the manager is torn down after it.
LibraryEntry entry;

}  // namespace
