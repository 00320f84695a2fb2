// The super-user key that allows writing standard-scope files.
#include "convert.h"
#include "platform/registry.h"

namespace dorvan {

bool superUserKeyPresent() {
    namespace reg = platform::registry;
    reg::Key key;
    return reg::Key::root(reg::Hive::LocalMachine)
               .open("SOFTWARE\\Mirabus\\VarselSuperUser", reg::kQueryValue, key) == reg::kSuccess;
}

}  // namespace dorvan
