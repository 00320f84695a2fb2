// Helpers that several node classes share: scaling texts and elements, detail-call codes.
#pragma once

#include <cstdint>
#include <string>

#include "dorvan/dorvan.h"
#include "quirram/model/core/vesk_error.h"
#include "quirram/model/core/xml.h"

namespace drf::detail {

/// A detail or node read succeeded: 0, or 22 ("Tree walk incomplete.").
inline bool isRead(const CVeskError& rc) {
    return rc.IsOk(VESK_ERR_WALK_INCOMPLETE);
}

/// a x 10^b, divided rather than multiplied for negative b so that 0.1 stays 0.1.
double scaleFactor(int32_t a, int32_t b);

/// raw x a x 10^b + c, computed the same way.
double scaleValue(double raw, int32_t a, int32_t b, int32_t c);

/// The "scaling" element: "a", "b", "c" and "s" (a x 10^b).
/// Adds the "scaling" element of a, b and c to `parent`.
void addScalingElement(xml::CElement& parent, int32_t a, int32_t b, int32_t c);

}  // namespace drf::detail
