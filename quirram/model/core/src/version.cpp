// A major.minor version and its text ("4.40", "1.05").
#include "quirram/model/core/version.h"

#include "platform/base/format.h"

namespace drf {

void CVersion::Rebuild() {
    text_ = platform::base::format("%u.%02u", major_, minor_);
}

}  // namespace drf
