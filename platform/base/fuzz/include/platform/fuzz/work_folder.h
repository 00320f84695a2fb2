// The private folder of one fuzzer process: removed at exit, holding the registry the libraries
// read and the files the fuzzer writes for them.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::fuzz {

/// Makes /tmp/<prefix>-XXXXXX (once per process) and points the registry into it.
inline const std::filesystem::path& WorkFolder(const std::string& prefix) {
    static const std::filesystem::path folder = [&] {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        ::setenv("MIRABUS_REGISTRY", (pattern + "/registry").c_str(), 1);
        ::setenv("MIRABUS_REGISTRY_VOLATILE", (pattern + "/volatile").c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    // Registered once the path is made, so that it runs before the path is destroyed.
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          std::filesystem::remove_all(WorkFolder(""), ignored);
                                      }) == 0;
    (void)removedAtExit;
    return folder;
}

/// Copies a folder of the samples (relative to `samples`) into the work folder.
inline void CopySamples(const std::filesystem::path& samples, const std::string& relative,
                        const std::filesystem::path& folder) {
    std::filesystem::copy(samples / relative, folder / relative,
                          std::filesystem::copy_options::recursive);
}

/// Writes the input to `path`; false when the file cannot be written.
inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

}  // namespace platform::fuzz
