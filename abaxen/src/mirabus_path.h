// Where the calculator looks for its data under the platform folder.
#pragma once

#include <string>

namespace abaxen {

/// The "Types" folder under the platform folder `root`.
inline std::string TypesFolder(const std::string& root) {
    if (!root.empty() && root.back() == '/') {
        return root + "Types";
    }
    return root + "/Types";
}

}  // namespace abaxen
