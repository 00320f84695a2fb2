// Finding and calling report snap-ins.
#include "snap_in.h"

#include <array>
#include <cstdio>

#include "platform/com.h"
#include "platform/registry.h"

namespace plentor {

namespace com = platform::com;
namespace reg = platform::registry;

namespace {

constexpr com::DISPID kLanguages = 1;
constexpr com::DISPID kReport = 4;

// Ten characters and the terminating null fit the 16 bytes. HRESULT failure codes are negative as
// signed numbers, so the cast gives `%08X` the unsigned value it expects, for example 0x80004005.
std::string hresultText(com::HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

}  // namespace

std::vector<SnapIn> registeredSnapIns() {
    std::vector<SnapIn> out;
    reg::Key root;
    if (reg::Key::root(reg::Hive::LocalMachine)
            .open("SOFTWARE\\Mirabus\\Tamvel\\SnapIns", reg::kRead, root) != reg::kSuccess) {
        // No snap-ins key means no snap-ins: callers get an empty list and cannot tell this from a
        // key without usable subkeys.
        return out;
    }
    std::string name;
    // The index counts subkeys, not results, so a skipped key still moves the loop on. The first
    // index that cannot be enumerated ends it.
    for (uint32_t i = 0; root.enumKey(i, &name) == reg::kSuccess; ++i) {
        reg::Key key;
        SnapIn s{name, {}, {}};
        if (root.open(name, reg::kRead, key) != reg::kSuccess ||
            key.readText("Server", &s.server) != reg::kSuccess || s.server.empty()) {
            continue;
        }
        // The result is ignored on purpose of the listing: only "Server" decides whether a snap-in
        // is kept, "Name" does not.
        key.readText("Name", &s.name);
        out.push_back(std::move(s));
    }
    return out;
}

// The numbers do not run in parallel: item type 6 gives 3 while 5 gives 6. An item type without a
// case, such as 2, gets 1, the whole set.
int32_t reportTypeOf(int16_t itemType) {
    switch (itemType) {
        case 1:
        case 3:
            return 0;
        case 4:
            return 2;
        case 6:
            return 3;
        case 8:
            return 4;
        case 10:
            return 5;
        case 5:
            return 6;
        case 7:
            return 7;
        case 9:
            return 8;
        case 11:
            return 100;
        default:
            return 1;
    }
}

bool runReport(const SnapIn& snapIn, int32_t typeId, const std::string& catalogFolder,
               const std::string& setName, const std::string& item, const std::string& languages,
               std::string* err) {
    com::ComPtr<com::IDispatch> object;
    com::HRESULT hr = com::createInstance(snapIn.server, com::CLSCTX_INPROC_SERVER,
                                          com::IID_IDispatch, object.putVoid());
    // Success alone is not enough, since `object` is dereferenced below; a null pointer is
    // reported with the same message.
    if (com::FAILED(hr) || !object) {
        *err = "The report snap-in \"" + snapIn.server + "\" cannot be created (" +
               hresultText(hr) + ").";
        return false;
    }
    com::putProperty(object.get(), kLanguages, com::Variant(std::string_view(languages)));
    // The call receives this variable's address, so it must live until `callMethod` returns.
    // Nothing reads it afterwards.
    int32_t pointerParam = 0;
    std::array<com::Variant, 5> args = {
        com::Variant(typeId), com::Variant(std::string_view(catalogFolder)),
        com::Variant(std::string_view(setName)), com::Variant(std::string_view(item)),
        com::Variant::byRef(&pointerParam)};
    com::Variant result;
    hr = com::callMethod(object.get(), kReport, args, &result);
    if (com::FAILED(hr)) {
        *err = "The report snap-in \"" + snapIn.server + "\" failed its report (" +
               hresultText(hr) + ").";
        return false;
    }
    return true;
}

}  // namespace plentor
