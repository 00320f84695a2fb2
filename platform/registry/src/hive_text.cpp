// The REGEDIT4 text form of a hive.
#include "hive_text.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/base/case.h"

namespace platform::registry::detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The two characters escaped here are the two that readQuoted takes after a backslash, so the pair
// must change together. For example C:\a is written as "C:\\a".
void appendQuoted(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A text that the quoted form keeps exactly: one final NUL, no other byte below 0x20.
bool plainText(const Value& v) {
    // An empty value or one without the final NUL goes out as hex, because readData adds a NUL to
    // quoted text and would give back other bytes than were stored.
    if (v.type != 1 || v.data.empty() || v.data.back() != '\0')
        return false;
    // The bound leaves out the final NUL, which was checked above. A line break inside the text
    // would otherwise split the line for Reader::next.
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i) {
        if (static_cast<unsigned char>(v.data[i]) < 0x20)
            return false;
    }
    return true;
}

// column is the number of characters already on the current line. The first byte stays on that
// line however long the value name is, since breaks come after a comma.
void appendHex(std::string& out, std::size_t column, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
            ++column;
            // A break puts a backslash at the line end and indents the next line by two. From
            // column 2 a byte with its comma adds 3, so 25 bytes reach column 77 and cause the
            // next break.
            if (column > 76) {
                out += "\\\r\n  ";
                column = 2;
            }
        }
        auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
        column += 2;
    }
}

// Picks the shortest form that reads back to the same type and bytes: quoted text, then dword,
// then hex. A type 1 value that is not plain becomes hex(1): and a type 4 value that is not 4
// bytes long becomes hex(4):.
void appendValue(std::string& out, const Value& v) {
    std::size_t start = out.size();
    if (v.name.empty()) {
        out.push_back('@');
    } else {
        appendQuoted(out, v.name);
    }
    out.push_back('=');
    if (plainText(v)) {
        // The final NUL is left out here and put back by readData.
        appendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    } else if (v.type == 4 && v.data.size() == 4) {
        uint32_t d = 0;
        // The data hold the lowest byte first, so the loop starts at the last one: bytes 01 02 00
        // 00 give 0x0201, written as dword:00000201.
        for (int i = 3; i >= 0; --i)
            d = (d << 8) | static_cast<unsigned char>(v.data[i]);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            out.push_back(kHex[(d >> shift) & 15]);
    } else {
        if (v.type == 3) {
            out += "hex:";
        } else {
            out += "hex(";
            // A 32-bit type has at most 8 hex digits. They are produced lowest first and then
            // copied out backwards.
            char buf[9];
            int n = 0;
            uint32_t t = v.type;
            // The test comes after the body so that type 0 still yields one digit, hex(0):.
            do {
                buf[n++] = kHex[t & 15];
                t >>= 4;
            } while (t);
            while (n)
                out.push_back(buf[--n]);
            out += "):";
        }
        // out.size() - start is the width of the name, the equals sign and the hex prefix, which
        // is where the first byte lands.
        appendHex(out, out.size() - start, v.data);
    }
    out += "\r\n";
}

// Walks the tree depth first, so a key's block comes before the blocks of its sub keys. readHive
// needs this order for the volatile part, where it makes just the last component of a path. path
// is one shared buffer that holds the path of n on entry and again on return.
void writeNode(std::string& out, const Node& n, std::string& path, Part part, bool isRoot) {
    if (part == Part::Persistent && n.isVolatile)
        return;  // nothing persistent below it
    // In the volatile part a persistent key gets no block of its own, but the walk goes on below
    // it because volatile keys may hang there.
    bool emit = part == Part::Persistent ? true : n.isVolatile;
    // A root without values needs no block, as readHive is handed an existing root.
    if (isRoot && n.values.empty())
        emit = false;
    if (emit) {
        out += "[" + path + "]\r\n";
        for (const auto& v : n.values)
            appendValue(out, v);
        out += "\r\n";
    }
    for (const auto& [name, child] : n.children) {
        std::size_t keep = path.size();
        path += '\\';
        path += child->name;
        writeNode(out, *child, path, part, false);
        // Cuts the path back to this key, so that the next child is not appended to its sibling's
        // path.
        path.resize(keep);
    }
}

// ---- reading ----

struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    int line = 0;

    // The line is a view into text, not a copy, so text must outlive it. A last line without a
    // line break is still returned, and a line break at the very end of the text gives no extra
    // empty line.
    bool next(std::string_view* out) {
        if (pos >= text.size())
            return false;
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view l = text.substr(pos, end - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // Counted from 1 once a line has been read, which makes it the line number that readHive
        // reports.
        ++line;
        // This removes the CR of CRLF lines and also blanks after a continuation backslash, so the
        // backslash is really the last character when readHive looks for it.
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) {
            l.remove_suffix(1);
        }
        *out = l;
        return true;
    }
};

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// Returns -1 for a character that is no hex digit, and callers test for that before they use the
// value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string at the start of s; rest receives what follows it.
bool readQuoted(std::string_view s, std::string* out, std::string_view* rest, const char** why) {
    if (s.empty() || s[0] != '"') {
        *why = "a quoted text was expected";
        return false;
    }
    out->clear();
    // Starts after the opening quote. For "a\"b"=1 the out text becomes a"b and rest becomes =1.
    // rest is set on success alone, while out may hold a partial text after a failure.
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            *rest = s.substr(i + 1);
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                *why = "unknown escape in a quoted text";
                return false;
            }
            // Steps onto the escaped character, so that an escaped quote is stored and does not
            // end the text.
            c = s[++i];
        }
        out->push_back(c);
    }
    *why = "a quoted text is not closed";
    return false;
}

// Reads bytes of one or two digits separated by commas, with blanks allowed around them: "a, 1f"
// gives 0a 1f. Empty data are valid and give no bytes, which is how appendHex leaves an empty
// value.
bool readHexBytes(std::string_view s, std::string* out, const char** why) {
    out->clear();
    s = trimLeft(s);
    if (s.empty())
        return true;
    for (;;) {
        s = trimLeft(s);
        int value = 0, digits = 0;
        // Stops after two digits, so "123" takes 12 and then fails because 3 is not a comma.
        while (!s.empty() && hexDigit(s[0]) >= 0 && digits < 2) {
            value = value * 16 + hexDigit(s[0]);
            ++digits;
            s.remove_prefix(1);
        }
        if (digits == 0) {
            *why = "a hex byte was expected";
            return false;
        }
        out->push_back(static_cast<char>(value));
        s = trimLeft(s);
        if (s.empty())
            return true;
        if (s[0] != ',') {
            *why = "bad hex data";
            return false;
        }
        s.remove_prefix(1);
        if (trimLeft(s).empty())
            return true;  // a trailing comma before the end of the data
    }
}

// Fills the type and the data of v from the text after the equals sign and leaves the name alone.
// On failure *why is set and v may be half filled, so the caller must drop it.
bool readData(std::string_view d, Value* v, const char** why) {
    if (!d.empty() && d[0] == '"') {
        std::string_view rest;
        if (!readQuoted(d, &v->data, &rest, why))
            return false;
        if (!trimLeft(rest).empty()) {
            *why = "text after a quoted value";
            return false;
        }
        v->type = 1;
        v->data.push_back('\0');
        return true;
    }
    if (d.substr(0, 6) == "dword:") {
        d.remove_prefix(6);
        // Eight digits are the most that fit 32 bits, so x cannot overflow below.
        if (d.empty() || d.size() > 8) {
            *why = "a dword needs 1 to 8 hex digits";
            return false;
        }
        uint32_t x = 0;
        for (char c : d) {
            if (hexDigit(c) < 0) {
                *why = "a dword needs 1 to 8 hex digits";
                return false;
            }
            x = x * 16 + static_cast<uint32_t>(hexDigit(c));
        }
        v->type = 4;
        v->data.clear();
        // Stores the lowest byte first, as appendValue expects: dword:1f gives 1f 00 00 00.
        for (int i = 0; i < 4; ++i)
            v->data.push_back(static_cast<char>((x >> (8 * i)) & 0xFF));
        return true;
    }
    if (d.substr(0, 4) == "hex:") {
        v->type = 3;
        return readHexBytes(d.substr(4), &v->data, why);
    }
    if (d.substr(0, 4) == "hex(") {
        std::size_t close = d.find("):");
        // The digits start at index 4, so close == 4 means there are none and close > 12 means
        // more than 8. For hex(7): close is 5 and the type is 7.
        if (close == std::string_view::npos || close == 4 || close > 12) {
            *why = "bad value type";
            return false;
        }
        uint32_t t = 0;
        for (char c : d.substr(4, close - 4)) {
            if (hexDigit(c) < 0) {
                *why = "bad value type";
                return false;
            }
            t = t * 16 + static_cast<uint32_t>(hexDigit(c));
        }
        v->type = t;
        return readHexBytes(d.substr(close + 2), &v->data, why);
    }
    if (d == "-") {
        *why = "value deletion lines are not supported";
        return false;
    }
    *why = "unknown value data";
    return false;
}

}  // namespace

std::string writeHive(const Node& root, std::string_view rootName, Part part) {
    std::string out;
    std::string path(rootName);
    // Volatile text comes back without a header line, and it is empty when the hive has no
    // volatile key.
    writeNode(out, root, path, part, true);
    if (part == Part::Persistent)
        out.insert(0, "REGEDIT4\r\n\r\n");
    return out;
}

