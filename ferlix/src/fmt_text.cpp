// Text elements of TEXT formats: conversions, literals, enumerations, conditions.
#include "ferlix/fmt_text.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numeric>

#include "c_number_text.h"
#include "engine_locale.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_trace.h"
#include "platform/base/format.h"
#include "platform/base/numbers.h"
#include "raw_field.h"
#include "xml_text.h"

namespace {

namespace base = platform::base;

// Adds half a unit in the direction of the sign, then cuts off the fraction: 2.5 becomes 3 and
// -2.5 becomes -3. NaN fails the comparison and comes out as NaN, so callers have to test for it
// before they convert the result to an integer.
double RoundHalfAway(double x) {
    return std::trunc(x > 0 ? x + 0.5 : x - 0.5);
}

// Gate for the paths that go through ReadRawInt and WriteRawInt. NVT_FLOAT, NVT_DOUBLE and
// NVT_ARRAY land in the default branch and are refused there or handled by elements of their own.
bool IsIntegerField(eNVTType t) {
    switch (t) {
        case NVT_CHAR:
        case NVT_UCHAR:
        case NVT_SHORT:
        case NVT_USHORT:
        case NVT_LONG:
        case NVT_ULONG:
        case NVT_ENUM:
        case NVT_BITF:
        case NVT_QUAD:
        case NVT_UQUAD:
            return true;
        default:
            return false;
    }
}

// NVT_SHORT belongs to this group: the hexadecimal element masks these types to 8 bits, whereas
// NVT_LONG and NVT_ULONG are masked to 16. fmtTextChar accepts exactly these types as well.
bool IsCharField(eNVTType t) {
    return t == NVT_CHAR || t == NVT_UCHAR || t == NVT_SHORT || t == NVT_USHORT || t == NVT_ENUM;
}

// The cast is needed because UnFormatStringP hands out a reference to the request's pointer and is
// not const; nothing is changed here. A null pointer is read as empty text, so callers may look at
// the first character without a test.
const char* Input(const fmtDataCtrl& r) {
    const char* p = const_cast<fmtDataCtrl&>(r).UnFormatStringP();
    return p != nullptr ? p : "";
}

// Moves the request's own read position, since p is a reference to it. There is no check against
// the end of the text: n must be a count of characters already seen there, as the callers pass it.
void Advance(fmtDataCtrl& r, std::size_t n) {
    const char*& p = r.UnFormatStringP();
    if (p != nullptr) {
        p += n;
    }
}

// The first character after white space, as strtol sees the text.
char FirstSignificant(const char* text) {
    // The terminating NUL is not in the list, so the loop ends with the text, and blank input
    // yields NUL.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
           *text == '\v') {
        ++text;
    }
    return *text;
}

// A hexadecimal number as strtol reads it, sign included; without a sign up to 32 bits
// unsigned, so every pattern "%x" shows reads back.
double ReadHex(const char* text, std::size_t* used, bool* range) {
    // The two ranges together cover -2147483648 to 4294967295, which is why the result is a
    // double. "ffffffff" gives 4294967295 here; WriteNumber later turns it into -1 where the field
    // is a signed 32-bit one.
    if (FirstSignificant(text) == '-') {
        return base::parseInt32(text, used, 16, range);
    }
    return base::parseUInt32(text, used, 16, range);
}

// Date and time pass the byte order on to each of their digit fields.
template <typename Digits>
void SetDigitsByteSwap(Digits& digits, bool swap) {
    for (auto& d : digits) {
        d->SetByteSwapFlag(swap);
    }
}

}  // namespace

// fmtText

fmtText::fmtText() = default;
fmtText::~fmtText() = default;

// Default for an element without a conversion of its own: it appends nothing and reports success,
// so FormatList goes on to the next element.
iFmtCode fmtText::Format(fmtDataCtrl&, const fmtSpec*) {
    return FMT_OK;
}

iFmtCode fmtText::UnFormat(fmtDataCtrl&) {
    return FMT_OK;
}

iFmtCode fmtText::ParseAsXML(fmtDataCtrl&) {
    return FMT_OK;
}

// The list is left untouched. fmtTextEnum overrides this and appends its names.
iFmtCode fmtText::GetEnumList(fmtStringVector&) const {
    return FMT_FORMAT_NOT_FOUND;
}

// The type is tested before the raw data is touched, and *value stays as it was when the type is
// refused. The element itself goes along to ReadRawInt because it carries the field's description.
iFmtCode fmtText::ReadInt(const fmtDataCtrl& request, int32_t* value) const {
    if (!IsIntegerField(GetBaseType())) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    return ferlix::ReadRawInt(*this, request.GetRawDataP(), request.GetRawDataLength(), value);
}

// The declared invalid value passes whatever the limits are, so it has to be tested first.
bool fmtText::InRange(int32_t value) const {
    bool defined = false;
    int32_t invalid = 0;
    GetInvalidValue(&defined, &invalid);
    if (defined && value == invalid) {
        return true;
    }
    // The limits and the value of an unsigned 32-bit field are compared as unsigned numbers. With
    // limits 0 and -1 the upper one means 4294967295, so raw -2, which is 4294967294, passes; a
    // signed comparison would refuse it.
    if (GetBaseType() == NVT_UQUAD) {
        auto u = static_cast<uint32_t>(value);
        return u >= static_cast<uint32_t>(GetMin()) && u <= static_cast<uint32_t>(GetMax());
    }
    return value >= GetMin() && value <= GetMax();
}

// Warns and nothing more: the Format methods go on and show the value even when it lies outside
// the limits. The text is built after the tracer has agreed to the level, so values in range cost
// no string work.
void fmtText::CheckFormatRange(int32_t value) const {
    fmtTrace& tracer = fmtEngineTracer();
    if (InRange(value) || !tracer.Passes(kFmtTraceWarning)) {
        return;
    }
    std::string line =
        base::format(ferlix::GetMessageText(fmtMsg::kInvalidDataValue), value, GetMin(), GetMax());
    if (!GetFieldName().empty()) {
        line += base::format(ferlix::GetMessageText(fmtMsg::kFieldQuoted), GetFieldName());
    }
    // The field name has no length limit here, so the finished line is cut to 511 bytes before it
    // is traced.
    if (line.size() > 511) {
        line.resize(511);
    }
    tracer.Trace(kFmtTraceWarning, line.c_str());
}

// A multiplier of 0 counts as no factors, which also keeps WriteNumber and UnFormatValue from
// dividing by zero. Multiplier 1 with adder 0 changes nothing and is skipped, and with it the
// rounding that goes with the factors.
bool fmtText::FactorsInEffect() const {
    return GetMultiplier() != 0 && !(GetMultiplier() == 1.0 && GetAdder() == 0.0);
}

iFmtCode fmtText::SizeCheck(const fmtDataCtrl& request) const {
    return SizeCheck(request, GetBaseType());
}

// Taking the type as an argument lets a caller that already holds it avoid asking again. The sum
// is made in 64 bits, so an offset near the 32-bit limit cannot wrap: a 4-byte type at offset 6
// needs 10 bytes of raw data.
iFmtCode fmtText::SizeCheck(const fmtDataCtrl& request, eNVTType base) const {
    int64_t need = int64_t{GetOffset()} + ferlix::BaseTypeSize(base);
    if (request.GetRawDataP() == nullptr || GetOffset() < 0 || request.GetRawDataLength() < need) {
        return FMT_EXCEEDS_SIZE;
    }
    return FMT_OK;
}

// Callers pass the position at which their element began, so the line shows the text that could
// not be read. A null input is allowed and adds nothing. The code itself is not changed; returning
// it stays with the caller.
void fmtText::TraceFailure(iFmtCode code, const char* input) const {
    fmtTrace& tracer = fmtEngineTracer();
    if (!tracer.Passes(kFmtTraceError)) {
        return;
    }
    std::string line = ferlix::GetMessageText(GetUnformatDetailId(code));
    if (!GetFieldName().empty()) {
        line += base::format(ferlix::GetMessageText(fmtMsg::kFieldText), GetFieldName());
    } else {
        line += ferlix::GetMessageText(fmtMsg::kDataText);
    }
    line += input != nullptr ? input : "";
    tracer.Trace(kFmtTraceError, line.c_str());
}

namespace {

// The input up to the first occurrence of literal (all of it when there is none), in one pass
// over the input: this runs for every value read.
std::string_view UpTo(const char* input, std::string_view literal) {
    // The returned view points into input, so it lives as long as the input does and not longer.
    // After a partial match the search resumes one character further on, which finds overlapping
    // starts: for literal "aab" in "aaab" the first try stops at the third character, the second
    // one matches, and the result is "a".
    const char* p = input;
    if (!literal.empty()) {
        for (; *p != '\0'; ++p) {
            if (*p != literal[0]) {
                continue;
            }
            std::size_t n = 1;
            // The NUL test keeps the comparison inside the input when the text ends in the middle
            // of a literal.
            while (n < literal.size() && p[n] != '\0' && p[n] == literal[n]) {
                ++n;
            }
            if (n == literal.size()) {
                return {input, static_cast<std::size_t>(p - input)};
            }
        }
    } else {
        p += std::strlen(p);
    }
    return {input, static_cast<std::size_t>(p - input)};
}

}  // namespace

