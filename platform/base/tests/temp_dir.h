// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Creates a uniquely named folder under the system's temporary directory, hands out paths in it
// and deletes the tree on destruction. Copying is disabled because two owners would remove the
// same folder. The free functions move whole files as raw bytes.
class TempDir {
public:
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "mirabus-test-XXXXXX").string();
        // mkdtemp replaces the X's inside t, so path_ is taken only afterwards.
        if (!mkdtemp(t.data()))
            std::abort();
        path_ = t;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing from the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that cannot be opened reads as empty text.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << content;
}
