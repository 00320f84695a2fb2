// The locale settings that specs and text elements read while they format.
#include "engine_locale.h"

#include <mutex>

namespace ferlix {

fmtLocaleSettingsList& EngineLocaleSettings() {
    static fmtLocaleSettingsList list;
    static std::once_flag once;
    std::call_once(once, [] { list.Init(*MakeSystemRegionalSettings()); });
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
