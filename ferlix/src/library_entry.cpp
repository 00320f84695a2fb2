// The library's load step: choose the language module once. The module's texts are freed with
// the library's static data at unload.
#include "ferlix/fmt_messages.h"

namespace {

__attribute__((constructor)) void FerlixAttach() {
    try {
        ferlix::AttachLanguageModule();
    } catch (...) {
        // A language that cannot be loaded leaves the built-in texts.
    }
}

}  // namespace
