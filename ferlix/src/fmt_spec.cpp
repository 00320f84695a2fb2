// Format specs: one typed value turned into a presentation and back, one class per kind.
#include "ferlix/fmt_spec.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <typeinfo>

#include "c_number_text.h"
#include "engine_locale.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_trace.h"
#include "platform/base/format.h"
#include "platform/base/numbers.h"
#include "raw_field.h"

namespace {

using ferlix::ReadRawInt;
using ferlix::ReadRawReal;
using ferlix::WriteRawInt;
using ferlix::WriteRawReal;

// Held as a double so that ToFloat compares in double and does not narrow the value before it is
// tested.
constexpr double kFloatMax = std::numeric_limits<float>::max();

// By the limits in FieldHolds, these are all one-byte fields here, NVT_SHORT and NVT_USHORT
// included. The names do not give the width.
bool IsByteType(eNVTType t) {
    return t == NVT_CHAR || t == NVT_UCHAR || t == NVT_SHORT || t == NVT_USHORT || t == NVT_ENUM;
}

// NVT_LONG and NVT_ULONG are 16-bit fields here, as the limits in FieldHolds show. The 32-bit ones
// are NVT_QUAD and NVT_UQUAD.
bool IsWordType(eNVTType t) {
    return t == NVT_LONG || t == NVT_ULONG;
}

// A double as a float without leaving the float's range (beyond it the float is infinite).
float ToFloat(double v) {
    // A NaN fails both comparisons below, so it gets its own branch. The result is the plain quiet
    // NaN, without the sign or payload of the input.
    if (std::isnan(v)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // The comparison is strict, so the largest float itself reaches the cast. Anything beyond must
    // not, since C++ leaves converting an out-of-range double to float undefined.
    if (v > kFloatMax) {
        return std::numeric_limits<float>::infinity();
    }
    if (v < -kFloatMax) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(v);
}

// Halves away from zero, then truncated, as the original rounds.
double RoundHalfAway(double x) {
    // 2.5 becomes 3.0 and then 3, -2.5 becomes -3.0 and then -3, and 0.4 becomes 0.9 and then 0. A
    // NaN or an infinity passes through, so callers test the result before casting it.
    return std::trunc(x > 0 ? x + 0.5 : x - 0.5);
}

// Makes the cast to int32_t defined: NaN and infinities fail. The ends are compared without
// truncating, so 2147483647.5 fails although its whole part would fit.
bool FitsInt32(double v) {
    return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

// Whether an integer field of the base type reads the value back as written.
bool FieldHolds(eNVTType t, int32_t v) {
    // For example, 200 in an NVT_SHORT field is stored as the byte 0xC8 and would read back as
    // -56, so it is refused, while NVT_USHORT takes it.
    switch (t) {
        case NVT_CHAR:
        case NVT_SHORT:
        case NVT_ENUM:
            return v >= INT8_MIN && v <= INT8_MAX;
        case NVT_UCHAR:
        case NVT_USHORT:
            return v >= 0 && v <= UINT8_MAX;
        case NVT_LONG:
            return v >= INT16_MIN && v <= INT16_MAX;
        case NVT_ULONG:
            return v >= 0 && v <= UINT16_MAX;
        // The 32-bit types hold any int32_t bit pattern. Other types also end here, so callers
        // must have filtered the base type already.
        default:
            return true;
    }
}

// memcpy, without a call for the sizes most values have.
void CopyRaw(unsigned char* to, const unsigned char* from, std::size_t n) {
    // With a constant size the compiler can replace each memcpy by a plain load and store. The
    // default case handles other sizes, so the result does not depend on the switch.
    switch (n) {
        case 1:
            std::memcpy(to, from, 1);
            break;
        case 2:
            std::memcpy(to, from, 2);
            break;
        case 4:
            std::memcpy(to, from, 4);
            break;
        case 8:
            std::memcpy(to, from, 8);
            break;
        default:
            std::memcpy(to, from, n);
            break;
    }
}

// The same field read as another base type (a double stored under base type 0).
fmtType As(const fmtType& t, eNVTType base) {
    // Works on a copy, so the offset, range and scaling go along and the spec that was passed in
    // keeps its own base type.
    fmtType copy(t);
    copy.SetBaseType(base);
    return copy;
}

}  // namespace

// fmtDataCtrl's setup for a spec lives here, beside the specs it reads.

fmtDataCtrl::fmtDataCtrl(fmtSpec* spec, bool validate) {
    Init(spec, validate);
}

void fmtDataCtrl::Init(fmtSpec* spec, bool validate) {
    // A null spec is accepted and sets the request up as FMT_NONE with size 0.
    if (spec == nullptr) {
        InitFor(FMT_NONE, 0, validate);
    } else {
        InitFor(spec->GetFormatType(), spec->GetTypeSize(), validate);
    }
}

// fmtSpec

fmtSpec::fmtSpec(const char* name) : formatName_(name) {}
fmtSpec::~fmtSpec() = default;

// The members are listed by hand here and in operator=. A new member must be added to both, or a
// copied spec, and so a clone, silently loses its value.
fmtSpec::fmtSpec(const fmtSpec& other)
    : fmtType(other),
      isNvt_(other.isNvt_),
      precision_(other.precision_),
      formatName_(other.formatName_),
      typeIndex_(other.typeIndex_),
      default_(other.isDefault()),
      measureDefault_(other.measureDefault_) {}

fmtSpec& fmtSpec::operator=(const fmtSpec& other) {
    if (this != &other) {
        fmtType::operator=(other);
        isNvt_ = other.isNvt_;
        precision_ = other.precision_;
        formatName_ = other.formatName_;
        typeIndex_ = other.typeIndex_;
        default_ = other.isDefault();
        measureDefault_ = other.measureDefault_;
    }
    return *this;
}

iFmtCode fmtSpec::ParseAsXML(fmtDataCtrl&) {
    return FMT_NOT_SUPPORTED;
}

// The base class knows no enum fields. The output is nulled so that a caller who deletes it after
// the call does not touch an old pointer.
iFmtCode fmtSpec::GetEnumList(const char*, fmtStringVector** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
    return FMT_FIELD_NOT_FOUND;
}

iFmtCode fmtSpec::GetFieldList(fmtStringVector** out) {
    // A spec without named fields hands out an empty vector rather than null, so the caller can
    // loop over it and delete it without a special case.
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    *out = new fmtStringVector;  // owned by the caller, who deletes it
    return FMT_OK;
}

void fmtSpec::SetFormatName(const char* name) {
    formatName_ = fmtName(name);
}

void fmtSpec::SetTypeIndex(int32_t index) {
    typeIndex_ = index;
}

iFmtCode fmtSpec::SetPrecision(int32_t precision) {
    // -1 means that the spec sets no precision, and fmtSpecFloatText then takes the locale's. The
    // upper end is 17, the number of significant digits that identifies a double exactly. A
    // refused value leaves the old precision in place.
    if (precision < -1 || precision > 17) {
        return FMT_INVALID_PARAMETER;
    }
    precision_ = precision;
    return FMT_OK;
}

// The range binds only when the type defines an invalid value, and that value itself passes. With
// range 0 to 100 and invalid value 255, 50 and 255 pass and 101 fails. With no invalid value
// defined, 101 passes too.
bool fmtSpec::PassesRange(int32_t value) const {
    bool defined = false;
    int32_t invalid = 0;
    GetInvalidValue(&defined, &invalid);
    if (GetBaseType() == NVT_UQUAD) {  // its range is unsigned
        // All three numbers are reinterpreted, not converted by value. A maximum stored as -1
        // therefore counts as 4294967295, and with minimum 0 every value passes.
        auto u = static_cast<uint32_t>(value);
        return (u >= static_cast<uint32_t>(GetMin()) && u <= static_cast<uint32_t>(GetMax())) ||
               !defined || value == invalid;
    }
    return (value >= GetMin() && value <= GetMax()) || !defined || value == invalid;
}

// A value out of range causes a warning in the trace and nothing else: there is no result code,
// and the Format methods that call this go on with the value.
void fmtSpec::FormatRangeCheck(int32_t value) const {
    fmtTrace& tracer = fmtEngineTracer();
    // The message text is fetched and filled in after both tests, so a value in range or a silent
    // tracer costs no string work.
    if (PassesRange(value) || !tracer.Passes(kFmtTraceWarning)) {
        return;
    }
    // The arguments follow the placeholders of the message: value, minimum, maximum. A changed
    // text has to keep that order.
    std::string line = platform::base::format(ferlix::GetMessageText(fmtMsg::kInvalidDataValue),
                                              value, GetMin(), GetMax());
    tracer.Trace(kFmtTraceWarning, line.c_str());
}

// Builds one line from the detail text for the code, the field name if there is one, and the
// input. The callers return the code themselves; this adds just the trace.
void fmtSpec::TraceUnformatFailure(iFmtCode code, const char* input) const {
    fmtTrace& tracer = fmtEngineTracer();
    if (!tracer.Passes(kFmtTraceError)) {
        return;
    }
    std::string line = ferlix::GetMessageText(GetUnformatDetailId(code));
    if (!GetFieldName().empty()) {
        line += platform::base::format(ferlix::GetMessageText(fmtMsg::kFieldText), GetFieldName());
    } else {
        line += ferlix::GetMessageText(fmtMsg::kDataText);
    }
    // The input is appended as it stands and not passed through format(), so a percent sign in it
    // is not taken for a placeholder. A null input adds nothing.
    line += input != nullptr ? input : "";
    tracer.Trace(kFmtTraceError, line.c_str());
}

// The variant for numeric input. fmtSpecReal passes the caller's number before unscaling, so the
// trace shows what was given and not the raw integer.
void fmtSpec::TraceUnformatFailure(iFmtCode code, double value) const {
    fmtTrace& tracer = fmtEngineTracer();
    if (!tracer.Passes(kFmtTraceError)) {
        return;
    }
    std::string line = ferlix::GetMessageText(GetUnformatDetailId(code));
    if (!GetFieldName().empty()) {
        line += platform::base::format(ferlix::GetMessageText(fmtMsg::kFieldFloat), GetFieldName(),
                                       value);
    } else {
        line += platform::base::format(ferlix::GetMessageText(fmtMsg::kDataFloat), value);
    }
    tracer.Trace(kFmtTraceError, line.c_str());
}

iFmtCode fmtSpec::SizeCheck(const fmtDataCtrl& request) const {
    // The sum is made in 64 bits, so a large offset cannot wrap round and pass the test. A
    // two-byte field at offset 4 needs at least 6 bytes of raw data.
    int64_t need = int64_t{GetOffset()} + GetBaseTypeSize();
    if (request.GetRawDataP() == nullptr || GetOffset() < 0 || request.GetRawDataLength() < need) {
        return FMT_EXCEEDS_SIZE;
    }
    return FMT_OK;
}

// fmtSpecInt

fmtSpecInt::fmtSpecInt(const char* name, const char* fieldName) : fmtSpec(name) {
    // A null field name is stored as an empty one, which the trace methods take as a field without
    // a name.
    SetFieldName(fieldName != nullptr ? fieldName : "");
}

std::unique_ptr<fmtSpec> fmtSpecInt::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecInt(*this));
}