// Depends on the lookahead that UnFormatList and ParseListAsXML set before they call an element.
// The literal is not consumed; that is the next element's work. Without a literal or separator
// behind this element, the whole remaining input is taken.
std::string_view fmtText::TakeToLiteral(const fmtDataCtrl& request) {
    const char* input = Input(request);
    const fmtText* next = request.GetLookaheadSpecP();
    if (next != nullptr && next->GetKind() == FMT_TEXT_CONST) {
        return UpTo(input, static_cast<const fmtTextConst*>(next)->Text());
    }
    if (next != nullptr && next->GetKind() == FMT_TEXT_LOCALE_SEPARATOR) {
        // GetText returns a temporary string. It lasts until UpTo has returned, and the result
        // refers to the input, not to that string.
        return UpTo(input, next->GetText());
    }
    return UpTo(input, {});
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// ReadBefore's search, apart so that the usual literal costs no call.
[[gnu::noinline]] double SearchBefore(const char* text, std::string_view literal, char point,
                                      double v, std::size_t* used, bool* overflow) {
    const std::string_view input = text;
    // Mostly the number holds no character of the literal's first: one pass tells.
    const std::size_t n = *used;
    std::size_t first = 0;
    while (first < n && input[first] != literal[0]) {
        ++first;
    }
    if (first == n) {
        return v;
    }
    // The window reaches literal.size() - 1 characters past the number, so that a literal starting
    // at its last character is still seen whole. For "1200x" and literal "0x", 4 characters were
    // read; the window is 5 long, the literal is found at 3, and the number is read again as 120.
    std::size_t at = input.substr(0, n + literal.size() - 1).find(literal, first);
    // When nothing is found, find returns npos, which is larger than the count, and v stays.
    // Otherwise the second reading replaces *used too, so the caller advances just to the literal.
    if (at < *used) {
        v = ferlix::ReadDouble(input.substr(0, at), point, used, overflow);
    }
    return v;
}

// v, read from input over *used bytes, read again up to the literal when it begins inside them.
inline double ReadBefore(const char* input, std::string_view literal, char point, double v,
                         std::size_t* used, bool* overflow) {
    if (literal.empty()) {
        return v;
    }
    // A number holds blanks only before its first character (or as the regional point), so a
    // literal of a blank and a unit, the usual one, can begin inside it only after blanks.
    const char c = literal[0];
    // For "12.5 mm" and literal " mm" the input starts with a digit, so the value read first is
    // returned without a search. The exception for c == point covers a locale whose decimal point
    // is itself a blank character.
    if (IsBlank(c) && c != point && !IsBlank(input[0])) {
        return v;
    }
    return SearchBefore(input, literal, point, v, used, overflow);
}

// The number at the start of the input as ReadDouble reads it from TakeToLiteral's text. Read
// from the whole input first: only a literal that begins inside what that read can end the
// number sooner (a longer text never reads less), so the input is searched no further.
[[gnu::always_inline]] inline double ReadToLiteral(const fmtDataCtrl& request, const char* text,
                                                   std::size_t* used, bool* overflow) {
    const char point = ferlix::EngineLocaleSettings().DecimalPoint();
    double v = ferlix::ReadDoubleAt(text, point, used, overflow);
    const fmtText* next = request.GetLookaheadSpecP();
    // With no element behind this one, or nothing read, there is no number to shorten.
    if (next == nullptr || *used == 0) {
        return v;
    }
    const fmtTextKind kind = next->GetKind();
    // The kind is tested before the cast, as the lookahead may be an element of another class.
    // Kinds other than the two literals do not limit the number.
    if (kind == FMT_TEXT_CONST) {
        return ReadBefore(text, static_cast<const fmtTextConst*>(next)->Text(), point, v, used,
                          overflow);
    }
    if (kind == FMT_TEXT_LOCALE_SEPARATOR) {
        return ReadBefore(text, next->GetText(), point, v, used, overflow);
    }
    return v;
}

}  // namespace

// fmtTextDecimal

std::unique_ptr<fmtText> fmtTextDecimal::Clone() const {
    return std::make_unique<fmtTextDecimal>(*this);
}

// Goes from raw value to shown value: range warning, scale, cut to a whole number, factors with
// rounding, then the limits of the field's type. Without scaling, raw 7 with multiplier 1.5 and
// adder 0 gives 10.5 and shows as 11. WriteNumber undoes these steps in reverse order.
iFmtCode fmtTextDecimal::ShownValue(const fmtDataCtrl& request, int64_t* shown) const {
    int32_t raw = 0;
    if (iFmtCode rc = ReadInt(request, &raw); rc != FMT_OK) {
        return rc;
    }
    CheckFormatRange(raw);
    double x = std::trunc(ScaleData(raw));
    if (FactorsInEffect()) {
        x = RoundHalfAway(GetMultiplier() * x + GetAdder());
    }
    // Factors can push the result beyond 32 bits; it is then held at the nearest limit rather than
    // wrapped.
    double lo = GetBaseType() == NVT_UQUAD ? 0.0 : -2147483648.0;
    double hi = GetBaseType() == NVT_UQUAD ? 4294967295.0 : 2147483647.0;
    // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it
    // becomes 0 first.
    if (std::isnan(x)) {
        x = 0;
    }
    *shown = static_cast<int64_t>(std::clamp(x, lo, hi));
    return FMT_OK;
}

// The number is appended after ShownValue has succeeded, so a failed read leaves the output as it
// was.
iFmtCode fmtTextDecimal::Format(fmtDataCtrl& request, const fmtSpec*) {
    int64_t v = 0;
    if (iFmtCode rc = ShownValue(request, &v); rc != FMT_OK) {
        return rc;
    }
    request.FormatStringData() += base::toText(v);
    return FMT_OK;
}

// Common last step of reading decimal and hexadecimal text: turns the shown number back into the
// raw value and stores it. The factors are undone first and the scale second, the reverse of
// ShownValue. With multiplier 1.5 and adder 0, a shown 11 gives 7.33, rounds to 7, and is thus the
// raw value that shows as 11.
iFmtCode fmtTextDecimal::WriteNumber(fmtDataCtrl& request, double number) const {
    double v = number;
    const bool hex = GetKind() == FMT_TEXT_HEX;
    const eNVTType t = GetBaseType();
    // A hexadecimal text shows a signed 32-bit or bitfield value, scaled, as the pattern of its
    // 32 bits: read back, the pattern stands for that signed value again.
    if (hex && (t == NVT_QUAD || (t == NVT_BITF && GetBfSigned())) && v >= 2147483648.0 &&
        v <= 4294967295.0) {
        // 4294967295, read from "ffffffff", becomes -1. This comes before the factors are undone
        // because fmtTextHex::Format forms the pattern after applying them.
        v -= 4294967296.0;
    }
    if (FactorsInEffect()) {
        v = RoundHalfAway((v - GetAdder()) / GetMultiplier());
    }
    v = UnScaleData(v);
    // 8- and 16-bit fields are shown by the unsigned pattern of their raw value.
    if (hex) {
        // This correction follows the unscaling, since fmtTextHex::Format masks the raw value
        // before it scales. Raw -1 in an NVT_SHORT field with multiplier 2 shows as 1fe, from 255
        // * 2; read back, 510 / 2 is 255, and 255 - 256 is -1. The bounds lie at half units
        // because v may still have a fraction here.
        if ((t == NVT_CHAR || t == NVT_SHORT || t == NVT_ENUM) && v >= 127.5 && v < 255.5) {
            v -= 256;
        } else if (t == NVT_LONG && v >= 32767.5 && v < 65535.5) {
            v -= 65536;
        }
    }
    bool uquad = GetBaseType() == NVT_UQUAD;
    // The limits apply to the raw value, after factors and scale are undone. Half a unit beyond a
    // limit is tolerated because the fraction is cut off below: with a maximum of 100, 100.4
    // passes and is stored as 100. The invalid value passes even when it lies outside the limits.
    if (request.doValidation()) {
        bool defined = false;
        int32_t invalid = 0;
        GetInvalidValue(&defined, &invalid);
        double lo = uquad ? double(static_cast<uint32_t>(GetMin())) : double(GetMin());
        double hi = uquad ? double(static_cast<uint32_t>(GetMax())) : double(GetMax());
        double inv = uquad ? double(static_cast<uint32_t>(invalid)) : double(invalid);
        bool ok = (v >= lo - 0.5 && v <= hi + 0.5) || (defined && std::trunc(v) == inv);
        if (!ok) {
            return FMT_ILLEGAL_DATA_ON_UNFORMAT;
        }
    }
    double whole = std::trunc(v);
    // A value the field's 32 bits cannot hold is refused, validation or not.
    if (!std::isfinite(whole) || whole < (uquad ? 0.0 : -2147483648.0) ||
        whole > (uquad ? 4294967295.0 : 2147483647.0)) {
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    // A double above 2147483647 cannot be converted straight to int32_t, so an NVT_UQUAD value
    // goes through uint32_t first: 4294967295 is stored as the bit pattern of -1.
    int32_t raw =
        uquad ? static_cast<int32_t>(static_cast<uint32_t>(whole)) : static_cast<int32_t>(whole);
    return ferlix::WriteRawInt(*this, request.GetRawDataP(), request.GetRawDataLength(), raw);
}

// The checks for type and size come before the text is parsed, and the read position moves last,
// so a failure leaves the request at the start of this element. The input goes to the parser
// whole, without regard to the lookahead; the number ends where the digits do.
iFmtCode fmtTextDecimal::UnFormat(fmtDataCtrl& request) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    if (!IsIntegerField(GetBaseType())) {
        return fail(FMT_INCOMPATIBLE_SPEC);
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return fail(rc);
    }
    std::size_t used = 0;
    bool range = false;
    double number = 0;
    if (GetBaseType() == NVT_UQUAD) {
        // The sign is looked for behind leading blanks, so " -5" is refused for an unsigned 32-bit
        // field before parseUInt32 sees it.
        if (FirstSignificant(input) == '-') {
            return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
        }
        number = base::parseUInt32(input, &used, 10, &range);
    } else {
        number = base::parseInt32(input, &used, 10, &range);
    }
    // used == 0 means that no number stands at the start of the input; range means one that the
    // 32-bit type cannot hold.
    if (used == 0 || range) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    if (iFmtCode rc = WriteNumber(request, number); rc != FMT_OK) {
        return fail(rc);
    }
    Advance(request, used);
    return FMT_OK;
}

