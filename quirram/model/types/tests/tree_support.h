// Helpers of the type-tree tests: type files opened through the access library, trees read
// from them, and a one-line description of a node tree.
#pragma once

#include <cstdint>
#include <string>

#include <ostream>

#include "dorvan/dorvan.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/recording_report.h"
#include "quirram/model/types/type.h"

namespace typestest {

inline std::string samplePath(const std::string& rel) {
    return std::string(MIRABUS_SAMPLES_DIR) + "/Types/" + rel;
}
inline std::string fixturePath(const std::string& name) {
    return std::string(MIRABUS_TEST_DIR) + "/fixtures/" + name;
}

/// A type file opened through the access library for the life of the object.
class TypeFile {
public:
    explicit TypeFile(const std::string& path);
    ~TypeFile();
    TypeFile(const TypeFile&) = delete;
    TypeFile& operator=(const TypeFile&) = delete;

    VeskFileHandle handle() const { return handle_; }
    const CId& id() const { return id_; }

    /// Reads the tree of the network variable type at `index` (freed afterwards).
    bool readNvt(uint16_t index, drf::CType& type, std::string* err = nullptr) const;

private:
    VeskFileHandle handle_ = 0;
    CId id_;
};

/// "name=kind(details)" for a node and everything below it.
std::string describe(const drf::CTypeNode& node);
/// The root's description, or "(none)".
std::string describe(const drf::CType& type);

}  // namespace typestest

namespace quirram {
inline void PrintTo(const CRecordingReport::Line& line, std::ostream* os) {
    *os << line.level << ": " << line.text;
}
}  // namespace quirram
