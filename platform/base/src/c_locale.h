// The C locale as a locale object, for the *_l calls and uselocale.
#pragma once

#include <locale.h>

namespace platform::base::detail {

/// A process-wide C locale, made at first use and never freed.
locale_t cLocale() noexcept;

/// Makes the calling thread use the C locale for as long as it lives.
class ScopedCLocale {
public:
    ScopedCLocale() noexcept : old_(uselocale(cLocale())) {}
    ~ScopedCLocale() { uselocale(old_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t old_;
};

}  // namespace platform::base::detail
