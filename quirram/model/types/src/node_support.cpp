// Helpers that several node classes share.
#include "node_support.h"

#include <cmath>

namespace drf::detail {

namespace {

// Turns an integer factor with a decimal exponent into doubles and writes the scaling as report
// XML; both scale functions take their power of ten from here, with the exponent made non-negative
// first.
double powerOfTen(int32_t exponent) {
    return std::pow(10.0, static_cast<double>(exponent));
}

}  // namespace

double scaleFactor(int32_t a, int32_t b) {
    return b >= 0 ? a * powerOfTen(b) : a / powerOfTen(-b);
}

double scaleValue(double raw, int32_t a, int32_t b, int32_t c) {
    // Raw 3 with a 1 and b -1 gives 3 / 10 = 0.3; multiplying by 0.1 would give
    // 0.30000000000000004.
    double product = raw * a;
    return (b >= 0 ? product * powerOfTen(b) : product / powerOfTen(-b)) + c;
}

void addScalingElement(xml::CElement& parent, int32_t a, int32_t b, int32_t c) {
    xml::CElement* scaling = parent.AddChild("scaling");
    scaling->AddChild("a", a);
    scaling->AddChild("b", b);
    scaling->AddChild("c", c);
    scaling->AddChild("s", scaleFactor(a, b));
}

}  // namespace drf::detail