iFmtCode fmtSpecInt::Format(fmtDataCtrl& request) {
    eNVTType t = GetBaseType();
    // The binding takes UQUAD, so formatting does too: its 32 bits go into the int unchanged.
    if (!IsByteType(t) && !IsWordType(t) && t != NVT_QUAD && t != NVT_UQUAD) {
        // The refusal changes the spec itself: its base type is now NVT_NONE, which this test
        // refuses as well, so later calls fail the same way until a base type is set again.
        SetBaseType(NVT_NONE);
        return FMT_INCOMPATIBLE_SPEC;
    }
    int32_t v = 0;
    if (iFmtCode rc = ReadRawInt(*this, request.GetRawDataP(), request.GetRawDataLength(), &v);
        rc != FMT_OK) {
        return rc;
    }
    // The 32-bit types skip the range warning. Smaller fields are checked, but the value is handed
    // out either way.
    if (t != NVT_QUAD && t != NVT_UQUAD) {
        FormatRangeCheck(v);
    }
    request.SetDataInt(v);
    return FMT_OK;
}

iFmtCode fmtSpecInt::UnFormat(fmtDataCtrl& request) {
    // The checks run from size to range to base type, and the first to fail decides the code the
    // caller sees. Nothing is written until all have passed.
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return rc;
    }
    int32_t v = request.GetFormatData().i;
    // PassesRange lets the type's invalid value through, so a field can be set to it even under
    // validation.
    if (request.doValidation() && !PassesRange(v)) {
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    eNVTType t = GetBaseType();
    if (!IsByteType(t) && !IsWordType(t) && t != NVT_QUAD && t != NVT_UQUAD) {
        SetBaseType(NVT_NONE);
        return FMT_INCOMPATIBLE_SPEC;
    }
    // Written, such a value would read back as another number: refused whatever the type's
    // invalid value and whether or not validation was asked for.
    if (!FieldHolds(t, v)) {
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    return WriteRawInt(*this, request.GetRawDataP(), request.GetRawDataLength(), v);
}

// fmtSpecReal

fmtSpecReal::fmtSpecReal(const char* name, const char* fieldName) : fmtSpec(name) {
    SetFieldName(fieldName != nullptr ? fieldName : "");
}

std::unique_ptr<fmtSpec> fmtSpecReal::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecReal(*this));
}

