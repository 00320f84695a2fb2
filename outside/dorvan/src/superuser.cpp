// The super-user key that allows writing standard-scope files.
#include "convert.h"

namespace dorvan {

bool superUserKeyPresent() {
    // Without a registry to ask, standard-scope files stay protected.
    return false;
}

}  // namespace dorvan
