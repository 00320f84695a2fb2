// Text elements of TEXT formats: conversions, literals, enumerations, conditions, dates, times.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ferlix/export.h"
#include "ferlix/fmt_bind.h"
#include "ferlix/fmt_code.h"
#include "ferlix/fmt_data_ctrl.h"
#include "ferlix/fmt_type.h"

class fmtSpec;
class fmtText;
class fmtTextConst;

/// An owned list of elements, in order.
using fmtTextList = std::vector<std::unique_ptr<fmtText>>;

/// Element kinds.
enum fmtTextKind : int32_t {
    FMT_TEXT_NONE = 0,
    FMT_TEXT_CHAR = 1,
    FMT_TEXT_STRING = 2,
    FMT_TEXT_FLOAT = 3,
    FMT_TEXT_CONST = 4,
    FMT_TEXT_CONDITIONAL = 5,
    FMT_TEXT_DECIMAL = 6,
    FMT_TEXT_ENUM = 7,
    FMT_TEXT_HEX = 8,
    FMT_TEXT_DATE = 9,
    FMT_TEXT_TIME = 10,
    FMT_TEXT_DIGIT = 11,
    FMT_TEXT_LOCALE_SEPARATOR = 12,
};

/// One element of a TEXT format: formats one field into text, reads its part of an input text
/// back into the raw value, or turns that part into an XML field. A failing UnFormat or
/// ParseAsXML leaves the input position where it was.
class FERLIX_API fmtText : public fmtType {
public:
    fmtText();
    ~fmtText() override;

    virtual std::unique_ptr<fmtText> Clone() const = 0;
    virtual fmtTextKind GetKind() const { return FMT_TEXT_NONE; }
    /// Appends to the request's output text; spec is the owning spec (its precision), or null.
    virtual iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec);
    virtual iFmtCode UnFormat(fmtDataCtrl& request);
    virtual iFmtCode ParseAsXML(fmtDataCtrl& request);
    /// Enumerations append their member names; the others answer 1.
    virtual iFmtCode GetEnumList(fmtStringVector& list) const;
    /// The literal text of constants and locale separators; empty for the others.
    virtual std::string GetText() const { return {}; }
    /// Takes the field's place, unit and the details of its base type from the type tree.
    virtual iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex);

protected:
    fmtText(const fmtText&) = default;

    /// Finds the field in the tree and reads its node: base type, offset and, when the element
    /// has none yet, its unit. The mapped status.
    iFmtCode BindBase(uint32_t tree);

    /// Reads an integer field; 18 beyond the raw data, 9 for a base type without integer value.
    iFmtCode ReadInt(const fmtDataCtrl& request, int32_t* value) const;
    /// The element range check: inside minimum..maximum, or the defined invalid value.
    bool InRange(int32_t value) const;
    /// Traces "Invalid data value" (and the field) at warning level when value is out of range.
    void CheckFormatRange(int32_t value) const;
    bool FactorsInEffect() const;
    /// 18 when the raw data is shorter than the field's offset plus its base-type size.
    iFmtCode SizeCheck(const fmtDataCtrl& request) const;
    /// SizeCheck for a field of the base type given (the caller has read it already).
    iFmtCode SizeCheck(const fmtDataCtrl& request, eNVTType base) const;
    /// The error-level detail line of a failed unformat, with the rest of the input.
    void TraceFailure(iFmtCode code, const char* input) const;
    /// The input up to the lookahead literal (a constant or locale separator), else all of it.
    static std::string_view TakeToLiteral(const fmtDataCtrl& request);
};

/// "%d".
class FERLIX_API fmtTextDecimal : public fmtText {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_DECIMAL; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;

protected:
    /// The number shown for a raw value: scaled, truncated, factors applied and rounded.
    iFmtCode ShownValue(const fmtDataCtrl& request, int64_t* shown) const;
    /// Writes a number read from the input: inverse factors, unscaled, range-checked.
    iFmtCode WriteNumber(fmtDataCtrl& request, double number) const;
};

/// "%x": like "%d" in hexadecimal.
class FERLIX_API fmtTextHex : public fmtTextDecimal {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_HEX; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
};

/// "%f".
class FERLIX_API fmtTextFloat : public fmtText {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_FLOAT; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
    /// UnFormatList of the list {this, unit} (unit null: {this}) in one call. On failure the raw
    /// data is untouched: nothing is written before the last check.
    iFmtCode UnFormatWithUnit(fmtDataCtrl& request, const fmtTextConst* unit);

private:
    iFmtCode UnFormatValue(fmtDataCtrl& request);
};