iFmtCode fmtSpecReal::Format(fmtDataCtrl& request) {
    eNVTType t = GetBaseType();
    // A float field is handed out as stored, with neither scaling nor a range warning. The integer
    // types below get both.
    if (t == NVT_FLOAT) {
        double v = 0;
        if (iFmtCode rc = ReadRawReal(*this, request.GetRawDataP(), request.GetRawDataLength(), &v);
            rc != FMT_OK) {
            return rc;
        }
        request.SetDataFloat(static_cast<float>(v));  // read from four float bytes: exact
        return FMT_OK;
    }
    // A QUAD field is scaled like the smaller integers, with the range its binding read.
    if (!IsByteType(t) && !IsWordType(t) && t != NVT_QUAD) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    int32_t raw = 0;
    if (iFmtCode rc = ReadRawInt(*this, request.GetRawDataP(), request.GetRawDataLength(), &raw);
        rc != FMT_OK) {
        return rc;
    }
    // Checked before scaling, because the minimum and maximum are compared with the raw integer
    // and not with the scaled number.
    FormatRangeCheck(raw);
    request.SetDataFloat(ToFloat(ScaleData(raw)));
    return FMT_OK;
}

iFmtCode fmtSpecReal::UnFormat(fmtDataCtrl& request) {
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return rc;
    }
    eNVTType t = GetBaseType();
    // The float widens to double exactly, so the checks and the unscaling below add no rounding of
    // their own at this step.
    double input = request.GetFormatData().f;
    unsigned char* raw = request.GetRawDataP();
    int32_t len = request.GetRawDataLength();
    if (t == NVT_FLOAT) {
        // Validated, the float must also fit the integer range the binding gave (32 bits).
        double whole = std::trunc(input);
        // Both pairs of limits must hold. The integer pair is compared with the whole part, so
        // -0.5 counts as 0 and meets a minimum of 0, but it must still meet the floating minimum.
        bool inRange = FitsInt32(input) && whole >= GetMin() && whole <= GetMax() &&
                       input >= GetFlMin() && input <= GetFlMax();
        // A NaN is refused even without validation. Other numbers outside the limits, infinities
        // included, go on to WriteRawReal when validation is off.
        if (std::isnan(input) || (request.doValidation() && !inRange)) {
            TraceUnformatFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
            return FMT_ILLEGAL_DATA_ON_UNFORMAT;
        }
        return WriteRawReal(*this, raw, len, input);
    }
    if (!IsByteType(t) && !IsWordType(t) && t != NVT_QUAD) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    // Undoes the scaling and rounds to the nearest integer. An unscaled 122.99999 becomes 123
    // here, where plain truncation would store 122.
    double v = RoundHalfAway(UnScaleData(input));
    // A value the field cannot hold (or none at all, after a zero multiplier) would read back as
    // another number: refused whether or not validation was asked for.
    bool fits = FitsInt32(v) && FieldHolds(t, static_cast<int32_t>(v));
    // The range is applied directly to the rounded raw value and not through PassesRange. It
    // therefore binds under validation whether or not the type defines an invalid value.
    if (!fits || (request.doValidation() && !(v >= GetMin() && v <= GetMax()))) {
        TraceUnformatFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    return WriteRawInt(*this, raw, len, static_cast<int32_t>(v));
}

// fmtSpecDiscrete

fmtSpecDiscrete::fmtSpecDiscrete(const char* name, const char* fieldName) : fmtSpec(name) {
    SetFieldName(fieldName != nullptr ? fieldName : "");
}

std::unique_ptr<fmtSpec> fmtSpecDiscrete::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecDiscrete(*this));
}

iFmtCode fmtSpecDiscrete::Format(fmtDataCtrl& request) {
    if (!IsByteType(GetBaseType())) {
        SetBaseType(NVT_NONE);
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return rc;
    }
    // Any byte other than zero reads as true, so data that stores true as 255 works as well as
    // data that stores 1.
    request.SetDataDiscrete(request.GetRawDataP()[GetOffset()] != 0);
    return FMT_OK;
}

iFmtCode fmtSpecDiscrete::UnFormat(fmtDataCtrl& request) {
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return rc;
    }
    if (!IsByteType(GetBaseType())) {
        SetBaseType(NVT_NONE);
        return FMT_INCOMPATIBLE_SPEC;
    }
    unsigned char byte = 0;
    fmtData d = request.GetFormatData();
    // Looks at the first byte of the data object without naming the member that was set. memcpy
    // makes that valid whatever the member's type is.
    std::memcpy(&byte, &d, 1);
    // The field receives exactly 0 or 1, whatever nonzero byte the caller's value held.
    request.GetRawDataP()[GetOffset()] = byte != 0 ? 1 : 0;
    return FMT_OK;
}

// fmtSpecString

fmtSpecString::fmtSpecString() {
    // The size includes the terminator, so with offset 0 Format shows at most 30 characters.
    SetTypeSize(31);
}

std::unique_ptr<fmtSpec> fmtSpecString::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecString(*this));
}

iFmtCode fmtSpecString::Format(fmtDataCtrl& request) {
    if (GetTypeSize() <= 0) {
        return FMT_STRING_EXCEEDS;
    }
    const unsigned char* raw = request.GetRawDataP();
    // An offset equal to the raw length is allowed: the loop then does not run and the text is
    // empty.
    if (raw == nullptr || GetOffset() < 0 || GetOffset() > request.GetRawDataLength()) {
        return FMT_EXCEEDS_SIZE;
    }
    // The last byte of the value is its terminator; the raw data may also end sooner.
    int32_t end = std::min(GetTypeSize() - 1, request.GetRawDataLength());
    std::string text;
    // Stops at the first zero byte or at the end, whichever comes first, so raw data without a
    // terminator is not read past its length.
    for (int32_t i = GetOffset(); i < end && raw[i] != 0; ++i) {
        text += static_cast<char>(raw[i]);
    }
    // The text is built apart and assigned at the end, so the failures above leave the request's
    // string as it was.
    request.FormatStringData() = text;
    return FMT_OK;
}

