// Switches the calling thread to the C locale for the life of a scope.
#pragma once

#include <locale.h>

namespace quirram {

/// Numbers and dates become text in the C locale whatever locale the process runs in.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_ = nullptr;
};

}  // namespace quirram
