// libFuzzer entry: any bytes as spidData.xml load or are refused with a reason, never a crash;
// what loads answers its lookups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fuzz/work_folder.h"
#include "xandel/xandel.h"

namespace {

// Runs each fuzz input through a file on disk into a fresh CSpidData2, because Load takes a path
// rather than bytes. A refused load must give a reason and leave no manufacturers or device
// classes; after a successful one, each pair and device class must be found again by its own
// number and name. A broken rule calls abort, which libFuzzer reports as a crash.
const std::string& inputPath() {
    static const std::string path =
        (platform::fuzz::WorkFolder("xandel-fuzz") / "spidData.xml").string();
    return path;
}

void usePairs(CXMLPairCollection& pairs) {
    for (int i = 0; i < pairs.Count(); ++i) {
        const CXMLPair& pair = pairs[i];
        // Asks only for some match, not this very entry: with duplicates the lookup returns the
        // first one.
        if (pairs.FindByNumber(pair.GetNumber()) == nullptr ||
            pairs.Find(pair.GetName()) == nullptr) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!platform::fuzz::WriteInput(inputPath(), data, size)) {
        return 0;
    }

    CSpidData2 spid;
    int result = spid.Load(inputPath());
    if (result < 0) {
        // A refusal leaves nothing behind and says why.
        if (spid.GetLastError().empty() || spid.GetManufacturers()->Count() != 0 ||
            spid.GetDeviceClasses()->Count() != 0) {
            std::abort();
        }
        return 0;
    }
    usePairs(*spid.GetManufacturers());
    usePairs(*spid.GetUsages());
    usePairs(*spid.GetChannelTypes());
    CVarselDeviceClasses2& classes = *spid.GetDeviceClasses();
    for (int i = 0; i < classes.Count(); ++i) {
        const CVarselDeviceClass2& dc = classes[i];
        if (classes.FindByNumber(dc.GetMajor(), dc.GetMinor()) == nullptr ||
            classes.Find(dc.GetName()) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