/// "%c".
class FERLIX_API fmtTextChar : public fmtText {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_CHAR; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
};

/// "%s": a text in an array of characters, never read or written past the array or the raw
/// data.
class FERLIX_API fmtTextString : public fmtText {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_STRING; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;

private:
    iFmtCode Take(const fmtDataCtrl& request, std::string* text) const;
};

/// Literal text.
class FERLIX_API fmtTextConst : public fmtText {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_CONST; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override { return UnFormat(request); }
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
    virtual void SetText(const std::string& text) { text_ = text; }
    std::string GetText() const override { return text_; }
    /// The text itself, not a copy.
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

/// "|": the current list separator.
class FERLIX_API fmtTextLocaleSeparator : public fmtText {
public:
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_LOCALE_SEPARATOR; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override { return UnFormat(request); }
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
    virtual void SetText(const std::string&) {}
    std::string GetText() const override;
};

/// A member of an enumeration.
class FERLIX_API fmtEnumMember {
public:
    fmtEnumMember(std::string name, int32_t value) : name_(std::move(name)), value_(value) {}
    virtual ~fmtEnumMember();
    fmtEnumMember(const fmtEnumMember&) = default;
    fmtEnumMember& operator=(const fmtEnumMember&) = default;
    fmtEnumMember(fmtEnumMember&&) noexcept = default;
    fmtEnumMember& operator=(fmtEnumMember&&) noexcept = default;
    const std::string& GetName() const { return name_; }
    int32_t GetValue() const { return value_; }

private:
    std::string name_;
    int32_t value_;
};

/// "%m": the name of an enumeration member.
class FERLIX_API fmtTextEnum : public fmtText {
public:
    fmtTextEnum() = default;
    fmtTextEnum(const fmtTextEnum& other);
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_ENUM; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    iFmtCode GetEnumList(fmtStringVector& list) const override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;

    const std::string& GetEnumName() const { return enumName_; }
    void SetEnumName(const std::string& name) { enumName_ = name; }
    /// Appends a member (binding reads them in value order); the first of a value names it.
    void AddMember(std::string_view name, int32_t value);
    /// Room for that many more members, for a caller that knows how many it adds.
    void ReserveMembers(std::size_t count);
    /// One member of a batch for AddMembers; the name is copied.
    struct MemberEntry {
        std::string_view name;
        int32_t value;
    };
    /// Appends the members in the order given, with the outcome of AddMember for each in turn.
    void AddMembers(std::span<const MemberEntry> batch);
    std::size_t MemberCount() const;

private:
    struct Members;
    /// The members for a change: a copy when a clone shares them.
    Members& OwnMembers();
    /// 0 and the member of an exact or unique-prefix match; 19 none, 37 more than one.
    iFmtCode Match(const std::string& text, const fmtEnumMember** member) const;

    std::string enumName_;
    // Shared by the clones, which only read them: a clone costs no copy of every member.
    std::shared_ptr<Members> members_;
};

/// The test of a conditional element: one field compared with an integer.
class FERLIX_API fmtCondition {
public:
    fmtCondition();
    virtual ~fmtCondition();
    virtual std::unique_ptr<fmtCondition> Clone() const = 0;
    virtual bool Test(const fmtDataCtrl& request) const;
    virtual bool TestUnformat(const fmtDataCtrl& request) const;
    virtual bool TestValue(const fmtDataCtrl& request, int32_t value) const;
    /// Takes the field's base type, offset and bitfield from the type tree.
    virtual iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex);

    const std::string& GetFieldName() const { return field_.GetFieldName(); }
    void SetFieldName(const std::string& name) { field_.SetFieldName(name); }
    int32_t GetValue() const { return value_; }
    void SetValue(int32_t v) { value_ = v; }
    /// The field read: base type, offset, bitfield and byte order.
    fmtType& Field() { return field_; }
    const fmtType& Field() const { return field_; }

protected:
    fmtCondition(const fmtCondition&) = default;
    /// The field's value, or false when it cannot be read (outside the raw data, or a base type
    /// without integer value).
    bool Read(const fmtDataCtrl& request, int32_t* value) const;
    virtual bool Compare(int32_t fieldValue) const = 0;

private:
    fmtType field_;
    int32_t value_ = 0;
};

