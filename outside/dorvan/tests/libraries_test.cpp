// The two builds of the library: both load on their own and keep tables of their own.
#include <dlfcn.h>

#include <cstring>

#include "support.h"

namespace {

struct Lib {
    explicit Lib(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Lib() {
        if (handle)
            ::dlclose(handle);
    }
    template <typename F>
    F fn(const char* name) const {
        return reinterpret_cast<F>(::dlsym(handle, name));
    }
    void* handle;
};

using OpenCatalog = VeskErrorCode (*)(const char*, uint8_t, VeskCatalogHandle*);
using CloseCatalog = VeskErrorCode (*)(VeskCatalogHandle);
using ErrorString = VeskErrorCode (*)(VeskErrorCode, char*, uint32_t*);

}  // namespace

TEST(Libraries, DorvanAndDorvanrtAreTwoCopiesOfOneLibrary) {
    Lib dorvan(DORVAN_LIBRARY);
    Lib dorvanrt(DORVANRT_LIBRARY);
    ASSERT_NE(dorvan.handle, nullptr) << ::dlerror();
    ASSERT_NE(dorvanrt.handle, nullptr) << ::dlerror();
    for (const Lib* lib : {&dorvan, &dorvanrt}) {
        auto text = lib->fn<ErrorString>("VeskGetDRFAPIErrorString");
        ASSERT_NE(text, nullptr);
        char buf[64];
        uint32_t len = sizeof buf;
        EXPECT_EQ(text(22, buf, &len), VESK_OK);
        EXPECT_STREQ(buf, "Tree walk incomplete.");
    }
    // Only the Vesk functions are exported.
    EXPECT_EQ(::dlsym(dorvan.handle, "_ZN6dorvan7libraryEv"), nullptr);
    // A handle of one copy means nothing to the other.
    VeskCatalogHandle h = 0;
    ASSERT_EQ(dorvan.fn<OpenCatalog>("VeskOpenCatalog")(dorvan_test::samples().c_str(), 1, &h),
              VESK_OK);
    EXPECT_EQ(dorvanrt.fn<CloseCatalog>("VeskCloseCatalog")(h), VESK_ERR_BAD_PARAMETER);
    EXPECT_EQ(dorvan.fn<CloseCatalog>("VeskCloseCatalog")(h), VESK_OK);
}

extern "C" int dorvanCHeaderCheck(void);

TEST(Libraries, HeaderIsPlainC) {
    EXPECT_EQ(dorvanCHeaderCheck(), 0);
}
