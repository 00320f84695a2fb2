// Where the engine learns which language module to load.
#include "language_setting.h"

namespace ferlix {

std::string ReadLanguageSetting() {
    // Filled in from the registry stand-in once it is part of the build.
    return {};
}

}  // namespace ferlix
