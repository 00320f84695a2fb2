// Regional settings for tests whose user writes a decimal comma and takes defaults otherwise.
#pragma once

#include <string>

#include "ferlix/fmt_locale_settings.h"

namespace ferlix_test {

class CommaDecimalPoint : public fmtRegionalSettings {
public:
    bool GetItem(fmtLocales source, int32_t lctype, std::string* value) const override {
        if (source == FMT_LOCALE_USER_DEFAULT && lctype == LOCALE_SDECIMAL) {
            *value = ",";
            return true;
        }
        return false;
    }
};

}  // namespace ferlix_test
