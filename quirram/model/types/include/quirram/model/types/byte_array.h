// A byte value of a configuration property or profile member (default, limits, invalid).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quirram/model/serpa/file.h"
#include "quirram/model/types/inline_bytes.h"

class CFormatter;

namespace xml {
class CElement;
}

namespace drf {

/// Holds the bytes that the access library returned and writes them into reports.
class CByteArray {
public:
    CByteArray() = default;
    CByteArray(const CByteArray&) = default;
    CByteArray& operator=(const CByteArray&) = default;
    /// The other is left empty.
    CByteArray(CByteArray&&) noexcept = default;
    CByteArray& operator=(CByteArray&&) noexcept = default;
    virtual ~CByteArray() = default;

    /// Empties the array, then copies `length` bytes when `bytes` is not null and the length
    /// above 0, handing the library's array back when `release` is set.
    void Assign(uint8_t* bytes, size_t length, bool release);
    bool IsEmpty() const { return bytes_.empty(); }
    /// A copy of the bytes.
    std::vector<uint8_t> GetBytes() const { return {bytes_.begin(), bytes_.end()}; }

    /// Writes the bytes as a bytes literal ("\x" and two lower-case hex digits a byte) behind
    /// `prefix` and before `suffix` into the segment: on one line when they fit, else in chunks
    /// on further lines one level deeper, joined by " \" unless the suffix is "," (inside a
    /// call). The segment's indent is as before afterwards.
    void WriteScriptLiteral(serpa::CFile::CSegment& segment, const std::string& prefix,
                            const std::string& suffix) const;

    /// Adds the element `elementName` to `parent` with the value formatted by the format
    /// `formatName` (when given and not empty) when that gives printable text, else with the
    /// compact byte string. Nothing for an empty array or without a formatter. A format that
    /// fails logs warning 256 naming `displayName` (the format name when null).
    void WriteXmlValue(const char* formatName, const std::string& elementName,
                       xml::CElement& parent, CFormatter* formatter, const char* displayName) const;

    /// The compact byte string of the bytes ("00*3-FF").
    std::string GetCompactText() const;

private:
    CInlineBytes bytes_;
};

}  // namespace drf