// Hands the number over as it was shown: scale and factors are not undone, and the raw data is
// neither read nor written. The position moves after AddXMLField has accepted the value.
iFmtCode fmtTextDecimal::ParseAsXML(fmtDataCtrl& request) {
    const char* input = Input(request);
    std::size_t used = 0;
    bool range = false;
    int32_t number = base::parseInt32(input, &used, 10, &range);
    if (used == 0) {
        TraceFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    std::string value;
    ferlix::AppendFixed(value, number, 15);
    if (iFmtCode rc = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), value.c_str());
        rc != FMT_OK) {
        return rc;
    }
    Advance(request, used);
    return FMT_OK;
}

// fmtTextHex

std::unique_ptr<fmtText> fmtTextHex::Clone() const {
    return std::make_unique<fmtTextHex>(*this);
}

// Differs from the decimal element in masking the raw value before scaling, and in showing
// negative results as the 32-bit pattern of the number.
iFmtCode fmtTextHex::Format(fmtDataCtrl& request, const fmtSpec*) {
    int32_t raw = 0;
    if (iFmtCode rc = ReadInt(request, &raw); rc != FMT_OK) {
        return rc;
    }
    // The limits are checked on the value as read, before the mask turns a negative number into a
    // positive one.
    CheckFormatRange(raw);
    eNVTType t = GetBaseType();
    // A negative raw value in a narrow field carries its sign through all 32 bits. Without the
    // mask, -1 in an 8-bit field would show as ffffffff; with it the text is ff, and in a 16-bit
    // field ffff.
    if (IsCharField(t)) {
        raw &= 0xFF;
    } else if (t == NVT_LONG || t == NVT_ULONG) {
        raw &= 0xFFFF;
    }
    double x = std::trunc(ScaleData(raw));
    if (FactorsInEffect()) {
        x = RoundHalfAway(GetMultiplier() * x + GetAdder());
    }
    // As in ShownValue, NaN has to go before the conversion to an integer.
    if (std::isnan(x)) {
        x = 0;
    }
    uint32_t pattern = 0;
    if (t == NVT_UQUAD) {
        pattern = static_cast<uint32_t>(std::clamp(x, 0.0, 4294967295.0));
    } else {
        // The way through int32_t gives negative numbers their two's complement pattern, so -1
        // shows as ffffffff. A negative double converted directly to uint32_t would be undefined.
        pattern =
            static_cast<uint32_t>(static_cast<int32_t>(std::clamp(x, -2147483648.0, 2147483647.0)));
    }
    request.FormatStringData() += base::format("%lx", pattern);
    return FMT_OK;
}

// Same order of checks as the decimal element. WriteNumber recognizes the hexadecimal kind by
// GetKind and then maps the patterns of signed fields back to negative values.
iFmtCode fmtTextHex::UnFormat(fmtDataCtrl& request) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    if (!IsIntegerField(GetBaseType())) {
        return fail(FMT_INCOMPATIBLE_SPEC);
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return fail(rc);
    }
    std::size_t used = 0;
    bool range = false;
    double number = ReadHex(input, &used, &range);
    if (used == 0 || range) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    if (iFmtCode rc = WriteNumber(request, number); rc != FMT_OK) {
        return fail(rc);
    }
    Advance(request, used);
    return FMT_OK;
}

// The XML field receives the number in decimal digits: "ff" is passed on as 255. The sign mapping
// of WriteNumber does not take place here, so the pattern stays a positive number whatever the
// field's type is.
iFmtCode fmtTextHex::ParseAsXML(fmtDataCtrl& request) {
    const char* input = Input(request);
    if (!IsIntegerField(GetBaseType())) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    std::size_t used = 0;
    bool range = false;
    double number = ReadHex(input, &used, &range);
    if (used == 0 || range) {
        TraceFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    // int64_t holds both ranges that ReadHex can return, so the conversion loses nothing.
    std::string value = base::toText(static_cast<int64_t>(number));
    if (iFmtCode rc = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), value.c_str());
        rc != FMT_OK) {
        return rc;
    }
    Advance(request, used);
    return FMT_OK;
}

// fmtTextFloat

std::unique_ptr<fmtText> fmtTextFloat::Clone() const {
    return std::make_unique<fmtTextFloat>(*this);
}

// Integer fields are scaled but, unlike in the decimal element, keep their fraction. Real fields
// are read as they are, without scale and without the range warning.
iFmtCode fmtTextFloat::Format(fmtDataCtrl& request, const fmtSpec* spec) {
    eNVTType t = GetBaseType();
    double v = 0;
    bool integer = IsIntegerField(t);
    if (integer) {
        int32_t raw = 0;
        if (iFmtCode rc = ReadInt(request, &raw); rc != FMT_OK) {
            return rc;
        }
        CheckFormatRange(raw);
        v = ScaleData(raw);
    } else if (t == NVT_FLOAT || t == NVT_DOUBLE) {
        if (iFmtCode rc =
                ferlix::ReadRawReal(*this, request.GetRawDataP(), request.GetRawDataLength(), &v);
            rc != FMT_OK) {
            return rc;
        }
    } else {
        return FMT_INCOMPATIBLE_SPEC;
    }
    bool factors = FactorsInEffect();
    if (factors) {
        bool showsZero = false;
        // Multiplier 1.8 and adder 32 turn Celsius into Fahrenheit. 0 degrees Fahrenheit is
        // -17.777... Celsius, which binary numbers cannot hold exactly, so the formula would leave
        // a residue: up to about two millionths for a float. The value that stands for this point
        // is therefore shown as plain 0.
        if (GetMultiplier() == 1.8 && GetAdder() == 32.0) {
            if (integer) {
                // For integer fields the comparison uses the value which the raw integer for -32 /
                // 1.8 stands for, computed by the same ScaleData call as v, so equality is exact.
                showsZero =
                    v ==
                    ScaleData(static_cast<int32_t>(RoundDataToInt(UnScaleData((0 - 32.0) / 1.8))));
            } else if (t == NVT_FLOAT) {
                showsZero = v > -17.77778 && v < -17.77777;
            } else {
                showsZero = v > -17.77777777778 && v < -17.77777777777;
            }
        }
        v = showsZero ? 0.0 : v * GetMultiplier() + GetAdder();
    }
    const fmtLocaleSettingsList& locale = ferlix::EngineLocaleSettings();
    std::string& out = request.FormatStringData();
    // Reals, and integers changed by factors, have no natural number of decimals and are shown
    // with a precision. Unconverted integers get fixed decimals from their scale: an exponent of
    // -2 gives two of them.
    if (!integer || factors) {
        int32_t precision = spec != nullptr ? spec->GetPrecision() : -1;
        // A precision in the spec wins, 0 included. A negative one, or no spec at all, leaves the
        // choice to the locale settings for the field's type.
        if (precision < 0) {
            precision =
                t == NVT_DOUBLE ? locale.GetDoubleFloatPrecision() : locale.GetFloatPrecision();
        }
        ferlix::AppendGeneral(out, v, precision, locale.DecimalPoint());
    } else {
        // As many decimals as the scale has, within what a double can show.
        int decimals = GetScaleFactorExponent() < 0 ? std::min(-GetScaleFactorExponent(), 340) : 0;
        ferlix::AppendFixed(out, v, decimals, locale.DecimalPoint());
    }
    return FMT_OK;
}

