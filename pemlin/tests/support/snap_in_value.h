// The value "Pemlin" of the report generator's snap-in key, as the tests read it.
#pragma once

#include <string>

#include "platform/registry.h"

namespace pemlin::testing {

/// The registered program path, "" when there is none.
inline std::string registeredProgramPath() {
    namespace reg = platform::registry;
    reg::Key key;
    std::string value;
    if (reg::Key::root(reg::Hive::LocalMachine)
            .open("SOFTWARE\\Mirabus\\Tamvel\\SnapIns\\Quenvar.Quirram.1", reg::kRead, key) ==
        reg::kSuccess) {
        key.readText("Pemlin", &value);
    }
    return value;
}

}  // namespace pemlin::testing
