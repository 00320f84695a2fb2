// Using COM on a thread and creating objects from their registration: by CLSID or ProgID,
// in process through InprocServer32 or out of process through LocalServer32.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/unknown.h"

namespace platform::com {

inline constexpr uint32_t COINIT_MULTITHREADED = 0x0;
inline constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;

/// Starts COM on the calling thread: S_OK the first time, S_FALSE when it already runs in
/// the same mode (each success needs one CoUninitialize), RPC_E_CHANGED_MODE (not counted)
/// for the other mode. E_INVALIDARG for unknown flags.
HRESULT CoInitializeEx(void* reserved, uint32_t coinit);
/// CoInitializeEx in apartment mode.
HRESULT CoInitialize(void* reserved);
/// Undoes one successful CoInitializeEx of this thread; does nothing when none is left.
void CoUninitialize();

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
inline constexpr uint32_t CLSCTX_ALL = CLSCTX_SERVER;

/// The CLSID that HKCR\<progId>\CLSID names, or the one of the ProgID its CurVer names.
/// CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
/// "{...}" text, or else a ProgID; CO_E_CLASSSTRING when it is neither.
HRESULT CLSIDFromString(std::string_view text, CLSID* clsid);

/// The class object of an in-process class: loads the library that InprocServer32 names (an
/// absolute path; the library stays loaded) and asks its DllGetClassObject.
/// CO_E_NOTINITIALIZED, REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND, CO_E_ERRORINDLL.
HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void* reserved, REFIID iid, void** ppv);

/// A new object of the class. With CLSCTX_INPROC_SERVER in `context` an InprocServer32
/// registration is tried first; with CLSCTX_LOCAL_SERVER a LocalServer32 one: the program it
/// names (an absolute path) is started with "-Automation" and serves this one object; the
/// object answers IUnknown and IDispatch. `outer` must be null. Errors as CoGetClassObject,
/// and CO_E_APPNOTFOUND, CO_E_SERVER_EXEC_FAILURE for a program that cannot be started or
/// does not serve the class.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** ppv);
/// CoCreateInstance by "{CLSID}" text or ProgID.
HRESULT createInstance(std::string_view clsidOrProgId, uint32_t context, REFIID iid, void** ppv);

/// Asks every library loaded for classes whether it can unload (DllCanUnloadNow) and forgets
/// those that can; a later create loads them again.
void CoFreeUnusedLibraries();

}  // namespace platform::com
