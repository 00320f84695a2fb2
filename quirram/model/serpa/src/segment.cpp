// Segments of a script module: indented lines, with comments and docstrings re-flowed.
#include <algorithm>
#include <cstring>

#include "quirram/model/serpa/file.h"

namespace serpa {

namespace {

constexpr const char* kWhite = " \t\r\n\v\f";
// Where comments and docstrings split into words; a vertical tab stays inside a word.
constexpr const char* kWordBreaks = " \t\r\n\f";

// A docstring either opens the text or is passed as an argument, as in doc="""...""". Such text is
// re-flowed, so its own line breaks do not survive.
bool isDocstring(const std::string& text) {
    return text.rfind("\"\"\"", 0) == 0 || text.find("=\"\"\"") != std::string::npos;
}

}  // namespace

CFile::CSegment::CSegment(int indent, bool unique)
    : indent_(std::max(0, indent)), unique_(unique) {}

// Takes over the lines already printed and leaves the source empty but usable. The explicit clear
// is needed because a moved-from vector has no guaranteed content.
CFile::CSegment::CSegment(CSegment& from, int change, bool unique)
    : indent_(std::max(0, from.indent_ + change)), unique_(unique), lines_(std::move(from.lines_)) {
    from.lines_.clear();
}

// The indent change stays in force for later calls and applies even when the text is empty after
// trimming.
void CFile::CSegment::PrintText(int change, std::string text) {
    size_t end = text.find_last_not_of(kWhite);
    text.erase(end == std::string::npos ? 0 : end + 1);
    bool comment = !text.empty() && text[0] == '#';
    bool docstring = !comment && isDocstring(text);
    Indent(change);
    if (comment || docstring) {
        Reflow(text, comment);
        return;
    }
    std::string blanks(static_cast<size_t>(kIndentWidth * indent_), ' ');
    size_t from = 0;
    while (from <= text.size()) {
        size_t lf = text.find('\n', from);
        size_t stop = lf == std::string::npos ? text.size() : lf;
        // Empty lines inside the text are dropped: "a\n\nb" adds two lines. Intended gaps come
        // from AddEmptyLines.
        if (stop > from) {
            AddLine(blanks + text.substr(from, stop - from));
        }
        if (lf == std::string::npos) {
            break;
        }
        from = lf + 1;
    }
}

void CFile::CSegment::Reflow(const std::string& text, bool comment) {
    size_t start = text.find_first_not_of("# \t\r\n\f");
    std::string body = start == std::string::npos ? std::string() : text.substr(start);
    // A closing quote counts as an end, so no full stop lands behind a docstring's final quotes.
    // Other text gets one: "# unit test code" becomes "# unit test code."
    if (!body.empty() && std::strchr(",.;:?!\"", body.back()) == nullptr) {
        body += '.';
    }
    std::string prefix(static_cast<size_t>(kIndentWidth * indent_), ' ');
    if (comment) {
        prefix += "# ";
    }
    // Removes the spacing that follows the last word of a line before storing it.
    auto finish = [this](std::string& line) {
        size_t last = line.find_last_not_of(' ');
        line.erase(last == std::string::npos ? 0 : last + 1);
        if (!line.empty()) {
            AddLine(line);
        }
    };
    std::string line;
    bool started = false;
    size_t pos = 0;
    while (true) {
        size_t b = body.find_first_not_of(kWordBreaks, pos);
        if (b == std::string::npos) {
            break;
        }
        size_t e = body.find_first_of(kWordBreaks, b);
        if (e == std::string::npos) {
            e = body.size();
        }
        std::string piece = body.substr(b, e - b);
        // Two spaces follow the end of a sentence or clause, one follows any other word. A comma
        // is not in this set, although it counts as an ending above.
        piece += std::strchr(".;:?!", piece.back()) != nullptr ? "  " : " ";
        // The first word opens a line whatever its length. Later words wrap when the line, with
        // its trailing spaces counted, would reach kLineWidth; a word that is too long by itself
        // is kept whole.
        if (!started) {
            line = prefix + piece;
            started = true;
        } else if (line.size() + piece.size() >= static_cast<size_t>(kLineWidth)) {
            finish(line);
            line = prefix + piece;
        } else {
            line += piece;
        }
        pos = e;
    }
    if (started) {
        finish(line);
    }
}

// In a unique segment a repeated line is dropped wherever the first one stands, which suits import
// lists. The indent is part of the comparison. Empty lines are exempt.
void CFile::CSegment::AddLine(const std::string& text) {
    if (unique_ && !text.empty() && std::find(lines_.begin(), lines_.end(), text) != lines_.end()) {
        return;
    }
    lines_.push_back(text);
}

void CFile::CSegment::AddEmptyLines(int count) {
    for (int i = 0; i < count; ++i) {
        lines_.emplace_back();
    }
}

void CFile::CSegment::Indent(int change) {
    indent_ = std::max(0, indent_ + change);
}

void CFile::CSegment::Write(std::ostream& out) const {
    for (const std::string& line : lines_) {
        out << line << '\n';
    }
}

void CFile::CSegment::Write(std::string& out) const {
    for (const std::string& line : lines_) {
        out += line;
        out += '\n';
    }
}

}  // namespace serpa
