// Byte sources the scanner reads a format file from: an open file or text in memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace ferlix::compiler {

/// A source of bytes read in blocks; a short read of 0 bytes is the end of the input.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Copies up to size bytes into buffer and returns how many; 0 at the end.
    virtual size_t read(char* buffer, size_t size) = 0;
};

/// Reads text held in memory; the text must outlive the source.
class MemoryInput final : public InputSource {
public:
    explicit MemoryInput(std::string_view text) : text_(text) {}
    size_t read(char* buffer, size_t size) override;

private:
    std::string_view text_;
    size_t position_ = 0;
};

/// Reads a file opened for reading in binary mode; borrows the stream. A read error counts as
/// the end of the input.
class FileInput final : public InputSource {
public:
    explicit FileInput(std::FILE* file) : file_(file) {}
    size_t read(char* buffer, size_t size) override;

private:
    std::FILE* file_;
};

/// Reads an open file descriptor through a buffer the caller lends, one read call per buffer
/// full, as a stream with that buffer would; borrows both. A read error or a read that gives
/// nothing is the end of the input. `regularSize`, when known, is the size of the regular file
/// as it was opened: a read short of the room that reaches it is the end as well, so the end
/// costs no read of its own. More bytes than that are read as any others.
class DescriptorInput final : public InputSource {
public:
    static constexpr size_t kSizeUnknown = static_cast<size_t>(-1);

    DescriptorInput(int fd, char* room, size_t roomSize, size_t regularSize = kSizeUnknown)
        : fd_(fd), room_(room), roomSize_(roomSize), regularSize_(regularSize) {}
    size_t read(char* buffer, size_t size) override;

private:
    int fd_;
    char* room_;
    size_t roomSize_;
    size_t regularSize_;
    size_t total_ = 0;
    size_t filled_ = 0;
    size_t position_ = 0;
    bool ended_ = false;
};

}  // namespace ferlix::compiler
