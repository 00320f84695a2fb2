// The client side of out-of-process automation: starting the server and the object proxy.
#pragma once

#include <string>

#include "platform/com/unknown.h"

namespace platform::com::detail {

/// Starts `program` with the automation switch and a channel, asks it for an object of
/// `clsid` and returns a proxy for `iid` (IUnknown or IDispatch).
HRESULT createLocalObject(const std::string& program, REFCLSID clsid, REFIID iid, void** ppv);

}  // namespace platform::com::detail