iFmtCode fmtSpecString::UnFormat(fmtDataCtrl& request) {
    // The spec takes the size of the caller's buffer, so a later Format with it reads as far as
    // that buffer goes. This happens before the checks, so a failed call changes the size too.
    SetTypeSize(request.GetRawDataLength());
    const char* input = request.UnFormatStringP();
    std::size_t n = input != nullptr ? std::strlen(input) : 0;
    // One byte is added for the terminator: five characters at offset 2 need a raw length of at
    // least 8.
    if (request.GetRawDataP() == nullptr || GetOffset() < 0 ||
        int64_t{request.GetRawDataLength()} < int64_t(n) + GetOffset() + 1) {
        TraceUnformatFailure(FMT_STRING_EXCEEDS, input);
        return FMT_STRING_EXCEEDS;
    }
    // With a null input n is 0, and memcpy must not be given a null pointer even for zero bytes.
    if (n > 0) {
        std::memcpy(request.GetRawDataP() + GetOffset(), input, n);
    }
    // The terminator is written for an empty input too, which clears the string. Bytes after it
    // keep their old contents.
    request.GetRawDataP()[GetOffset() + static_cast<int32_t>(n)] = 0;
    return FMT_OK;
}

// fmtSpecRaw

fmtSpecRaw::fmtSpecRaw(bool hex, bool packed, char separator, int32_t length)
    : hex_(hex), packed_(packed), separator_(separator), length_(length) {}

std::unique_ptr<fmtSpec> fmtSpecRaw::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecRaw(*this));
}

// Whether the output is packed affects the kind for hex alone; a decimal spec reports FMT_RAW
// either way.
iFmtType fmtSpecRaw::GetFormatType() const {
    if (!hex_) {
        return FMT_RAW;
    }
    return packed_ ? FMT_RAW_HEX_PACKED : FMT_RAW_HEX;
}

iFmtCode fmtSpecRaw::Format(fmtDataCtrl& request) {
    std::string& out = request.FormatStringData();
    out.clear();
    int32_t n = Count();
    const unsigned char* raw = request.GetRawDataP();
    // A spec that covers no bytes succeeds with an empty text even when there is no raw data, so
    // this comes before the null check.
    if (n <= 0) {
        return FMT_OK;
    }
    if (raw == nullptr || GetOffset() < 0 ||
        int64_t{GetOffset()} + n > request.GetRawDataLength()) {
        return FMT_EXCEEDS_SIZE;
    }
    // Packed output needs two digits for each byte because UnFormat cuts it into pairs. The bytes
    // 10 and 255 give "0aff" packed, "a ff" in hex with a space as separator, and "10 255" in
    // decimal.
    const char* conversion = !hex_ ? "%d" : packed_ ? "%02x" : "%x";
    for (int32_t i = 0; i < n; ++i) {
        out += platform::base::format(conversion, unsigned{raw[GetOffset() + i]});
        if (i + 1 < n && !packed_) {
            out += separator_;
        }
    }
    return FMT_OK;
}

// Reads one token for each byte and stores it at once. If a later token fails, the bytes stored
// before it stay: decimal "1 2 300" stores 1 and 2 and then fails.
iFmtCode fmtSpecRaw::UnFormat(fmtDataCtrl& request) {
    const char* p = request.UnFormatStringP();
    if (p == nullptr) {
        p = "";
    }
    // p moves through the text, so the start is kept for the trace, which shows the whole input.
    const char* input = p;
    unsigned char* raw = request.GetRawDataP();
    int32_t count = 0;
    auto fail = [&](iFmtCode code) {
        TraceUnformatFailure(code, input);
        return code;
    };
    // These characters may stand in any number between tokens. The set must match the one in ends,
    // apart from the terminator: a character that ends a token but is not skipped would leave p
    // where it is.
    auto skipped = [&](char c) {
        return c == '\t' || c == ' ' || c == '"' || c == '\'' || c == ',' || c == separator_;
    };
    auto ends = [&](char c) {
        return c == separator_ || c == '\0' || c == ' ' || c == '"' || c == '\'' || c == ',' ||
               c == '\t';
    };
    while (true) {
        while (*p != '\0' && skipped(*p)) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        std::string token;
        // Packed text has no separators, so a token is cut after two characters: "0aff" gives "0a"
        // and "ff". Separators are still accepted, and they end a token early.
        while (!ends(*p) && !(packed_ && token.size() == 2)) {
            token += *p++;
        }
        for (char c : token) {
            // A sign or the x of a "0x" prefix is refused here, before the number is parsed. The
            // cast to unsigned char is needed because the character tests are undefined for
            // negative values.
            bool ok = c == '.' || (hex_ ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                        : std::isdigit(static_cast<unsigned char>(c)) != 0);
            if (!ok) {
                return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
            }
        }
        std::string digits = token.substr(0, 15);
        std::size_t used = 0;
        bool range = false;
        uint32_t value = platform::base::parseUInt32(digits, &used, hex_ ? 16 : 10, &range);
        // Checked for each byte, since the number of tokens is not known beforehand. It comes
        // before the value test, so 300 without room left gives FMT_EXCEEDS_SIZE.
        if (raw == nullptr || int64_t{GetOffset()} + count >= request.GetRawDataLength() ||
            GetOffset() < 0) {
            return fail(FMT_EXCEEDS_SIZE);
        }
        if (range || value > 255) {
            return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
        }
        raw[GetOffset() + count] = static_cast<unsigned char>(value);
        ++count;
    }
    // Packed input has to supply exactly as many bytes as the spec covers. The other forms may
    // supply fewer.
    if (packed_ && count != Count()) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    // Without a fixed length the spec takes its size from the number of bytes just read.
    if (length_ == 0) {
        SetTypeSize(count);
    }
    return FMT_OK;
}

// fmtSpecBinary

fmtSpecBinary::fmtSpecBinary(int32_t size) {
    SetTypeSize(size);
}

std::unique_ptr<fmtSpec> fmtSpecBinary::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecBinary(*this));
}

