// Switches the calling thread to the C locale for the life of a scope.
#include "c_locale.h"

namespace quirram {

namespace {

locale_t cLocale() {
    // Created once and kept for the life of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

ScopedCLocale::ScopedCLocale() {
    if (locale_t c = cLocale()) {
        previous_ = uselocale(c);
    }
}

ScopedCLocale::~ScopedCLocale() {
    if (previous_ != nullptr) {
        uselocale(previous_);
    }
}

}  // namespace quirram
