// The locale settings that specs and text elements read while they format.
#pragma once

#include "ferlix/fmt_locale_settings.h"

namespace ferlix {

/// The format manager's list of settings sets. Built from the C library's regional settings on
/// first use; the manager (and tests) may Init it again with another provider.
fmtLocaleSettingsList& EngineLocaleSettings();

/// An item of the current settings set, or its default text when there is none.
std::string CurrentLocaleItem(int32_t lctype);

}  // namespace ferlix
