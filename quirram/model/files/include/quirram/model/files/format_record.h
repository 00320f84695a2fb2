// One record of a format file: a named display format and its specification text.
#pragma once

#include <string>
#include <string_view>

namespace drf {

/// Finds the first character of `text` that is one of `delimiters`. None: left = the whole
/// text, right = empty, false. Otherwise left and right are the texts before and after it,
/// true. With `trim` both lose their leading and trailing white space.
bool SplitAtDelimiter(const std::string& text, const std::string& delimiters, std::string& left,
                      bool trim, std::string& right);

/// A format record "[*|+]name[#qualifier]: specification; comment". The specification is
/// kept as text; its language belongs to the formatter.
class CFormat {
public:
    /// Everything empty, no marks.
    CFormat() = default;
    /// Parse(record); an unparsable text leaves what Parse read.
    explicit CFormat(const std::string& record);
    /// Set(name, qualifier, specification, comment); a null text counts as absent.
    CFormat(const char* name, const char* qualifier, const char* specification,
            const char* comment);
    CFormat(const CFormat&) = default;
    CFormat& operator=(const CFormat&) = default;
    CFormat(CFormat&&) noexcept = default;
    CFormat& operator=(CFormat&&) noexcept = default;
    virtual ~CFormat() = default;

    /// Reads "[*|+]name[#qualifier]: specification[; comment]". The specification ends at the
    /// ";" the format-file compiler ends the record at (not one inside a quoted text, after a
    /// backslash or in a comment); comments inside it are dropped and its lines joined. True
    /// when both name and specification are not empty; a text without ":" changes nothing.
    bool Parse(const std::string& record);
    /// Parse on a record already split: the statement text without its ";" and the comment
    /// after it.
    bool ParseParts(std::string_view statement, std::string_view comment);
    /// False when name or specification is absent; otherwise SetName(name), the qualifier (an
    /// absent one keeps the field), SetSpec(specification) and the comment (likewise).
    bool Set(const char* name, const char* qualifier, const char* specification,
             const char* comment);
    /// A leading "*" sets star, else a leading "+" sets plus; the mark is dropped. A "#" after
    /// the first character then splits off the qualifier.
    void SetName(const std::string& text);
    /// Takes the specification without one trailing ";".
    void SetSpec(const std::string& text);
    /// The other fields, each as it is given.
    void SetQualifier(const std::string& text) { qualifier_ = text; }
    void SetComment(const std::string& text) { comment_ = text; }
    void SetStar(bool star) { star_ = star; }
    void SetPlus(bool plus) { plus_ = plus; }

    /// The fields: the name without marks and qualifier, the qualifier after "#", the marks,
    /// the specification without ";" and the comment after it.
    const std::string& GetName() const { return name_; }
    const std::string& GetQualifier() const { return qualifier_; }
    bool IsStar() const { return star_; }
    bool IsPlus() const { return plus_; }
    const std::string& GetSpec() const { return spec_; }
    const std::string& GetComment() const { return comment_; }

    /// The record's key in its file: "*" when star, then "+" when plus and a qualifier is
    /// present, the name, and "#qualifier" when present ("*SNVT_temp#C").
    std::string GetFullName() const;
    /// The name the formatter library knows this very record by: the name and "#qualifier",
    /// without marks; an unqualified record ends in "#" so that the library gives the record
    /// itself and not the format it would choose for the type ("SNVT_temp#SI", "SNVT_amp#").
    std::string GetSpecName() const;
    /// "full name: \tspecification;[ \tcomment]\n", the ";" and the line end when asked for.
    std::string GetRecordText(bool withSemicolon, bool withLineEnd) const;
    /// The specification with an optional ";".
    std::string GetSpecText(bool withSemicolon) const;

    /// The name begins with "UNVT" or "SNVT".
    bool IsNvtFormat() const;
    /// The name begins with "SNVT" or "SCPT".
    bool IsStandardFormat() const;

    /// Every field equal.
    bool operator==(const CFormat&) const = default;

private:
    std::string name_;
    std::string qualifier_;
    bool star_ = false;
    bool plus_ = false;
    std::string spec_;
    std::string comment_;
};

}  // namespace drf