// Inline in both callers: the list's usual element costs no call of its own.
[[gnu::always_inline]] inline iFmtCode fmtTextFloat::UnFormatValue(fmtDataCtrl& request) {
    // Kept for the trace line. The request's own position does not move until the value has been
    // stored, so each failure leaves it where the element began.
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    // The base type read once: it is a virtual call, and this runs for every value read.
    const eNVTType t = GetBaseType();
    const bool integer = IsIntegerField(t);
    if (!integer && t != NVT_FLOAT && t != NVT_DOUBLE) {
        return fail(FMT_INCOMPATIBLE_SPEC);
    }
    if (iFmtCode rc = SizeCheck(request, t); rc != FMT_OK) {
        return fail(rc);
    }
    std::size_t used = 0;
    bool overflow = false;
    double v = ReadToLiteral(request, input, &used, &overflow);
    // NaN is refused at once, because later comparisons with it would be false and let it through
    // the magnitude test.
    if (used == 0 || overflow || std::isnan(v)) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    // Reverse of Format: subtract first, then divide. 212 with multiplier 1.8 and adder 32 gives
    // 100.
    if (FactorsInEffect()) {
        v = (v - GetAdder()) / GetMultiplier();
    }
    const bool validate = request.doValidation();
    const bool isDouble = t == NVT_DOUBLE;
    const double smallest = isDouble ? DBL_MIN : FLT_MIN;
    const double largest = isDouble ? DBL_MAX : FLT_MAX;
    // With validation on, a magnitude too small or too large for the type's normal range is
    // refused; zero is exempt since it lies below the smallest one. 1e-40 fails for an NVT_FLOAT
    // field and passes for NVT_DOUBLE. Integer fields are held to the float limits here.
    if (validate && v != 0 && (std::fabs(v) < smallest || std::fabs(v) > largest)) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    unsigned char* raw = request.GetRawDataP();
    int32_t len = request.GetRawDataLength();
    iFmtCode rc = FMT_OK;
    if (integer) {
        // The text may have decimals, so the raw value is rounded here, where WriteNumber cuts.
        // Since r is already whole, the invalid value can be compared directly below.
        double r = RoundDataToInt(UnScaleData(v));
        bool uquad = t == NVT_UQUAD;
        if (validate) {
            bool defined = false;
            int32_t invalid = 0;
            GetInvalidValue(&defined, &invalid);
            double lo = uquad ? double(static_cast<uint32_t>(GetMin())) : double(GetMin());
            double hi = uquad ? double(static_cast<uint32_t>(GetMax())) : double(GetMax());
            double inv = uquad ? double(static_cast<uint32_t>(invalid)) : double(invalid);
            if (!((r >= lo - 0.5 && r <= hi + 0.5) || (defined && r == inv))) {
                return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
            }
        }
        // Applies without validation too: converting a double outside the target type's range to
        // an integer is undefined.
        if (!std::isfinite(r) || r < (uquad ? 0.0 : -2147483648.0) ||
            r > (uquad ? 4294967295.0 : 2147483647.0)) {
            return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
        }
        int32_t value =
            uquad ? static_cast<int32_t>(static_cast<uint32_t>(r)) : static_cast<int32_t>(r);
        rc = ferlix::WriteRawInt(*this, t, raw, len, value);
    } else {
        // GetFlMin and GetFlMax are compared with the value as it will be stored, after the
        // factors have been undone.
        if (validate && (v < -largest || v > largest || v < GetFlMin() || v > GetFlMax())) {
            return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
        }
        rc = ferlix::WriteRawReal(*this, t, raw, len, v);
    }
    if (rc != FMT_OK) {
        return fail(rc);
    }
    Advance(request, used);
    return FMT_OK;
}

iFmtCode fmtTextFloat::UnFormat(fmtDataCtrl& request) {
    return UnFormatValue(request);
}

// Does for a value and its unit what UnFormatList does for two neighbouring elements. The unit is
// set as lookahead so that the number stops in front of it; a null unit means that nothing
// follows.
iFmtCode fmtTextFloat::UnFormatWithUnit(fmtDataCtrl& request, const fmtTextConst* unit) {
    request.SetLookaheadSpecP(const_cast<fmtTextConst*>(unit));
    if (iFmtCode rc = UnFormatValue(request); rc != FMT_OK) {
        return rc;
    }
    if (unit != nullptr) {
        // The same lookahead that UnFormatList gives a last element, as nothing follows the unit
        // in this pair.
        request.SetLookaheadSpecP(nullptr);
        // As fmtTextConst::UnFormat, without its call.
        const char* input = Input(request);
        const std::string& text = unit->Text();
        std::size_t n = 0;
        // Takes as much of the unit as matches and does not fail on the rest: for unit " mm" and
        // remaining text " m", two characters are skipped. This has to stay in step with
        // fmtTextConst::UnFormat.
        while (n < text.size() && input[n] != '\0' && input[n] == text[n]) {
            ++n;
        }
        Advance(request, n);
    }
    return FMT_OK;
}

// The text is changed to the C locale's notation before it goes to AddXMLField and parseDouble.
// With a comma as decimal point, "12,5" is passed on as "12.5".
iFmtCode fmtTextFloat::ParseAsXML(fmtDataCtrl& request) {
    std::string text(TakeToLiteral(request));
    ferlix::EngineLocaleSettings().RegionalToClocaleFloat(text);
    if (iFmtCode rc = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), text.c_str());
        rc != FMT_OK) {
        return rc;
    }
    // The parse serves to learn how many characters belong to the number. The count comes from the
    // converted text but moves the position in the original, so it relies on the conversion
    // keeping the length.
    std::size_t used = 0;
    base::parseDouble(text, &used);
    Advance(request, used);
    return FMT_OK;
}

// fmtTextChar

std::unique_ptr<fmtText> fmtTextChar::Clone() const {
    return std::make_unique<fmtTextChar>(*this);
}

// Shows the byte as a character, without scale or factors. It is read as unsigned, so the range
// check sees 0 to 255 for the signed types too.
iFmtCode fmtTextChar::Format(fmtDataCtrl& request, const fmtSpec*) {
    if (!IsCharField(GetBaseType())) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return rc;
    }
    unsigned char c = request.GetRawDataP()[GetOffset()];
    CheckFormatRange(c);
    request.FormatStringData() += static_cast<char>(c);
    return FMT_OK;
}

iFmtCode fmtTextChar::UnFormat(fmtDataCtrl& request) {
    const char* input = Input(request);
    if (!IsCharField(GetBaseType())) {
        TraceFailure(FMT_INCOMPATIBLE_SPEC, input);
        return FMT_INCOMPATIBLE_SPEC;
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        TraceFailure(rc, input);
        return rc;
    }
    // Takes exactly one character and skips no blanks: a space is a value like any other
    // character.
    auto c = static_cast<unsigned char>(*input);
    if (c == 0) {  // nothing left to read
        TraceFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    // This range test does not depend on doValidation, unlike the one for numbers.
    if (!InRange(c)) {
        TraceFailure(FMT_ILLEGAL_DATA_ON_FORMAT, input);
        return FMT_ILLEGAL_DATA_ON_FORMAT;
    }
    request.GetRawDataP()[GetOffset()] = c;
    Advance(request, 1);
    return FMT_OK;
}

// No size check is needed here, since the raw data is not touched; type, end of input and range
// are tested as in UnFormat.
iFmtCode fmtTextChar::ParseAsXML(fmtDataCtrl& request) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    if (!IsCharField(GetBaseType())) {
        return fail(FMT_INCOMPATIBLE_SPEC);
    }
    auto c = static_cast<unsigned char>(*input);
    if (c == 0) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    if (!InRange(c)) {
        return fail(FMT_ILLEGAL_DATA_ON_FORMAT);
    }
    // The second element makes the single character a terminated string, which is the form
    // AddXMLField is given.
    const char value[2] = {static_cast<char>(c), '\0'};
    if (iFmtCode rc = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), value);
        rc != FMT_OK) {
        return rc;
    }
    Advance(request, 1);
    return FMT_OK;
}

// fmtTextString

std::unique_ptr<fmtText> fmtTextString::Clone() const {
    return std::make_unique<fmtTextString>(*this);
}

iFmtCode fmtTextString::Format(fmtDataCtrl& request, const fmtSpec*) {
    if (GetBaseType() != NVT_ARRAY) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    const unsigned char* raw = request.GetRawDataP();
    // An offset equal to the length is let through and shows as empty text. A larger one has to be
    // refused here, because the difference below would be negative and turn into a huge size for
    // strnlen.
    if (raw == nullptr || GetOffset() < 0 || GetOffset() > request.GetRawDataLength()) {
        return FMT_EXCEEDS_SIZE;
    }
    // The array may be full without a NUL: the text ends with the array or the raw data.
    int32_t n = std::min<int32_t>(GetArrayBound(), request.GetRawDataLength() - GetOffset());
    const char* at = reinterpret_cast<const char*>(raw + GetOffset());
    request.FormatStringData().append(at, strnlen(at, static_cast<std::size_t>(n)));
    return FMT_OK;
}

// A string has no end of its own, so it can be read when a literal, a list separator or nothing
// follows. Before another kind of element its end could not be found, and the format is refused.
iFmtCode fmtTextString::Take(const fmtDataCtrl& request, std::string* text) const {
    const fmtText* next = request.GetLookaheadSpecP();
    if (next != nullptr && next->GetKind() != FMT_TEXT_CONST &&
        next->GetKind() != FMT_TEXT_LOCALE_SEPARATOR) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    *text = std::string(TakeToLiteral(request));
    return FMT_OK;
}

iFmtCode fmtTextString::UnFormat(fmtDataCtrl& request) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    if (GetBaseType() != NVT_ARRAY) {
        return fail(FMT_INCOMPATIBLE_SPEC);
    }
    std::string text;
    if (iFmtCode rc = Take(request, &text); rc != FMT_OK) {
        return fail(rc);
    }
    // A text of exactly the array's length is accepted; it is then stored without a NUL, which
    // Format can read back.
    if (text.size() > GetArrayBound()) {
        return fail(FMT_STRING_EXCEEDS);
    }
    // Computed in 64 bits so that a large offset cannot wrap. All checks come before memcpy, so a
    // refused text leaves the raw data unchanged.
    int64_t end = int64_t{GetOffset()} + static_cast<int64_t>(text.size());
    if (request.GetRawDataP() == nullptr || GetOffset() < 0 || request.GetRawDataLength() < end) {
        return fail(FMT_EXCEEDS_SIZE);
    }
    unsigned char* at = request.GetRawDataP() + GetOffset();
    std::memcpy(at, text.data(), text.size());
    // The NUL is written when both the array and the raw data have room for it. With an array of
    // 5, "abc" gets one behind the c and "abcde" gets none. Bytes behind the NUL keep their old
    // content.
    if (text.size() < GetArrayBound() && end < request.GetRawDataLength()) {
        at[text.size()] = 0;
    }
    Advance(request, text.size());
    return FMT_OK;
}

