// The system clock and the access library's language table.
#include <ctime>

#include "dorvan/dorvan.h"
#include "quirram/wizard/report_ui.h"
#include "quirram/wizard/services.h"

namespace quirram {

namespace {

class CSystemClock : public IClock {
public:
    std::tm LocalTime() const override {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    }
};

// The names are asked for in US English: "enu" in the key's three high bytes.
constexpr uint32_t kUsEnglishKey = 0x656E7500;

class CVeskLanguageTable : public ILanguageTable {
public:
    bool GetCount(uint32_t& count) override { return VeskGetNumLanguages(&count) == VESK_OK; }
    bool GetInfo(uint32_t index, LanguageInfo& info) override {
        VeskLanguageInfo record{};
        if (VeskGetLanguageInfo(index, kUsEnglishKey, &record) != VESK_OK) {
            return false;
        }
        record.code[3] = '\0';
        record.name[sizeof(record.name) - 1] = '\0';
        info.value = record.key;
        info.key = record.code;
        info.name = record.name;
        return true;
    }
};

}  // namespace

const IClock& SystemClock() {
    static const CSystemClock clock;
    return clock;
}

ILanguageTable& VeskLanguageTable() {
    static CVeskLanguageTable table;
    return table;
}

}  // namespace quirram
