// Walks the tokens of a delimited text (language lists, byte lists, byte-string notation).
#pragma once

#include <cstdint>
#include <string>

/// A token walker over a text. Trimming of blanks, tabs and line ends is on exactly when the
/// delimiters contain a blank.
class CStringEnum {
public:
    /// Delimiters ",;", empty text, no trimming.
    CStringEnum();
    CStringEnum(std::string text, const std::string& delimiters);
    CStringEnum(const CStringEnum&) = default;
    CStringEnum& operator=(const CStringEnum&) = default;
    virtual ~CStringEnum() = default;

    void SetText(std::string text) { text_ = std::move(text); }
    /// The text still to be walked.
    const std::string& GetText() const { return text_; }
    void SetDelimiters(const std::string& delimiters);
    const std::string& GetDelimiters() const { return delimiters_; }
    bool IsEmpty() const { return text_.empty(); }

    /// Cuts the next token off the text; false when nothing is left. Two adjacent delimiters
    /// give an empty token.
    bool Next(std::string& token);
    /// Whether one token of the remaining text equals `text` (case-sensitive); the text is kept.
    bool Contains(const std::string& text) const;
    /// The token at the 0-based index; false when there are fewer tokens. The text is kept.
    bool GetAt(size_t index, std::string& token) const;
    size_t GetCount() const;
    /// Appends a token behind the first delimiter character (or sets it when the text is empty).
    void Append(const std::string& token);

    /// The whole text read as a number in `base` (C locale, 32-bit range); false when empty,
    /// out of range or followed by anything.
    static bool ToLong(const std::string& text, int32_t& value, int base);
    static bool ToULong(const std::string& text, uint32_t& value, int base);

private:
    bool trim_ = false;
    std::string delimiters_;
    std::string text_;
};