// Uses the same Take as UnFormat, so both find the same end of the text. The array's length plays
// no part, as nothing is stored in the raw data.
iFmtCode fmtTextString::ParseAsXML(fmtDataCtrl& request) {
    std::string text;
    if (iFmtCode rc = Take(request, &text); rc != FMT_OK) {
        return rc;
    }
    if (iFmtCode rc = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), text.c_str());
        rc != FMT_OK) {
        return rc;
    }
    Advance(request, text.size());
    return FMT_OK;
}

// fmtTextConst

std::unique_ptr<fmtText> fmtTextConst::Clone() const {
    return std::make_unique<fmtTextConst>(*this);
}

iFmtCode fmtTextConst::Format(fmtDataCtrl& request, const fmtSpec*) {
    request.FormatStringData() += text_;
    return FMT_OK;
}

// Never fails: it skips the part of the literal that matches and leaves the rest of the input to
// the next element. A unit left out at the end of the text is therefore accepted.
iFmtCode fmtTextConst::UnFormat(fmtDataCtrl& request) {
    const char* input = Input(request);
    std::size_t n = 0;
    while (n < text_.size() && input[n] != '\0' && input[n] == text_[n]) {
        ++n;
    }
    Advance(request, n);
    return FMT_OK;
}

// fmtTextLocaleSeparator

std::unique_ptr<fmtText> fmtTextLocaleSeparator::Clone() const {
    return std::make_unique<fmtTextLocaleSeparator>(*this);
}

// Asked from the locale on each call, so nothing here keeps an old separator. One character at
// most is used; an empty locale item gives an empty text, which TakeToLiteral treats as no
// literal.
std::string fmtTextLocaleSeparator::GetText() const {
    std::string sep = ferlix::CurrentLocaleItem(LOCALE_SLIST);
    return sep.substr(0, 1);
}

iFmtCode fmtTextLocaleSeparator::Format(fmtDataCtrl& request, const fmtSpec*) {
    request.FormatStringData() += GetText();
    return FMT_OK;
}

// The separator is optional in the input: another character is left in place and the result is
// still FMT_OK.
iFmtCode fmtTextLocaleSeparator::UnFormat(fmtDataCtrl& request) {
    std::string sep = GetText();
    if (!sep.empty() && Input(request)[0] == sep[0]) {
        Advance(request, 1);
    }
    return FMT_OK;
}

// fmtTextEnum

fmtEnumMember::~fmtEnumMember() = default;

// The members in their order, with two indexes of places in that list: by value (the first
// member of each value only) and by name (equal names in their order).
struct fmtTextEnum::Members {
    // The indexes below hold places in this list, not pointers, so they stay right when the list
    // grows and when the whole table is copied.
    std::vector<fmtEnumMember> list;
    std::vector<uint32_t> byValue;
    std::vector<uint32_t> byName;
    // The list is its own value index (each member of its own value, rising), as binding lists
    // a set: byValue stays empty until a member breaks that.
    bool valueOrdered = false;

    // Binary search in whichever index is valid; null when no member has the value. The pointer
    // leads into list and holds until the members change.
    const fmtEnumMember* OfValue(int32_t value) const {
        if (valueOrdered) {
            auto it = std::lower_bound(
                list.begin(), list.end(), value,
                [](const fmtEnumMember& m, int32_t v) { return m.GetValue() < v; });
            return it != list.end() && it->GetValue() == value ? &*it : nullptr;
        }
        auto it = std::lower_bound(byValue.begin(), byValue.end(), value,
                                   [&](uint32_t i, int32_t v) { return list[i].GetValue() < v; });
        return it != byValue.end() && list[*it].GetValue() == value ? &list[*it] : nullptr;
    }
    // The first place in byName whose name is not less than the text.
    std::vector<uint32_t>::const_iterator FirstNotBefore(std::string_view text) const {
        return std::lower_bound(byName.begin(), byName.end(), text,
                                [&](uint32_t i, std::string_view t) {
                                    return std::string_view(list[i].GetName()) < t;
                                });
    }
};

// The copy shares the member table with the original, so cloning costs no copying of names.
// OwnMembers separates the two when one of them is changed.
fmtTextEnum::fmtTextEnum(const fmtTextEnum& other)
    : fmtText(other), enumName_(other.enumName_), members_(other.members_) {}

std::unique_ptr<fmtText> fmtTextEnum::Clone() const {
    return std::make_unique<fmtTextEnum>(*this);
}

std::size_t fmtTextEnum::MemberCount() const {
    return members_ ? members_->list.size() : 0;
}

// Entry point for changes to the table: creates it when there is none, copies it when another
// element shares it. Writing to members_ without this call would change the clones as well.
fmtTextEnum::Members& fmtTextEnum::OwnMembers() {
    if (!members_) {
        members_ = std::make_shared<Members>();
    } else if (members_.use_count() > 1) {
        members_ = std::make_shared<Members>(*members_);
    } else {
        // A clone on another thread may have let go of them just now: its reads come first.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *members_;
}

// Returning early for 0 avoids creating an empty table or copying a shared one for nothing.
void fmtTextEnum::ReserveMembers(std::size_t count) {
    if (count == 0) {
        return;
    }
    Members& m = OwnMembers();
    m.list.reserve(m.list.size() + count);
    m.byValue.reserve(m.byValue.size() + count);
    m.byName.reserve(m.byName.size() + count);
}

void fmtTextEnum::AddMember(std::string_view name, int32_t value) {
    Members& m = OwnMembers();
    // From here on the members may no longer rise in value, so the index left out so far is
    // written down as 0, 1, 2 and so on. This has to happen before the list grows, while the
    // places still match the order of values.
    if (m.valueOrdered) {
        m.byValue.resize(m.list.size());
        std::iota(m.byValue.begin(), m.byValue.end(), 0u);
        m.valueOrdered = false;
    }
    // The place of the new member, taken before it is appended.
    const auto at = static_cast<uint32_t>(m.list.size());
    m.list.emplace_back(std::string(name), value);
    auto byValue =
        std::lower_bound(m.byValue.begin(), m.byValue.end(), value,
                         [&](uint32_t i, int32_t v) { return m.list[i].GetValue() < v; });
    // A value already present keeps its first member in the index. With "Off" and then "Stop",
    // both 0, the value 0 shows as "Off", while both names can still be read.
    if (byValue == m.byValue.end() || m.list[*byValue].GetValue() != value) {
        m.byValue.insert(byValue, at);
    }
    // After the equal names: they keep their order.
    auto byName = std::upper_bound(
        m.byName.begin(), m.byName.end(), name,
        [&](std::string_view n, uint32_t i) { return n < std::string_view(m.list[i].GetName()); });
    m.byName.insert(byName, at);
}

// Equivalent to adding the members one by one, with a shorter way for the first batch of an empty
// table.
void fmtTextEnum::AddMembers(std::span<const MemberEntry> batch) {
    bool rising = true;
    for (std::size_t i = 1; i < batch.size() && rising; ++i) {
        // Strictly less, so two equal values break the order too and take the slow way, which
        // keeps the first of them for lookup.
        rising = batch[i - 1].value < batch[i].value;
    }
    // The short way requires an empty list: it numbers the places from 0 and declares the list as
    // a whole to be ordered by value.
    if (batch.empty() || !rising || MemberCount() != 0) {
        ReserveMembers(batch.size());
        for (const MemberEntry& entry : batch) {
            AddMember(entry.name, entry.value);
        }
        return;
    }
    // The first members, each of its own value and in value order, as binding lists a set:
    // the list is its own value index, and the names are sorted once, equal ones in order.
    Members& m = OwnMembers();
    const std::size_t n = batch.size();
    m.list.reserve(n);
    m.byName.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        m.list.emplace_back(std::string(batch[i].name), batch[i].value);
        m.byName[i] = static_cast<uint32_t>(i);
    }
    m.valueOrdered = true;
    auto nameBefore = [&m](uint32_t a, uint32_t b) {
        return std::string_view(m.list[a].GetName()) < std::string_view(m.list[b].GetName());
    };
    if (n > 32) {
        std::stable_sort(m.byName.begin(), m.byName.end(), nameBefore);
        return;
    }
    // A set has few members: an insertion sort, which is stable, needs no buffer.
    for (std::size_t i = 1; i < n; ++i) {
        // The new place is held aside while greater names move up by one. The comparison is
        // strict, so an equal name is not passed and stays in front.
        const uint32_t at = m.byName[i];
        std::size_t j = i;
        for (; j > 0 && nameBefore(at, m.byName[j - 1]); --j) {
            m.byName[j] = m.byName[j - 1];
        }
        m.byName[j] = at;
    }
}

// Appends the names in the order in which the members were added, not sorted. An enumeration
// without members adds nothing and still reports success.
iFmtCode fmtTextEnum::GetEnumList(fmtStringVector& list) const {
    if (members_) {
        for (const fmtEnumMember& m : members_->list) {
            list.push_back(m.GetName());
        }
    }
    return FMT_OK;
}

