// The item factory of a report run.
#include "quirram/model/report/standard_items.h"

namespace quirram {

CStandardItems::CStandardItems() : previous_(drf::SetItemFactory(this)) {}

CStandardItems::~CStandardItems() {
    drf::SetItemFactory(previous_);
}

std::unique_ptr<drf::CSetItem> CStandardItems::LoadItem(uint32_t /*kind*/,
                                                        drf::CCatalog& /*catalog*/,
                                                        drf::CSet& /*set*/,
                                                        const drf::CRscFile& /*file*/,
                                                        const drf::ItemRequest& /*request*/) {
    // The item classes come with the item stage.
    return nullptr;
}

}  // namespace quirram