iFmtCode fmtSpecBinary::Format(fmtDataCtrl& request) {
    // No raw value gives no bytes, not an empty success: as every other kind, 18.
    if (request.GetRawDataP() == nullptr && request.GetRawDataLength() > 0) {
        return FMT_EXCEEDS_SIZE;
    }
    // The whole raw buffer is handed over; neither the offset nor the type size plays a part. An
    // empty buffer with a null pointer gets this far and yields no bytes.
    request.FormatByteData().SetArray(request.GetRawDataP(), request.GetRawDataLength());
    return FMT_OK;
}

iFmtCode fmtSpecBinary::UnFormat(fmtDataCtrl& request) {
    int32_t n = request.GetRawDataLength();
    if (n <= 0) {
        return FMT_OK;
    }
    if (request.GetRawDataP() == nullptr || request.UnFormatByteDataP() == nullptr) {
        return FMT_EXCEEDS_SIZE;
    }
    // The raw length alone sets the count, so the caller's byte data must be at least that long.
    // memmove allows the two buffers to overlap.
    std::memmove(request.GetRawDataP(), request.UnFormatByteDataP(), static_cast<std::size_t>(n));
    return FMT_OK;
}

// fmtSpecUIntText

fmtSpecUIntText::fmtSpecUIntText() {
    SetTypeSize(4);
}

fmtSpecUIntText::fmtSpecUIntText(const char* name) : fmtSpec(name) {
    SetTypeSize(4);
}

// Picks the field by its width in bytes: NVT_USHORT is the one-byte type and NVT_ULONG the 16-bit
// one. Any other size becomes four bytes with no base type set, a combination that UIntField reads
// as NVT_UQUAD.
fmtSpecUIntText::fmtSpecUIntText(int32_t size) {
    if (size == 1) {
        SetTypeSize(1);
        SetBaseType(NVT_USHORT);
    } else if (size == 2) {
        SetTypeSize(2);
        SetBaseType(NVT_ULONG);
    } else {
        SetTypeSize(4);
    }
}

fmtSpecUIntText::fmtSpecUIntText(int32_t minimum, int32_t maximum, int32_t offset, int32_t size,
                                 eNVTType baseType, const char* fieldName) {
    SetMin(minimum);
    SetMax(maximum);
    SetOffset(offset);
    SetTypeSize(size);
    SetBaseType(baseType);
    SetFieldName(fieldName != nullptr ? fieldName : "");
}

std::unique_ptr<fmtSpec> fmtSpecUIntText::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecUIntText(*this));
}

namespace {

// The field of an unsigned text spec: four bytes (base type 0 with type size 4, or a UQUAD
// field, which a built-in spec takes from its template), one byte or 16 bits; none for other
// combinations.
bool UIntField(const fmtType& t, fmtType* field) {
    // The result goes into a separate fmtType, so the spec keeps its own base type. Reading and
    // writing must use that field and not the spec, or a spec with base type NVT_NONE would not be
    // treated as four bytes.
    eNVTType b = t.GetBaseType();
    if (b == NVT_NONE && t.GetTypeSize() == 4) {
        *field = As(t, NVT_UQUAD);
        return true;
    }
    if (b == NVT_UCHAR || b == NVT_USHORT || b == NVT_ULONG || b == NVT_UQUAD) {
        *field = t;
        return true;
    }
    return false;
}

// Whether a four-byte unsigned value lies in the type's range or is its invalid value. Ends in
// order when read unsigned are compared so; a range that is not (the signed full range of a
// built-in format) holds the values whose 32 bits, read signed, lie within it.
bool WideUIntInRange(const fmtType& t, uint32_t value) {
    bool defined = false;
    int32_t invalid = 0;
    t.GetInvalidValue(&defined, &invalid);
    if (value == static_cast<uint32_t>(invalid)) {
        return true;
    }
    const auto low = static_cast<uint32_t>(t.GetMin());
    const auto high = static_cast<uint32_t>(t.GetMax());
    // With minimum 0 and maximum -1 the ends read as 0 and 4294967295, so they are in order and
    // every value passes.
    if (low <= high) {
        return value >= low && value <= high;
    }
    // With -10 and 10 the ends read as 4294967286 and 10, which is out of order. The bits are then
    // compared signed: 4294967290 is -6 and passes, while 11 fails.
    const auto bits = static_cast<int32_t>(value);
    return bits >= t.GetMin() && bits <= t.GetMax();
}

}  // namespace

iFmtCode fmtSpecUIntText::Format(fmtDataCtrl& request) {
    fmtType field;
    if (!UIntField(*this, &field)) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    int32_t v = 0;
    if (iFmtCode rc = ReadRawInt(field, request.GetRawDataP(), request.GetRawDataLength(), &v);
        rc != FMT_OK) {
        return rc;
    }
    FormatRangeCheck(v);
    // Scaled as the unsigned number it is; the text shows 0..4294967295.
    double x = std::trunc(As(field, NVT_UQUAD).ScaleData(v));
    // Written as a negation so that a NaN is caught as well as a negative number; both are shown
    // as 0.
    if (!(x >= 0)) {
        x = 0;
    }
    // The limit is applied before the cast, because converting a double beyond 32 bits to uint32_t
    // is undefined.
    uint32_t shown = x > 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(x);
    request.FormatStringData() = platform::base::format("%lu", shown);
    return FMT_OK;
}