iFmtCode fmtTextEnum::Format(fmtDataCtrl& request, const fmtSpec*) {
    if (GetBaseType() != NVT_ENUM) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    int32_t v = 0;
    if (iFmtCode rc = ReadInt(request, &v); rc != FMT_OK) {
        return rc;
    }
    // A value without a member is not an error: it is shown as its number, for example 5 as "5".
    const fmtEnumMember* m = members_ ? members_->OfValue(v) : nullptr;
    request.FormatStringData() += m != nullptr ? m->GetName() : base::toText(v);
    return FMT_OK;
}

// Accepts a full name or an abbreviation that fits one member. With "Run", "Running" and "Stop",
// "Run" is an exact hit, "St" gives "Stop", "R" is not unique and "X" is unknown. *member is set
// together with FMT_OK and otherwise left alone.
iFmtCode fmtTextEnum::Match(const std::string& text, const fmtEnumMember** member) const {
    if (!members_) {
        return FMT_ILLEGAL_ENUM;
    }
    const Members& m = *members_;
    auto first = m.FirstNotBefore(text);
    // The exact name is tried first; without that, "Run" would fail as the start of two names. Of
    // several equal names this is the one added first.
    if (first != m.byName.end() && m.list[*first].GetName() == text) {
        *member = &m.list[*first];
        return FMT_OK;
    }
    const fmtEnumMember* found = nullptr;
    int count = 0;
    // Names with a common beginning stand next to each other in byName, starting at first, so the
    // loop can stop at the first one that does not fit.
    for (auto it = first;
         it != m.byName.end() && m.list[*it].GetName().compare(0, text.size(), text) == 0; ++it) {
        found = &m.list[*it];
        ++count;
    }
    // Empty text is the beginning of any name and would select the sole member of a set with one
    // entry, so it is excluded.
    if (count == 1 && !text.empty()) {
        *member = found;
        return FMT_OK;
    }
    return count == 0 ? FMT_ILLEGAL_ENUM : FMT_NON_UNIQUE_ENUM;
}

iFmtCode fmtTextEnum::UnFormat(fmtDataCtrl& request) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    if (GetBaseType() != NVT_ENUM) {
        return fail(FMT_INCOMPATIBLE_SPEC);
    }
    // Has to come before the address of the byte is formed below: it rejects a null pointer and an
    // offset outside the raw data.
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return fail(rc);
    }
    std::string text(TakeToLiteral(request));
    const fmtEnumMember* member = nullptr;
    iFmtCode rc = Match(text, &member);
    unsigned char* at = request.GetRawDataP() + GetOffset();
    // The low byte of the member's value is stored. The position moves past the text as typed,
    // which may be shorter than the name.
    if (rc == FMT_OK) {
        *at = static_cast<unsigned char>(member->GetValue() & 0xFF);
        Advance(request, text.size());
        return FMT_OK;
    }
    // Validation insists on a known name. Without it, a plain number is accepted below, so that a
    // value Format showed as digits can be read back.
    if (request.doValidation()) {
        return fail(rc);
    }
    std::size_t used = 0;
    int32_t number = base::parseInt32(input, &used);
    // The number must fit a signed byte: -1 is stored as FF, and 200 is refused.
    if (used == 0 || number < -128 || number > 127) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    *at = static_cast<unsigned char>(number & 0xFF);
    Advance(request, used);
    return FMT_OK;
}

iFmtCode fmtTextEnum::ParseAsXML(fmtDataCtrl& request) {
    const char* input = Input(request);
    if (GetBaseType() != NVT_ENUM) {
        return FMT_INCOMPATIBLE_SPEC;
    }
    std::string text(TakeToLiteral(request));
    const fmtEnumMember* member = nullptr;
    iFmtCode rc = Match(text, &member);
    // The XML field receives the member's number, not its name.
    if (rc == FMT_OK) {
        std::string value = base::toText(member->GetValue());
        if (iFmtCode x = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), value.c_str());
            x != FMT_OK) {
            return x;
        }
        Advance(request, text.size());
        return FMT_OK;
    }
    // Same rule as in UnFormat: with validation on, text that names no member is refused and a
    // number is not tried.
    if (request.doValidation()) {
        TraceFailure(rc, input);
        return rc;
    }
    // Checked before anything is appended, so the buffer never holds a refused value.
    std::size_t used = 0;
    int32_t number = base::parseInt32(input, &used);
    if (used == 0 || number < -128 || number > 127) {
        TraceFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, input);
        return FMT_ILLEGAL_DATA_ON_UNFORMAT;
    }
    std::string value = base::toText(number);
    if (iFmtCode x = ferlix::AddXMLField(request, GetFieldName(), GetBaseType(), value.c_str());
        x != FMT_OK) {
        return x;
    }
    Advance(request, used);
    return FMT_OK;
}

// Conditions

fmtCondition::fmtCondition() {
    field_.SetMin(0);
    field_.SetMax(0);
}

fmtCondition::~fmtCondition() = default;

// Reads through the condition's own field, which has its own type and offset and is independent of
// the element shown.
bool fmtCondition::Read(const fmtDataCtrl& request, int32_t* value) const {
    if (!IsIntegerField(field_.GetBaseType())) {
        return false;
    }
    return ferlix::ReadRawInt(field_, request.GetRawDataP(), request.GetRawDataLength(), value) ==
           FMT_OK;
}

// When the field cannot be read, Compare is not asked and the condition does not hold, whatever
// kind of comparison it is.
bool fmtCondition::Test(const fmtDataCtrl& request) const {
    int32_t v = 0;
    return Read(request, &v) && Compare(v);
}

// Looks at the raw data, not at the text being read. A field stored by an earlier element of the
// same list therefore already counts with its new value.
bool fmtCondition::TestUnformat(const fmtDataCtrl& request) const {
    return Test(request);
}

// For callers that have a value at hand; the request is not looked at.
bool fmtCondition::TestValue(const fmtDataCtrl&, int32_t value) const {
    return Compare(value);
}

std::unique_ptr<fmtCondition> fmtConditionEqual::Clone() const {
    return std::make_unique<fmtConditionEqual>(*this);
}

std::unique_ptr<fmtCondition> fmtConditionNotEqual::Clone() const {
    return std::make_unique<fmtConditionNotEqual>(*this);
}

// fmtTextConditional

fmtTextConditional::fmtTextConditional(std::unique_ptr<fmtCondition> condition,
                                       fmtTextList trueList, fmtTextList falseList)
    : condition_(std::move(condition)),
      trueList_(std::move(trueList)),
      falseList_(std::move(falseList)) {}

// Condition and lists are owned through unique pointers, so a copy needs clones of its own; a
// missing condition stays missing.
fmtTextConditional::fmtTextConditional(const fmtTextConditional& other)
    : fmtText(other),
      condition_(other.condition_ ? other.condition_->Clone() : nullptr),
      trueList_(CloneList(other.trueList_)),
      falseList_(CloneList(other.falseList_)) {}

std::unique_ptr<fmtText> fmtTextConditional::Clone() const {
    return std::make_unique<fmtTextConditional>(*this);
}

iFmtCode fmtTextConditional::Format(fmtDataCtrl& request, const fmtSpec* spec) {
    // Without a condition the false list is used. The same choice is made in the two methods
    // below.
    bool holds = condition_ && condition_->Test(request);
    return FormatList(holds ? trueList_ : falseList_, request, spec);
}

iFmtCode fmtTextConditional::UnFormat(fmtDataCtrl& request) {
    // The condition is evaluated once, before the chosen branch stores anything. UnFormatList then
    // sets the lookahead from the branch's own elements.
    bool holds = condition_ && condition_->TestUnformat(request);
    return UnFormatList(holds ? trueList_ : falseList_, request);
}

iFmtCode fmtTextConditional::ParseAsXML(fmtDataCtrl& request) {
    // Tests the condition against the fixed value 1 instead of a field in the raw data.
    bool holds = condition_ && condition_->TestValue(request, 1);
    return ParseListAsXML(holds ? trueList_ : falseList_, request);
}

// Which branch runs is decided later, for each request, so both lists and the condition's field
// must learn the byte order.
void fmtTextConditional::SetByteSwapFlag(bool swap) {
    fmtText::SetByteSwapFlag(swap);
    if (condition_) {
        condition_->Field().SetByteSwapFlag(swap);
    }
    for (auto& e : trueList_) {
        e->SetByteSwapFlag(swap);
    }
    for (auto& e : falseList_) {
        e->SetByteSwapFlag(swap);
    }
}

// Lists

iFmtCode FormatList(const fmtTextList& list, fmtDataCtrl& request, const fmtSpec* spec) {
    // Stops at the first failure. Text appended by earlier elements stays in the output, so a
    // caller that sees an error cannot treat the output as untouched.
    for (const auto& e : list) {
        if (iFmtCode rc = e->Format(request, spec); rc != FMT_OK) {
            return rc;
        }
    }
    return FMT_OK;
}

iFmtCode UnFormatList(const fmtTextList& list, fmtDataCtrl& request) {
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Must be set before the call: TakeToLiteral and ReadToLiteral look at it to find where a
        // value ends. The last element gets null and takes what is left.
        request.SetLookaheadSpecP(i + 1 < n ? list[i + 1].get() : nullptr);
        if (iFmtCode rc = list[i]->UnFormat(request); rc != FMT_OK) {
            return rc;
        }
    }
    return FMT_OK;
}

