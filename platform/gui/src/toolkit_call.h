// A call of the toolkit under wxWidgets, found at run time.
#pragma once

#include <dlfcn.h>

namespace platform::gui {

/// The toolkit's headers are not installed with it: its calls are looked up in the toolkit that
/// wxWidgets has loaded already. Null where it has no such call.
template <class F>
F toolkitCall(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
}

}  // namespace platform::gui