class FERLIX_API fmtConditionEqual : public fmtCondition {
public:
    std::unique_ptr<fmtCondition> Clone() const override;

protected:
    bool Compare(int32_t v) const override { return v == GetValue(); }
};

class FERLIX_API fmtConditionNotEqual : public fmtCondition {
public:
    std::unique_ptr<fmtCondition> Clone() const override;

protected:
    bool Compare(int32_t v) const override { return v != GetValue(); }
};

/// A choice between two element lists by a condition.
class FERLIX_API fmtTextConditional : public fmtText {
public:
    /// Takes the condition and both lists over; a list may be empty.
    fmtTextConditional(std::unique_ptr<fmtCondition> condition, fmtTextList trueList,
                       fmtTextList falseList);
    fmtTextConditional(const fmtTextConditional& other);
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_CONDITIONAL; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    void SetByteSwapFlag(bool swap) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;

    const fmtCondition* GetCondition() const { return condition_.get(); }
    const fmtTextList& GetTrueList() const { return trueList_; }
    const fmtTextList& GetFalseList() const { return falseList_; }

private:
    std::unique_ptr<fmtCondition> condition_;
    fmtTextList trueList_;
    fmtTextList falseList_;
};

/// One part of a date or time: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second, 6 fraction.
/// Its number format comes from the picture of its part in the current locale settings.
class FERLIX_API fmtTextDigit : public fmtTextDecimal {
public:
    explicit fmtTextDigit(int32_t part = 0) : part_(part) {}
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_DIGIT; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    int32_t GetPart() const { return part_; }

private:
    iFmtCode UnFormatYear(fmtDataCtrl& request);
    iFmtCode UnFormatMonthName(fmtDataCtrl& request, const std::string& picture);

    int32_t part_;
};

/// A date over three fields (year, month, day), in the short date picture.
class FERLIX_API fmtTextDate : public fmtText {
public:
    fmtTextDate(const std::string& year, const std::string& month, const std::string& day);
    fmtTextDate(const fmtTextDate& other);
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_DATE; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    void SetByteSwapFlag(bool swap) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
    /// The digit elements, in part order.
    fmtTextList& GetDigits() { return digits_; }
    const fmtTextList& GetDigits() const { return digits_; }

private:
    iFmtCode Walk(fmtDataCtrl& request, int mode, const fmtSpec* spec);

    fmtTextList digits_;
};

/// A time over two to four fields (hour, minute, second, fraction), in the time picture.
class FERLIX_API fmtTextTime : public fmtText {
public:
    /// Empty names after the minute leave the second and fraction out.
    fmtTextTime(const std::string& hour, const std::string& minute, const std::string& second = {},
                const std::string& fraction = {});
    fmtTextTime(const fmtTextTime& other);
    std::unique_ptr<fmtText> Clone() const override;
    fmtTextKind GetKind() const override { return FMT_TEXT_TIME; }
    iFmtCode Format(fmtDataCtrl& request, const fmtSpec* spec) override;
    iFmtCode UnFormat(fmtDataCtrl& request) override;
    iFmtCode ParseAsXML(fmtDataCtrl& request) override;
    void SetByteSwapFlag(bool swap) override;
    iFmtCode BindTypeTree(fmtBindContext& context, uint32_t tree, int32_t typeIndex) override;
    fmtTextList& GetDigits() { return digits_; }
    const fmtTextList& GetDigits() const { return digits_; }

private:
    iFmtCode Walk(fmtDataCtrl& request, int mode, const fmtSpec* spec);
    fmtText* Digit(int32_t part) const;

    fmtTextList digits_;
};

/// Formats, unformats or parses a list in order, setting each element's lookahead; the first
/// failing element ends it with its code.
FERLIX_API iFmtCode FormatList(const fmtTextList& list, fmtDataCtrl& request, const fmtSpec* spec);
FERLIX_API iFmtCode UnFormatList(const fmtTextList& list, fmtDataCtrl& request);
FERLIX_API iFmtCode ParseListAsXML(const fmtTextList& list, fmtDataCtrl& request);
FERLIX_API fmtTextList CloneList(const fmtTextList& list);
/// Binds every element in order; the first failure ends it.
FERLIX_API iFmtCode BindList(fmtTextList& list, fmtBindContext& context, uint32_t tree,
                             int32_t typeIndex);