iFmtCode ParseListAsXML(const fmtTextList& list, fmtDataCtrl& request) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The same lookahead as in UnFormatList, so both ways cut the input at the same places.
        request.SetLookaheadSpecP(i + 1 < list.size() ? list[i + 1].get() : nullptr);
        if (iFmtCode rc = list[i]->ParseAsXML(request); rc != FMT_OK) {
            return rc;
        }
    }
    return FMT_OK;
}

// Each element is cloned through its virtual Clone and keeps its class. The entries must not be
// null.
fmtTextList CloneList(const fmtTextList& list) {
    fmtTextList out;
    out.reserve(list.size());
    for (const auto& e : list) {
        out.push_back(e->Clone());
    }
    return out;
}

// Dates and times

namespace {

// The modes with which the date and time elements go through the locale's picture. RunDigit treats
// a mode other than the first two as XML.
constexpr int kWalkFormat = 0;
constexpr int kWalkUnFormat = 1;
constexpr int kWalkXml = 2;

// The locale's date or time picture, such as a pattern of letter runs and separators, cut to 50
// characters.
std::string Picture(int32_t lctype) {
    std::string p = ferlix::CurrentLocaleItem(lctype);
    if (p.size() > 50) {
        p.resize(50);
    }
    return p;
}

// Finds the run anywhere, also inside a longer one: "yy" is found in "yyyy". Callers that tell the
// two apart have to ask for the longer run.
bool Holds(const std::string& picture, const char* run) {
    return picture.find(run) != std::string::npos;
}

// The length of the run of c that starts at i.
std::size_t RunLength(const std::string& s, std::size_t i) {
    std::size_t j = i;
    while (j < s.size() && s[j] == s[i]) {
        ++j;
    }
    return j - i;
}

// A missing digit field counts as done, so the picture may name a part that the element does not
// have.
iFmtCode RunDigit(fmtText* digit, fmtDataCtrl& request, int mode, const fmtSpec* spec) {
    if (digit == nullptr) {
        return FMT_OK;
    }
    switch (mode) {
        case kWalkFormat:
            return digit->Format(request, spec);
        case kWalkUnFormat:
            return digit->UnFormat(request);
        default:
            return digit->ParseAsXML(request);
    }
}

}  // namespace

std::unique_ptr<fmtText> fmtTextDigit::Clone() const {
    return std::make_unique<fmtTextDigit>(*this);
}

// part_ 0 to 2 are year, month and day and follow the date picture; 3 to 6 are hour, minute,
// second and fraction and follow the time picture. The output is appended at the end, after the
// last possible failure.
iFmtCode fmtTextDigit::Format(fmtDataCtrl& request, const fmtSpec*) {
    if (part_ < 0 || part_ > 6) {
        return FMT_INVALID_BASE_TYPE;
    }
    std::string picture = Picture(part_ <= 2 ? LOCALE_SSHORTDATE : LOCALE_STIMEFORMAT);
    int32_t raw = 0;
    if (iFmtCode rc = ReadInt(request, &raw); rc != FMT_OK) {
        return rc;
    }
    CheckFormatRange(raw);
    double scaled = std::trunc(ScaleData(raw));
    int64_t v = std::isfinite(scaled)
                    ? static_cast<int64_t>(std::clamp(scaled, -2147483648.0, 4294967295.0))
                    : 0;
    // The clamp above reaches to the unsigned limit for the sake of NVT_UQUAD; other types stop at
    // the signed one.
    if (GetBaseType() != NVT_UQUAD && v > INT32_MAX) {
        v = INT32_MAX;
    }
    // A doubled letter in the picture asks for two digits: 7 becomes "07" with "HH" and "7" with
    // "H".
    auto number = [&](char letter) -> std::string {
        std::string two(2, letter);
        return base::format(Holds(picture, two.c_str()) ? "%02lld" : "%lld",
                            static_cast<long long>(v));
    };
    std::string text;
    switch (part_) {
        case 0:
            if (!Holds(picture, "y")) {
                return FMT_BAD_LOCALE_DATA;
            }
            // The longer run is tested first because "yyyy" contains "yy" too. With "yy", 2005 is
            // cut to 5 and then padded to "05".
            if (!Holds(picture, "yyyy") && Holds(picture, "yy")) {
                v %= 100;
            }
            text = number('y');
            break;
        case 1:
            // Three or more letters ask for a name instead of a number. Month 0 gives empty text
            // without an error; other numbers outside 1 to 12 have no name and fail.
            if (Holds(picture, "MMM")) {
                if (v == 0) {
                    break;
                }
                if (v < 1 || v > 12) {
                    return FMT_NO_LOCALE_TEXT;
                }
                int32_t first =
                    Holds(picture, "MMMM") ? LOCALE_SMONTHNAME1 : LOCALE_SABBREVMONTHNAME1;
                // The twelve names have consecutive locale numbers, so month 3 is first + 2.
                text = ferlix::CurrentLocaleItem(first + static_cast<int32_t>(v) - 1);
                if (text.empty()) {
                    return FMT_NO_LOCALE_TEXT;
                }
                if (text.size() > 40) {
                    text.resize(40);
                }
            } else if (Holds(picture, "M")) {
                text = number('M');
            } else {
                return FMT_BAD_LOCALE_DATA;
            }
            break;
        case 2:
            if (!Holds(picture, "d")) {
                return FMT_BAD_LOCALE_DATA;
            }
            text = number('d');
            break;
        case 3: {
            char letter = Holds(picture, "h") ? 'h' : 'H';
            if (!Holds(picture, std::string(1, letter).c_str())) {
                return FMT_BAD_LOCALE_DATA;
            }
            text = number(letter);
            break;
        }
        case 4:
        case 5: {
            char letter = part_ == 4 ? 'm' : 's';
            if (!Holds(picture, std::string(1, letter).c_str())) {
                return FMT_BAD_LOCALE_DATA;
            }
            text = number(letter);
            break;
        }
        default:
            // The fraction has three places: 7 shows as "007", and fmtTextTime::Walk reads it back
            // on the same basis.
            text = base::format("%03lld", static_cast<long long>(v));
            break;
    }
    request.FormatStringData() += text;
    return FMT_OK;
}

iFmtCode fmtTextDigit::UnFormatYear(fmtDataCtrl& request) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    eNVTType t = GetBaseType();
    // The century rule below applies to 16- and 32-bit fields. Other types are read as plain
    // decimal numbers.
    if (t != NVT_LONG && t != NVT_ULONG && t != NVT_QUAD && t != NVT_UQUAD) {
        return fmtTextDecimal::UnFormat(request);
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return fail(rc);
    }
    std::size_t used = 0;
    bool range = false;
    int64_t year = t == NVT_UQUAD ? int64_t{base::parseUInt32(input, &used, 10, &range)}
                                  : int64_t{base::parseInt32(input, &used, 10, &range)};
    if (used == 0 || range) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    // Two digits stand for a year of this or the last century; the range applies to the year
    // they stand for.
    if (year >= 0 && year < 100) {
        year += year > 50 ? 1900 : 2000;
    }
    if (request.doValidation() && t != NVT_UQUAD && !InRange(static_cast<int32_t>(year))) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    if (iFmtCode rc = ferlix::WriteRawInt(*this, request.GetRawDataP(), request.GetRawDataLength(),
                                          static_cast<int32_t>(year));
        rc != FMT_OK) {
        return fail(rc);
    }
    Advance(request, used);
    return FMT_OK;
}

// Compares the typed name with the locale's month names and stores the number of the month that
// fits. The comparison is exact, upper and lower case included.
iFmtCode fmtTextDigit::UnFormatMonthName(fmtDataCtrl& request, const std::string& picture) {
    const char* input = Input(request);
    auto fail = [&](iFmtCode code) {
        TraceFailure(code, input);
        return code;
    };
    // Names are accepted when the picture shows the month as a name; with "M" or "MM", text that
    // is not a number is an error.
    if (!Holds(picture, "MMM")) {
        return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
    }
    if (iFmtCode rc = SizeCheck(request); rc != FMT_OK) {
        return fail(rc);
    }
    std::string separators = " \t" + ferlix::CurrentLocaleItem(LOCALE_SDATE);
    // The name ends at a blank, a tab or any character of the date separator, or else with the
    // input: strcspn treats its second argument as a set of characters.
    std::string name(input, std::strcspn(input, separators.c_str()));
    // The same choice between full and abbreviated names as in Format, so what was shown can be
    // read.
    int32_t first = Holds(picture, "MMMM") ? LOCALE_SMONTHNAME1 : LOCALE_SABBREVMONTHNAME1;
    for (int32_t month = 1; month <= 12; ++month) {
        if (ferlix::CurrentLocaleItem(first + month - 1) != name) {
            continue;
        }
        if (request.doValidation() && !InRange(month)) {
            continue;  // another month of the same name may pass
        }
        // One byte at the field's offset is written, which holds 1 to 12.
        request.GetRawDataP()[GetOffset()] = static_cast<unsigned char>(month);
        Advance(request, name.size());
        return FMT_OK;
    }
    return fail(FMT_ILLEGAL_DATA_ON_UNFORMAT);
}

