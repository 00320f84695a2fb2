// The locale settings that specs and text elements read while they format.
#include "engine_locale.h"

#include <functional>

namespace ferlix {

fmtLocaleSettingsList& EngineLocaleSettings() {
    // Reached for every value formatted and read: after the first call only the guard of one
    // static is read.
    static fmtLocaleSettingsList& list = [] {
        static fmtLocaleSettingsList made;
        made.Init(*MakeSystemRegionalSettings());
        return std::ref(made);
    }();
    return list;
}

std::string CurrentLocaleItem(int32_t lctype) {
    char buffer[64];
    if (EngineLocaleSettings().GetLocaleInfoA(lctype, buffer, sizeof buffer) > 0) {
        return buffer;
    }
    const char* d = fmtLocaleInfoCache::DefaultText(lctype);
    return d != nullptr ? d : "";
}

}  // namespace ferlix