iFmtCode fmtSpecUIntText::UnFormat(fmtDataCtrl& request) {
    fmtType field;
    if (!UIntField(*this, &field)) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    // The width comes from the resolved field, since the spec's own base type may be NVT_NONE.
    if (request.GetRawDataP() == nullptr || GetOffset() < 0 ||
        int64_t{GetOffset()} + ferlix::FieldWidth(field) > request.GetRawDataLength()) {
        return FMT_EXCEEDS_SIZE;
    }
    const char* input = request.UnFormatStringP() != nullptr ? request.UnFormatStringP() : "";
    std::size_t used = 0;
    bool range = false;
    uint32_t value = platform::base::parseUInt32(input, &used, 10, &range);
    // A number past 32 bits would be written as 4294967295, a negative one as its value modulo
    // 2^32: both refused, as no digit is.
    const char* first = input;
    // Steps over blanks and the control characters from tab to carriage return, so that a minus
    // sign after leading white space is found too.
    while (*first == ' ' || (*first >= '\t' && *first <= '\r')) {
        ++first;
    }
    // The number of characters used is tested for zero alone, so text that follows a valid number
    // does not make the input fail.
    if (used == 0 || range || *first == '-') {
        TraceUnformatFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    double v = UnScaleData(static_cast<double>(value));
    bool defined = false;
    int32_t invalid = 0;
    GetInvalidValue(&defined, &invalid);
    // The unscaled number is cut to its whole part, not rounded as in fmtSpecReal: 12.9 is stored
    // as 12.
    double whole = std::trunc(v);
    bool fits = std::isfinite(v) && v >= 0 && v <= 4294967295.0;
    // Four bytes hold values past the signed range that the type's ends are kept in.
    bool inRange = ferlix::FieldWidth(field) == 4
                       ? fits && WideUIntInRange(*this, static_cast<uint32_t>(whole))
                       : (whole >= GetMin() && whole <= GetMax()) || whole == invalid;
    // A number that does not fit 32 unsigned bits is refused in every case, which also keeps the
    // cast below defined. The type's range counts under validation alone.
    if (!fits || (request.doValidation() && !inRange)) {
        TraceUnformatFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    // The value passes through int32_t with its bits unchanged: 4294967295 goes on as -1, which is
    // the same four bytes.
    uint32_t u = static_cast<uint32_t>(whole);
    return WriteRawInt(field, request.GetRawDataP(), request.GetRawDataLength(),
                       static_cast<int32_t>(u));
}

// fmtSpecFloatText

fmtSpecFloatText::fmtSpecFloatText() {
    SetTypeSize(4);
    SetBaseType(NVT_FLOAT);
}

fmtSpecFloatText::fmtSpecFloatText(const char* name) : fmtSpec(name) {
    SetTypeSize(4);
    SetBaseType(NVT_FLOAT);
}

fmtSpecFloatText::fmtSpecFloatText(int32_t size) {
    // Eight bytes mean a double. No base type is set for it, since Format and UnFormat read
    // NVT_NONE as NVT_DOUBLE. The precision of 15 is the number of decimal digits a double can be
    // relied on to keep.
    if (size == 8) {
        SetTypeSize(8);
        SetPrecision(15);
    } else {
        SetTypeSize(4);
        SetBaseType(NVT_FLOAT);
    }
}

fmtSpecFloatText::fmtSpecFloatText(double minimum, double maximum, int32_t offset, int32_t size,
                                   eNVTType baseType, const char* fieldName) {
    SetFlMin(minimum);
    SetFlMax(maximum);
    SetOffset(offset);
    SetTypeSize(size);
    // Any base type other than NVT_FLOAT is stored as NVT_NONE, which means a double in this
    // class. The precision is set for a double that was asked for with NVT_NONE and size 8.
    SetBaseType(baseType == NVT_FLOAT ? NVT_FLOAT : NVT_NONE);
    if (baseType == NVT_NONE && size == 8) {
        SetPrecision(15);
    }
    SetFieldName(fieldName != nullptr ? fieldName : "");
}

std::unique_ptr<fmtSpec> fmtSpecFloatText::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecFloatText(*this));
}

iFmtCode fmtSpecFloatText::Format(fmtDataCtrl& request) {
    double v = 0;
    const unsigned char* raw = request.GetRawDataP();
    int32_t len = request.GetRawDataLength();
    // The base type decides how the bytes are read: NVT_NONE as a double, NVT_FLOAT as a float,
    // NVT_QUAD as an integer that is then scaled. Other types are refused before any text is
    // produced.
    switch (GetBaseType()) {
        case NVT_NONE:
            if (iFmtCode rc = ReadRawReal(As(*this, NVT_DOUBLE), raw, len, &v); rc != FMT_OK) {
                return rc;
            }
            break;
        case NVT_FLOAT:
            if (iFmtCode rc = ReadRawReal(*this, raw, len, &v); rc != FMT_OK) {
                return rc;
            }
            break;
        case NVT_QUAD: {
            int32_t i = 0;
            if (iFmtCode rc = ReadRawInt(*this, raw, len, &i); rc != FMT_OK) {
                return rc;
            }
            // The warning concerns the raw integer, so it has to come before ScaleData.
            FormatRangeCheck(i);
            v = ScaleData(i);
            break;
        }
        default:
            return FMT_INCOMPATIBLE_SPEC;
    }
    const fmtLocaleSettingsList& locale = ferlix::EngineLocaleSettings();
    // A precision of 0 is a setting of its own; a negative one leaves the choice to the engine's
    // locale.
    int32_t precision = GetPrecision() >= 0 ? GetPrecision() : locale.GetFloatPrecision();
    std::string& out = request.FormatStringData();
    // AppendGeneral adds to the string, so text from an earlier call would otherwise stay in
    // front.
    out.clear();
    ferlix::AppendGeneral(out, v, precision, locale.DecimalPoint());
    return FMT_OK;
}