iFmtCode fmtTextDigit::UnFormat(fmtDataCtrl& request) {
    if (part_ < 0 || part_ > 6) {
        return FMT_INVALID_BASE_TYPE;
    }
    if (part_ == 0) {
        return UnFormatYear(request);
    }
    // Digits or a sign mean a month number even when the picture shows names; anything else, empty
    // input included, is tried as a name.
    if (part_ == 1) {
        const char* input = Input(request);
        char first = FirstSignificant(input);
        bool number = (first >= '0' && first <= '9') || first == '-' || first == '+';
        if (!number) {
            return UnFormatMonthName(request, Picture(LOCALE_SSHORTDATE));
        }
    }
    return fmtTextDecimal::UnFormat(request);
}

// fmtTextDate

fmtTextDate::fmtTextDate(const std::string& year, const std::string& month,
                         const std::string& day) {
    // The order matters: Walk uses the part number as the place in digits_, 0 for year, 1 for
    // month and 2 for day.
    const std::string* names[3] = {&year, &month, &day};
    for (int32_t part = 0; part < 3; ++part) {
        auto d = std::make_unique<fmtTextDigit>(part);
        d->SetFieldName(*names[part]);
        digits_.push_back(std::move(d));
    }
}

fmtTextDate::fmtTextDate(const fmtTextDate& other)
    : fmtText(other), digits_(CloneList(other.digits_)) {}

std::unique_ptr<fmtText> fmtTextDate::Clone() const {
    return std::make_unique<fmtTextDate>(*this);
}

// The picture leads: each run of y, M or d is handled by its digit field, and other characters are
// copied to the output or must stand in the input. "dd.MM.yyyy" runs day, dot, month, dot, year.
// On failure the read position goes back to the start, but raw values already stored by earlier
// parts remain.
iFmtCode fmtTextDate::Walk(fmtDataCtrl& request, int mode, const fmtSpec* spec) {
    std::string picture = Picture(LOCALE_SSHORTDATE);
    const char* start = request.UnFormatStringP();
    for (std::size_t i = 0; i < picture.size();) {
        char c = picture[i];
        std::size_t run = RunLength(picture, i);
        int part = c == 'y' ? 0 : c == 'M' ? 1 : c == 'd' ? 2 : -1;
        if (part >= 0) {
            iFmtCode rc =
                RunDigit(digits_[static_cast<std::size_t>(part)].get(), request, mode, spec);
            if (rc != FMT_OK) {
                request.UnFormatStringP() = start;
                return rc;
            }
            // The whole run counts as one field; how many letters it has is evaluated by the digit
            // itself.
            i += run;
            continue;
        }
        if (mode == kWalkFormat) {
            request.FormatStringData() += c;
        } else {
            const char*& p = request.UnFormatStringP();
            if (p == nullptr || *p != c) {
                // p is the request's own pointer, so the trace has to come before it is set back.
                TraceFailure(FMT_ILLEGAL_DATA_ON_UNFORMAT, p);
                p = start;
                return FMT_ILLEGAL_DATA_ON_UNFORMAT;
            }
            ++p;
        }
        ++i;
    }
    return FMT_OK;
}

iFmtCode fmtTextDate::Format(fmtDataCtrl& request, const fmtSpec* spec) {
    return Walk(request, kWalkFormat, spec);
}

iFmtCode fmtTextDate::UnFormat(fmtDataCtrl& request) {
    return Walk(request, kWalkUnFormat, nullptr);
}

iFmtCode fmtTextDate::ParseAsXML(fmtDataCtrl& request) {
    return Walk(request, kWalkXml, nullptr);
}

void fmtTextDate::SetByteSwapFlag(bool swap) {
    fmtText::SetByteSwapFlag(swap);
    SetDigitsByteSwap(digits_, swap);
}

// fmtTextTime

fmtTextTime::fmtTextTime(const std::string& hour, const std::string& minute,
                         const std::string& second, const std::string& fraction) {
    const std::string* names[4] = {&hour, &minute, &second, &fraction};
    for (int32_t i = 0; i < 4; ++i) {
        // Hour and minute are always there. An empty name for the seconds ends the loop, so a
        // fraction without seconds is not created.
        if (i >= 2 && names[i]->empty()) {
            break;
        }
        auto d = std::make_unique<fmtTextDigit>(3 + i);
        d->SetFieldName(*names[i]);
        digits_.push_back(std::move(d));
    }
}

fmtTextTime::fmtTextTime(const fmtTextTime& other)
    : fmtText(other), digits_(CloneList(other.digits_)) {}

std::unique_ptr<fmtText> fmtTextTime::Clone() const {
    return std::make_unique<fmtTextTime>(*this);
}

// digits_ starts with part 3, the hour. A part below 3 becomes a huge index and yields null, like
// one that was left out.
fmtText* fmtTextTime::Digit(int32_t part) const {
    std::size_t i = static_cast<std::size_t>(part - 3);
    return i < digits_.size() ? digits_[i].get() : nullptr;
}

// Works like the date walk, with two additions: seconds may be missing although the picture has
// them, and a fraction may follow the seconds although the picture has no letter for it.
iFmtCode fmtTextTime::Walk(fmtDataCtrl& request, int mode, const fmtSpec* spec) {
    std::string picture = Picture(LOCALE_STIMEFORMAT);
    std::string decimal = ferlix::CurrentLocaleItem(LOCALE_SDECIMAL).substr(0, 1);
    const char* start = request.UnFormatStringP();
    std::string& out = request.FormatStringData();
    const std::size_t outStart = out.size();
    // For failures found by the walk itself: traces the text at the place where it stopped and
    // then sets the position back. When formatting there is no input to restore.
    auto failWith = [&](iFmtCode rc) {
        if (mode != kWalkFormat) {
            TraceFailure(rc, request.UnFormatStringP());
            request.UnFormatStringP() = start;
        }
        return rc;
    };
    for (std::size_t i = 0; i < picture.size();) {
        char c = picture[i];
        std::size_t run = RunLength(picture, i);
        int32_t part = (c == 'H' || c == 'h') ? 3 : c == 'm' ? 4 : c == 's' ? 5 : -1;
        // With "HH:mm:ss" and no seconds field, the output stands at "12:30:" here and becomes
        // "12:30".
        if (part == 5 && Digit(5) == nullptr) {
            // No seconds: the separator written before them goes too (only one this element
            // wrote).
            if (mode == kWalkFormat && out.size() > outStart) {
                out.pop_back();
            }
            i += run;
            continue;
        }
        if (part >= 0) {
            if (iFmtCode rc = RunDigit(Digit(part), request, mode, spec); rc != FMT_OK) {
                if (mode != kWalkFormat) {
                    request.UnFormatStringP() = start;
                }
                return rc;
            }
            i += run;
            if (part == 5 && Digit(6) != nullptr) {
                if (mode == kWalkFormat) {
                    // The fraction follows the seconds directly, separated by the first character
                    // of the locale's decimal sign.
                    out += decimal;
                    if (iFmtCode rc = Digit(6)->Format(request, spec); rc != FMT_OK) {
                        return rc;
                    }
                    continue;
                }
                const char*& p = request.UnFormatStringP();
                if (p != nullptr && !decimal.empty() && *p == decimal[0]) {
                    ++p;
                    // The digits count as decimals of a second and are brought to three places:
                    // ".5" is read as 500, and ".1234" as 123 with the fourth digit skipped.
                    std::size_t n = std::strspn(p, "0123456789");
                    std::string digits(p, std::min<std::size_t>(n, 3));
                    digits.append(3 - digits.size(), '0');
                    // The digit field reads through the request's pointer, which is turned to the
                    // local buffer for this one call. It must be set back before the buffer goes
                    // out of scope.
                    const char* saved = p;
                    p = digits.c_str();
                    iFmtCode rc = RunDigit(Digit(6), request, mode, spec);
                    // Skips all digits found, not just the three that were used.
                    p = saved + (rc == FMT_OK ? n : 0);
                    if (rc != FMT_OK) {
                        p = start;
                        return rc;
                    }
                } else if (ferlix::EngineLocaleSettings().GetFormatLocale() == FMT_LOCALE_ISO8601) {
                    const char* saved = p;
                    p = "0";
                    iFmtCode rc = RunDigit(Digit(6), request, mode, spec);
                    p = saved;
                    if (rc != FMT_OK) {
                        p = start;
                        return rc;
                    }
                } else {
                    return failWith(FMT_ILLEGAL_DATA_ON_UNFORMAT);
                }
            }
            continue;
        }
        if (mode == kWalkFormat) {
            out += c;
        } else {
            const char*& p = request.UnFormatStringP();
            // The character must be there, with one exception: an element of hour and minute alone
            // may miss the time separator, because the picture still has the one in front of the
            // seconds. "12:30" therefore reads with "HH:mm:ss".
            if (p != nullptr && *p == c) {
                ++p;
            } else if (!(digits_.size() == 2 && c == ferlix::CurrentLocaleItem(LOCALE_STIME)[0])) {
                return failWith(FMT_ILLEGAL_DATA_ON_UNFORMAT);
            }
        }
        ++i;
    }
    return FMT_OK;
}

iFmtCode fmtTextTime::Format(fmtDataCtrl& request, const fmtSpec* spec) {
    return Walk(request, kWalkFormat, spec);
}

iFmtCode fmtTextTime::UnFormat(fmtDataCtrl& request) {
    return Walk(request, kWalkUnFormat, nullptr);
}

iFmtCode fmtTextTime::ParseAsXML(fmtDataCtrl& request) {
    return Walk(request, kWalkXml, nullptr);
}

void fmtTextTime::SetByteSwapFlag(bool swap) {
    fmtText::SetByteSwapFlag(swap);
    SetDigitsByteSwap(digits_, swap);
}
