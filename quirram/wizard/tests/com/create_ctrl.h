// Creates the snap-in's object as its host does: by ProgID, in process.
#pragma once

#include <gtest/gtest.h>

#include "platform/com.h"
#include "quirram/wizard/quirram_ctrl.h"

namespace snapintest {

/// The object through its own interface; null (with a test failure) when it cannot be made.
/// The calling thread has COM initialised.
inline platform::com::ComPtr<quirram::IQuirramCtrl> CreateQuirramCtrl() {
    namespace com = platform::com;
    com::ComPtr<quirram::IQuirramCtrl> ctrl;
    com::CLSID clsid;
    EXPECT_EQ(com::CLSIDFromProgID("Quenvar.Quirram.1", &clsid), com::S_OK);
    EXPECT_EQ(
        com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER,
                              quirram::IQuirramCtrl::kIid, reinterpret_cast<void**>(ctrl.put())),
        com::S_OK);
    return ctrl;
}

}  // namespace snapintest
