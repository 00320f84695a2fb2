// Feeds arbitrary hive files to the preferences: every value and set they hold is loaded, saved
// again, and each set's link is turned into its texts and a "ref".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/files/formatter.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/persist.h"
#include "quirram/model/links/report_set.h"

namespace {

std::string gFolder;

class Set : public drf::IReportSet {
public:
    explicit Set(const drf::CLink& location) : location_(location) {}
    bool IsExcluded() const override { return false; }
    const drf::CLink& GetLocation() const override { return location_; }
    CFormatter& GetFormatter() override { return formatter_; }

private:
    const drf::CLink& location_;
    CFormatter formatter_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/quirram-preferences-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    gFolder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    ::setenv("MIRABUS_REGISTRY", gFolder.c_str(), 1);
    ::setenv("MIRABUS_REGISTRY_VOLATILE", (gFolder + "/volatile").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new file each time (written aside and renamed), so the registry reads it afresh.
    const std::string hive = gFolder + "/HKLM.reg";
    const std::string next = hive + ".next";
    if (FILE* f = std::fopen(next.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::rename(next.c_str(), hive.c_str());
    }

    CPersist prefs;
    std::string err;
    prefs.Save(&err);
    prefs.Load(&err);
    for (const auto& [label, options] : prefs.GetSets()) {
        drf::CLink link = options.second;
        link.SetItem(label);
        link.SetFile(label);
        (void)link.GetLocation();
        (void)link.GetUrl();
        (void)link.GetPackageName();
        xml::CElement parent("refs");
        link.WriteRef(Set(link), parent);
        std::string out;
        parent.Write(out);
    }
    return 0;
}
