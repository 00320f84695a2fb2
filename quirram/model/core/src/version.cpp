// A major.minor version and its text ("4.40", "1.05").
#include "quirram/model/core/version.h"

#include <string>

namespace drf {

void CVersion::Rebuild() {
    // "%u.%02u", built directly: versions are made by the thousand in a report.
    text_ = std::to_string(major_);
    text_ += '.';
    if (minor_ < 10) {
        text_ += '0';
    }
    text_ += std::to_string(minor_);
}

}  // namespace drf
