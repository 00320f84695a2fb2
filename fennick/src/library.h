// The library's own state: the format spec tables, the name-list cache and the native-units state.
#pragma once

#include <memory>
#include <string>

#include "ferlix/fmt_locale_settings.h"
#include "spec_tables.h"

namespace fennick {

/// What the native-units functions remember between switching on and off.
struct NativeUnits {
    bool active = false;
    /// The name of the settings set that was current (a name, so a removed set cannot dangle).
    std::string rememberedSettings;
    int32_t rememberedLocale = 0;
    bool added = false;
    std::string addedName;
};

struct Library {
    FileTables tables;
    NativeUnits native;
    /// Where the user's measurement system is read; the C library's settings unless a test
    /// puts another in place.
    std::unique_ptr<fmtRegionalSettings> regional;
};

/// The state made when the library loads and dropped (with every spec) when it unloads.
Library& TheLibrary();
/// Drops every table, spec, list and the native-units state, and starts afresh (tests).
void ResetLibrary();

}  // namespace fennick
