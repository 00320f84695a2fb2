// The converter's string table.
#pragma once

#include "platform/resources.h"

namespace brindo {

const platform::resources::StringTable& stringTable();

}  // namespace brindo