iFmtCode fmtSpecFloatText::UnFormat(fmtDataCtrl& request) {
    eNVTType base = GetBaseType();
    fmtType field = base == NVT_NONE ? As(*this, NVT_DOUBLE) : fmtType(*this);
    if (base != NVT_NONE && base != NVT_FLOAT && base != NVT_QUAD) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    // Without a base type the value is written as a double, so the type size has to be 8.
    if (base == NVT_NONE && GetTypeSize() != 8) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (int64_t{GetOffset()} + ferlix::BaseTypeSize(field.GetBaseType()) >
            request.GetRawDataLength() ||
        request.GetRawDataP() == nullptr || GetOffset() < 0) {
        return FMT_EXCEEDS_SIZE;
    }
    const char* input = request.UnFormatStringP() != nullptr ? request.UnFormatStringP() : "";
    std::size_t used = 0;
    // Reads with the decimal point of the engine's locale, the same that Format writes, so
    // formatted text can be read back.
    double v = ferlix::ReadDouble(input, ferlix::EngineLocaleSettings().DecimalPoint(), &used);
    // These limits apply whether or not validation was asked for. NaN is named separately because
    // it compares false with both ends and would slip through.
    if (used == 0 || std::isnan(v) || v < GetFlMin() || v > GetFlMax()) {
        TraceUnformatFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    unsigned char* raw = request.GetRawDataP();
    int32_t len = request.GetRawDataLength();
    if (base == NVT_QUAD) {
        double whole = std::trunc(v);
        // Tested after the truncation, so 2147483647.9 still fits as 2147483647.
        if (!FitsInt32(whole)) {
            TraceUnformatFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
            return FMT_ILLEGAL_DATA_ON_UNFORMAT;
        }
        return WriteRawInt(field, raw, len, static_cast<int32_t>(whole));
    }
    iFmtCode rc = WriteRawReal(field, raw, len, v);
    // The write can fail after the range check has passed, so that failure is traced here like the
    // ones above.
    if (rc != FMT_OK) {
        TraceUnformatFailure(rc, input);
    }
    return rc;
}

// fmtSpecText

fmtSpecText::fmtSpecText() : elements_(std::make_shared<fmtTextList>()) {}

fmtSpecText::fmtSpecText(const char* name)
    : fmtSpec(name), elements_(std::make_shared<fmtTextList>()) {}

fmtSpecText::fmtSpecText(const char* name, fmtTextList elements)
    : fmtSpec(name), elements_(std::make_shared<fmtTextList>(std::move(elements))) {
    PlanUnFormat();
}

// Shares the given list instead of copying it. It must not be null, as PlanUnFormat dereferences
// it. A setter called later makes a private copy first if the list is still shared.
fmtSpecText::fmtSpecText(const char* name, std::shared_ptr<fmtTextList> elements)
    : fmtSpec(name), elements_(std::move(elements)) {
    PlanUnFormat();
}

// The two unnamed parameters have no effect; callers may pass anything there.
fmtSpecText::fmtSpecText(const char* name, int32_t typeIndex, uint16_t, eNVTType,
                         fmtTextList elements)
    : fmtSpec(name), elements_(std::make_shared<fmtTextList>(std::move(elements))) {
    SetTypeIndex(typeIndex);
    PlanUnFormat();
}

// The plan points into the shared elements, which stay where they are.
fmtSpecText::fmtSpecText(const fmtSpecText& other)
    : fmtSpec(other), elements_(other.elements_), number_(other.number_), unit_(other.unit_) {}

// Copy on write: every change to an element goes through here. If a spec and its clone share a
// list, SetMin on the spec first copies the list, and the clone keeps the old elements with their
// old minimum.
fmtTextList& fmtSpecText::OwnElements() {
    if (elements_.use_count() > 1) {
        elements_ = std::make_shared<fmtTextList>(CloneList(*elements_));
        // The plan still points into the old list, which another spec may free, so it has to be
        // made again for the copy.
        PlanUnFormat();
    } else {
        // A clone on another thread may have let go of them just now: its reads come first.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *elements_;
}

// Looks for the two shapes that UnFormat can read directly: a single float element, or a float
// element followed by a constant. It has to run again whenever elements_ is given another list.
void fmtSpecText::PlanUnFormat() {
    // Cleared first, so that the early return leaves no stale plan and UnFormat takes the general
    // path.
    number_ = nullptr;
    unit_ = nullptr;
    const fmtTextList& elements = *elements_;
    const std::size_t n = elements.size();
    // Exactly these classes: a derived element may read otherwise.
    auto is = [&elements](std::size_t i, const std::type_info& type) {
        const fmtText* element = elements[i].get();
        return element != nullptr && typeid(*element) == type;
    };
    if (n == 0 || n > 2 || !is(0, typeid(fmtTextFloat)) ||
        (n == 2 && !is(1, typeid(fmtTextConst)))) {
        return;
    }
    // The static_cast is valid because the exact class was checked above. A list of one element
    // leaves the unit null.
    number_ = static_cast<fmtTextFloat*>(elements[0].get());
    unit_ = n == 2 ? static_cast<const fmtTextConst*>(elements[1].get()) : nullptr;
}

std::unique_ptr<fmtSpec> fmtSpecText::Clone() const {
    return std::unique_ptr<fmtSpec>(new fmtSpecText(*this));
}

iFmtCode fmtSpecText::Format(fmtDataCtrl& request) {
    // The text from an earlier call is dropped before the list is formatted.
    request.FormatStringData().clear();
    return FormatList(*elements_, request, this);
}

iFmtCode fmtSpecText::UnFormat(fmtDataCtrl& request) {
    // A plan exists for the two simple shapes; any other list goes through UnFormatKept, which can
    // undo partial writes.
    if (number_ != nullptr) {
        // Its failures come before it writes: no copy of the raw data to put back.
        iFmtCode rc = number_->UnFormatWithUnit(request, unit_);
        // Both paths reset this pointer, after a failure too, so the request does not keep one set
        // while this list was read.
        request.SetLookaheadSpecP(nullptr);
        return rc;
    }
    return UnFormatKept(request);
}

// Apart, so that the usual list's path saves no registers for it.
[[gnu::noinline]] iFmtCode fmtSpecText::UnFormatKept(fmtDataCtrl& request) {
    // Makes the conversion all or nothing. The elements write their fields one after another, so
    // if the third fails, the first two have already changed the raw data and are put back from
    // the saved copy.
    unsigned char* raw = request.GetRawDataP();
    int32_t len = request.GetRawDataLength();
    // The raw value as it was, on the stack for the sizes values have.
    unsigned char small[64];
    std::unique_ptr<unsigned char[]> large;
    unsigned char* saved = nullptr;
    // A null pointer or a length that is not positive counts as nothing to save, and then both
    // copies are skipped.
    const std::size_t size = raw != nullptr && len > 0 ? static_cast<std::size_t>(len) : 0;
    if (size > 0) {
        if (size > sizeof small) {
            // Data over 64 bytes is saved on the heap. The allocation does not throw, so running
            // out of memory is returned as a code, before anything has been written.
            large.reset(new (std::nothrow) unsigned char[size]);
            if (!large) {
                return FMT_UNKNOWN_ERROR;
            }
        }
        saved = large ? large.get() : small;
        CopyRaw(saved, raw, size);
    }
    iFmtCode rc = UnFormatList(*elements_, request);
    if (rc != FMT_OK && size > 0) {
        CopyRaw(raw, saved, size);
    }
    request.SetLookaheadSpecP(nullptr);
    return rc;
}

iFmtCode fmtSpecText::ParseAsXML(fmtDataCtrl& request) {
    if (request.GetXMLStringP() == nullptr) {
        return FMT_EXCEEDS_SIZE;
    }
    // An empty list adds no FIELDS element at all, not an empty one.
    if (elements_->empty()) {
        return FMT_OK;
    }
    if (iFmtCode rc = request.AddXMLToString("<FIELDS>"); rc != FMT_OK) {
        return rc;
    }
    iFmtCode rc = ParseListAsXML(*elements_, request);
    request.SetLookaheadSpecP(nullptr);
    // The closing tag is added even when the list has failed, so an opened element is closed where
    // room permits. The list's error takes precedence over one from the closing tag.
    iFmtCode closing = request.AddXMLToString("</FIELDS>");
    return rc != FMT_OK ? rc : closing;
}

const fmtText* fmtSpecText::GetTextField(const char* fieldName, const fmtTextList* list) const {
    // Without a name the result is the sole element of the spec, or null when there are none or
    // several, as there is no way to choose.
    if (fieldName == nullptr || *fieldName == '\0') {
        return elements_->size() == 1 ? elements_->front().get() : nullptr;
    }
    // The outer call passes no list and searches the spec's own; the recursive calls pass the
    // lists nested in an element. The pointer returned belongs to that list, not to the caller.
    const fmtTextList& search = list != nullptr ? *list : *elements_;
    for (const auto& e : search) {
        if (e->GetKind() == FMT_TEXT_CONDITIONAL) {
            // No condition is evaluated: the true list is searched first, then the false list. A
            // name that occurs in both gives the element of the true list.
            const auto* c = static_cast<const fmtTextConditional*>(e.get());
            if (const fmtText* f = GetTextField(fieldName, &c->GetTrueList())) {
                return f;
            }
            if (const fmtText* f = GetTextField(fieldName, &c->GetFalseList())) {
                return f;
            }
        } else if (e->GetKind() == FMT_TEXT_DATE || e->GetKind() == FMT_TEXT_TIME) {
            // Date and time elements are searched by their digit elements; the name of the date or
            // time itself is not compared.
            const fmtTextList& digits = e->GetKind() == FMT_TEXT_DATE
                                            ? static_cast<const fmtTextDate*>(e.get())->GetDigits()
                                            : static_cast<const fmtTextTime*>(e.get())->GetDigits();
            if (const fmtText* f = GetTextField(fieldName, &digits)) {
                return f;
            }
        } else if (e->GetFieldName() == fieldName) {
            return e.get();
        }
    }
    return nullptr;
}

// Makes a spec for one field: the element is cloned into a list of its own, so the new spec does
// not depend on this one. Its name joins type and field, for example "LIMITS.LOW".
std::unique_ptr<fmtSpec> fmtSpecText::CreateFieldSpec(const char* fieldName) const {
    const fmtText* element = GetTextField(fieldName);
    if (element == nullptr) {
        return nullptr;
    }
    fmtTextList one;
    one.push_back(element->Clone());
    std::string name = GetFormatName().TypeName() + "." + element->GetFieldName();
    auto spec = std::make_unique<fmtSpecText>(name.c_str(), std::move(one));
    spec->CopyFieldInfo(*element);
    spec->SetProgramId(GetProgramId());
    spec->SetProgramIdMode(GetProgramIdMode());
    // The qualified name calls the base version directly and passes by any override.
    spec->fmtType::SetTypeSize(GetTypeSize());
    spec->SetTypeIndex(GetTypeIndex());
    spec->SetPrecision(GetPrecision());
    spec->SetIsNvt(GetIsNvt());
    return spec;
}

iFmtCode fmtSpecText::GetEnumList(const char* fieldName, fmtStringVector** out) {
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    const fmtText* element = GetTextField(fieldName);
    // A field that is not found or is not an enum gives FMT_OK and leaves the output as the caller
    // set it, so the caller should null it beforehand.
    if (element == nullptr || element->GetBaseType() != NVT_ENUM) {
        return FMT_OK;
    }
    auto list = std::make_unique<fmtStringVector>();
    // The list is handed over even when this returns an error, so the caller has to delete it in
    // both cases.
    iFmtCode rc = element->GetEnumList(*list);
    *out = list.release();  // owned by the caller
    return rc;
}

namespace {

// Goes down into the same nested lists as GetTextField, in the same order. Both branches of a
// conditional are listed, so a name used in both appears twice.
void CollectFields(const fmtTextList& list, fmtStringVector& out) {
    for (const auto& e : list) {
        switch (e->GetKind()) {
            case FMT_TEXT_CONDITIONAL: {
                const auto* c = static_cast<const fmtTextConditional*>(e.get());
                CollectFields(c->GetTrueList(), out);
                CollectFields(c->GetFalseList(), out);
                break;
            }
            case FMT_TEXT_DATE:
                CollectFields(static_cast<const fmtTextDate*>(e.get())->GetDigits(), out);
                break;
            case FMT_TEXT_TIME:
                CollectFields(static_cast<const fmtTextTime*>(e.get())->GetDigits(), out);
                break;
            case FMT_TEXT_CONST:
            case FMT_TEXT_LOCALE_SEPARATOR:
                break;
            default:
                // Elements without a name are left out, since an empty name could not be used to
                // look one up in GetTextField.
                if (!e->GetFieldName().empty()) {
                    out.push_back(e->GetFieldName());
                }
                break;
        }
    }
}

}  // namespace

iFmtCode fmtSpecText::GetFieldList(fmtStringVector** out) {
    if (out == nullptr) {
        return FMT_INVALID_PARAMETER;
    }
    auto list = std::make_unique<fmtStringVector>();
    CollectFields(*elements_, *list);
    *out = list.release();  // owned by the caller
    return FMT_OK;
}

void fmtSpecText::SetMin(int32_t v) {
    fmtSpec::SetMin(v);
    // With a single element the spec and its element describe the same value, so both get the
    // limit. With several there is no telling which is meant, and the spec alone keeps it.
    if (elements_->size() == 1) {
        OwnElements().front()->SetMin(v);
    }
}

void fmtSpecText::SetMax(int32_t v) {
    fmtSpec::SetMax(v);
    if (elements_->size() == 1) {
        OwnElements().front()->SetMax(v);
    }
}

void fmtSpecText::SetRange(const int32_t range[2]) {
    // Goes through the two setters, so that a single element gets the range as well. The minimum
    // comes first in the array.
    SetMin(range[0]);
    SetMax(range[1]);
}

void fmtSpecText::SetFlMin(double v) {
    fmtSpec::SetFlMin(v);
    // OwnElements comes before the change, so clones that share the list keep their own floating
    // limits.
    if (elements_->size() == 1) {
        OwnElements().front()->SetFlMin(v);
    }
}

void fmtSpecText::SetFlMax(double v) {
    fmtSpec::SetFlMax(v);
    if (elements_->size() == 1) {
        OwnElements().front()->SetFlMax(v);
    }
}

void fmtSpecText::SetByteSwapFlag(bool swap) {
    fmtSpec::SetByteSwapFlag(swap);
    // Unlike the limits, the byte order goes to every element of the list, however many there are.
    // A shared list is copied first, even if the flag does not change.
    for (auto& e : OwnElements()) {
        e->SetByteSwapFlag(swap);
    }
}
