// The item factory of a report run: the network variable types, configuration property types,
// enumerations and functional profiles of the item stage.
#pragma once

#include <memory>

#include "quirram/model/sets/set_item.h"

namespace quirram {

/// Installs itself as the sets' item factory while it lives.
class CStandardItems : public drf::IItemFactory {
public:
    CStandardItems();
    ~CStandardItems() override;
    CStandardItems(const CStandardItems&) = delete;
    CStandardItems& operator=(const CStandardItems&) = delete;

    std::unique_ptr<drf::CSetItem> LoadItem(uint32_t kind, drf::CCatalog& catalog, drf::CSet& set,
                                            const drf::CRscFile& file,
                                            const drf::ItemRequest& request) override;

private:
    drf::IItemFactory* previous_;
};

}  // namespace quirram