// Keys and values are put into root as they are read, so those from before a bad line stay there
// when the result is false. error must not be null.
bool readHive(std::string_view text, std::string_view rootName, Part part, Node& root,
              ParseError* error) {
    Reader r{text};
    std::string_view line;
    const char* why = nullptr;
    // Reports the line read last. For hex data that run over several lines this is the last line
    // joined, not the one with the value name.
    auto fail = [&](const char* message) {
        error->line = r.line;
        error->message = message;
        return false;
    };

    bool header = false;
    // header is tested first, so the loop ends without taking the line that follows the header.
    while (!header && r.next(&line)) {
        if (line.empty() || line[0] == ';')
            continue;
        if (line != "REGEDIT4")
            return fail("the file does not start with REGEDIT4");
        header = true;
    }
    if (!header) {
        if (part == Part::Persistent && text.find_first_not_of(" \t\r\n") == std::string::npos) {
            return true;  // an empty file is an empty hive
        }
        return fail("the file does not start with REGEDIT4");
    }

    Node* current = nullptr;
    bool skipping = false;  // inside a volatile key whose parent is gone
    std::vector<std::string_view> parts;
    // The values of each key met so far by their names in upper case, so that a key with many
    // values reads in linear time.
    std::unordered_map<const Node*, std::unordered_map<std::string, std::size_t>> index;
    std::unordered_map<std::string, std::size_t>* currentIndex = nullptr;
    while (r.next(&line)) {
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail("a key line does not end with ']'");
            // The line starts with '[' and ends with ']', so it has at least two characters and
            // the length cannot wrap.
            std::string_view path = line.substr(1, line.size() - 2);
            if (!path.empty() && path[0] == '-')
                return fail("key deletion lines are not supported");
            if (path.substr(0, rootName.size()) != rootName)
                return fail("a key of another hive");
            path.remove_prefix(rootName.size());
            if (!path.empty()) {
                // A longer name that merely begins with rootName also passes the test above. What
                // follows the name must therefore be a backslash or nothing, and nothing means the
                // root itself.
                if (path[0] != '\\')
                    return fail("a key of another hive");
                path.remove_prefix(1);
                if (path.empty())
                    return fail("bad key path");
            }
            if (!splitPath(path, &parts))
                return fail("bad key path");
            Node* n = &root;
            skipping = false;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                Node* c = n->child(parts[i]);
                if (!c) {
                    // Just the last component may be made in the volatile part. For A\B with A
                    // missing, the whole block is skipped instead of bringing A back.
                    if (part == Part::Volatile && i + 1 < parts.size()) {
                        skipping = true;
                        break;
                    }
                    c = n->addChild(parts[i], part == Part::Volatile);
                }
                n = c;
            }
            // A volatile block never changes a persistent key of the same name.
            if (part == Part::Volatile && !skipping && !n->isVolatile)
                skipping = true;
            current = skipping ? nullptr : n;
            currentIndex = nullptr;
            if (current) {
                auto [it, added] = index.try_emplace(current);
                if (added) {
                    // Values that root held before this call are indexed too, so the text replaces
                    // them instead of adding a second value of the same name.
                    for (std::size_t i = 0; i < current->values.size(); ++i)
                        it->second.emplace(base::toUpper(current->values[i].name), i);
                }
                // Adding entries to an unordered_map does not move the existing ones, so this
                // pointer stays valid while index grows.
                currentIndex = &it->second;
            }
            continue;
        }
        if (line[0] != '@' && line[0] != '"')
            return fail("unexpected text");
        // current is also null inside a skipped block, so skipping tells that case from a value
        // that stands before any key line.
        if (!current && !skipping)
            return fail("a value before the first key");
        Value v;
        std::string_view rest;
        // The name stays empty for '@', the same form in which appendValue writes an empty name.
        if (line[0] == '@') {
            rest = line.substr(1);
        } else if (!readQuoted(line, &v.name, &rest, &why)) {
            return fail(why);
        }
        if (!validValueName(v.name))
            return fail("bad value name");
        rest = trimLeft(rest);
        if (rest.empty() || rest[0] != '=')
            return fail("'=' expected after the value name");
        rest = trimLeft(rest.substr(1));
        // Declared outside the branch because rest points into it until readData is done.
        std::string joined;
        if (rest.substr(0, 3) == "hex") {
            // Long hex data go on over lines that end with a backslash.
            joined.assign(rest);
            while (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                std::string_view more;
                if (!r.next(&more))
                    return fail("hex data end with a continuation");
                joined += trimLeft(more);
            }
            rest = joined;
        }
        if (!readData(rest, &v, &why))
            return fail(why);
        // Values of a skipped block are dropped only after parsing, so bad syntax in them still
        // fails the read.
        if (skipping)
            continue;
        // The index is taken before the push_back below, so it is the place the new value will
        // get. A repeated name replaces type and data but keeps the place and spelling of the
        // first one.
        auto [at, added] = currentIndex->try_emplace(base::toUpper(v.name), current->values.size());
        if (!added) {
            Value& old = current->values[at->second];
            old.type = v.type;
            old.data = std::move(v.data);
        } else {
            current->values.push_back(std::move(v));
        }
    }
    return true;
}

}  // namespace platform::registry::detail
