// Format records: parsing, names and record texts.
#include "quirram/model/files/format_record.h"

#include <string_view>
#include <vector>

#include "fmt_statements.h"

namespace drf {

namespace {

// Blank, tab, line feed, carriage return, vertical tab and form feed.
constexpr bool isWhite(char c) {
    // The five control characters are the contiguous range 9 to 13, so one comparison pair covers
    // them.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A byte at a time: a search for any of the six would look for each of them at every byte.
std::string_view trimmedView(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isWhite(text[first])) {
        ++first;
    }
    // Stopping at `first` gives an empty view for text that is all white space.
    size_t last = text.size();
    while (last > first && isWhite(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// The first byte of `text` that is one of `delimiters`, by a table of the delimiters made once.
size_t findFirstOf(std::string_view text, std::string_view delimiters) {
    // Indexing by unsigned char keeps bytes above 127 from becoming negative indexes.
    bool isDelimiter[256] = {};
    for (char d : delimiters) {
        isDelimiter[static_cast<unsigned char>(d)] = true;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (isDelimiter[static_cast<unsigned char>(text[i])]) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can only match at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

// Cuts at the first delimiter only and drops it: "a=b=c" at "=" gives "a" and "b=c". Without a
// delimiter, `left` gets the whole text, `right` is emptied and the result is false.
bool SplitAtDelimiter(const std::string& text, const std::string& delimiters, std::string& left,
                      bool trimResults, std::string& right) {
    // Both parts are views of the text until they are copied into the room the results have.
    const std::string_view whole = text;
    const size_t at = findFirstOf(whole, delimiters);
    const bool found = at != std::string_view::npos;
    std::string_view before = found ? whole.substr(0, at) : whole;
    std::string_view after = found ? whole.substr(at + 1) : std::string_view();
    if (trimResults) {
        before = trimmedView(before);
        after = trimmedView(after);
    }
    // `left` must not be the same string as `text`: this assignment would overwrite the bytes
    // `after` still views.
    left.assign(before);
    right.assign(after);
    return found;
}

CFormat::CFormat(const std::string& record) {
    Parse(record);
}

CFormat::CFormat(const char* name, const char* qualifier, const char* specification,
                 const char* comment) {
    Set(name, qualifier, specification, comment);
}

// Takes the first statement. What follows it is kept as comment, so "a: b; c: d;" gives the
// comment "c: d;". When there is no statement, the whole record goes to ParseParts with an empty
// comment.
bool CFormat::Parse(const std::string& record) {
    // The record ends at the ";" the compiler ends it at, not at one inside a quoted text.
    std::string statement = record;
    std::string comment;
    std::vector<detail::FmtPiece> pieces = detail::SplitStatements(record);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind != detail::FmtPiece::Kind::Statement) {
            continue;
        }
        statement = pieces[i].Text();
        comment = pieces[i].comment;
        for (size_t rest = i + 1; rest < pieces.size(); ++rest) {
            comment += pieces[rest].raw;
        }
        break;
    }
    return ParseParts(statement, comment);
}

// The first colon separates name from specification, so later colons stay in the specification.
// Without a colon no field changes; an empty name or specification also gives false, but only
// after the fields are overwritten.
bool CFormat::ParseParts(std::string_view statement, std::string_view comment) {
    size_t colon = statement.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string_view left = trimmedView(statement.substr(0, colon));
    spec_ = trimmedView(statement.substr(colon + 1));
    comment_ = trimmedView(comment);
    size_t hash = left.find('#');
    std::string_view namePart = trimmedView(left.substr(0, hash));
    qualifier_ =
        hash == std::string_view::npos ? std::string_view() : trimmedView(left.substr(hash + 1));
    // At most one mark is taken, the star first: "+Temp#US" gives `plus_`, "Temp" and "US".
    star_ = namePart.starts_with('*');
    plus_ = !star_ && namePart.starts_with('+');
    name_ = star_ || plus_ ? namePart.substr(1) : namePart;
    return !name_.empty() && !spec_.empty();
}

bool CFormat::Set(const char* name, const char* qualifier, const char* specification,
                  const char* comment) {
    if (name == nullptr || specification == nullptr) {
        return false;
    }
    // SetName comes first so that an explicit qualifier replaces one found after "#" in the name.
    // A null qualifier or comment leaves that field as it is.
    SetName(name);
    if (qualifier != nullptr) {
        qualifier_ = qualifier;
    }
    SetSpec(specification);
    if (comment != nullptr) {
        comment_ = comment;
    }
    return true;
}

void CFormat::SetName(const std::string& text) {
    if (text.find_first_of("+*#") == std::string::npos) {
        name_ = text;
        return;
    }
    std::string rest = text;
    if (startsWith(rest, "*")) {
        star_ = true;
        rest.erase(0, 1);
    } else if (startsWith(rest, "+")) {
        plus_ = true;
        rest.erase(0, 1);
    }
    size_t hash = rest.find('#');
    // A "#" in first place is no separator, since the name before it would be empty; the text then
    // stays whole.
    if (hash != std::string::npos && hash > 0) {
        qualifier_ = rest.substr(hash + 1);
        rest.erase(hash);
    }
    name_ = rest;
}

void CFormat::SetSpec(const std::string& text) {
    // One closing ";" is dropped because GetSpecText adds its own; keeping it would double it in
    // the record.
    spec_ = !text.empty() && text.back() == ';' ? text.substr(0, text.size() - 1) : text;
}

std::string CFormat::GetFullName() const {
    std::string full;
    if (star_) {
        full += '*';
    }
    // The plus is written only beside a qualifier, while the star always is.
    if (!qualifier_.empty() && plus_) {
        full += '+';
    }
    full += name_;
    if (!qualifier_.empty()) {
        full += '#' + qualifier_;
    }
    return full;
}

std::string CFormat::GetSpecName() const {
    // The "#" stays even when the qualifier is empty, as in "Temp#".
    return name_ + '#' + qualifier_;
}

std::string CFormat::GetRecordText(bool withSemicolon, bool withLineEnd) const {
    std::string text = GetFullName() + ": \t" + GetSpecText(withSemicolon);
    if (!comment_.empty()) {
        text += " \t" + comment_;
    }
    if (withLineEnd) {
        text += '\n';
    }
    return text;
}

std::string CFormat::GetSpecText(bool withSemicolon) const {
    return withSemicolon ? spec_ + ';' : spec_;
}

bool CFormat::IsNvtFormat() const {
    // The test is case-sensitive. SNVT names pass both this and IsStandardFormat; UNVT names pass
    // only this one, SCPT names only the other.
    return startsWith(name_, "UNVT") || startsWith(name_, "SNVT");
}

bool CFormat::IsStandardFormat() const {
    return startsWith(name_, "SNVT") || startsWith(name_, "SCPT");
}

}  // namespace drf
