// Shared helpers of the access library's tests: sample paths, scratch folders, file handles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "dorvan/dorvan.h"

namespace dorvan_test {

namespace fs = std::filesystem;

inline std::string samples() {
    return std::string(MIRABUS_SAMPLES_DIR) + "/Types";
}
inline std::string sample(const std::string& rel) {
    return samples() + "/" + rel;
}

inline const uint8_t kStdPid[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
inline const uint8_t kHollenPid[8] = {0x80, 0x01, 0x23, 0, 0, 0, 0, 0};
inline const uint8_t kVxPid[8] = {0x80, 0x01, 0x23, 0x4A, 0x01, 0x05, 0x04, 0x02};
inline const uint8_t kTessaroPid[8] = {0x80, 0x04, 0x56, 0x21, 0, 0, 0, 0};

/// A fresh folder under the system's temporary folder, removed at the end of the test.
class Scratch {
public:
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "dorvan-test-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? made : "";
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    /// Writes a file and answers its path.
    std::string write(const std::string& rel, const std::string& content) const {
        std::string p = path_ + "/" + rel;
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    /// Copies the whole sample types tree here.
    void copySamples() const { fs::copy(samples(), path_, fs::copy_options::recursive); }

private:
    std::string path_;
};

/// A type tree of `depth` nested structures around one byte.
inline std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<struct name=\"s\">";
    s += "<uchar/>";
    for (int i = 0; i < depth; ++i)
        s += "</struct>";
    return s;
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A file handle closed at the end of its scope.
class File {
public:
    File(const std::string& path, VeskFileType kind) {
        rc_ = VeskOpenFile(path.c_str(), kind, 0, 1, &h_);
    }
    ~File() {
        if (h_)
            VeskCloseFile(h_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    VeskFileHandle h() const { return h_; }
    VeskErrorCode rc() const { return rc_; }

private:
    VeskFileHandle h_ = 0;
    VeskErrorCode rc_ = -1;
};

/// A catalog handle closed at the end of its scope.
class Cat {
public:
    Cat(const std::string& folder, uint8_t mode) {
        rc_ = VeskOpenCatalog(folder.c_str(), mode, &h_);
    }
    ~Cat() {
        if (h_)
            VeskCloseCatalog(h_);
    }
    Cat(const Cat&) = delete;
    Cat& operator=(const Cat&) = delete;
    VeskCatalogHandle h() const { return h_; }
    VeskErrorCode rc() const { return rc_; }

private:
    VeskCatalogHandle h_ = 0;
    VeskErrorCode rc_ = -1;
};

/// A type file document with a standard head, for small fixtures.
inline std::string typesDoc(
    const std::string& body, const std::string& version = "2.0",
    const std::string& head = "<head pid=\"80:00:00:00:00:00:00:00\" scope=\"0\" data=\"1.00\"/>") {
    return "<types version=\"" + version + "\">" + head + body + "</types>";
}

}  // namespace dorvan_test
