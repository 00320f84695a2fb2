// Tests of the scanner's byte sources.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ferlix/compiler/input_source.h"

namespace ferlix::compiler {
namespace {

// A file of the bytes, open for reading; removed when the test ends.
class OpenFile {
public:
    explicit OpenFile(const std::string& bytes) {
        std::string path = testing::TempDir() + "input-XXXXXX";
        const int out = ::mkstemp(path.data());
        EXPECT_GE(out, 0);
        EXPECT_EQ(::write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(out);
        fd_ = ::open(path.c_str(), O_RDONLY);
        ::unlink(path.c_str());
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

std::string bytesOf(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i % 23);
    }
    return bytes;
}

// Whatever the room, every read but the last gives the whole request, as the scanner's blocks
// expect, and after the end each read gives nothing.
TEST(DescriptorInput, FillsEachRequestWholeUntilTheEnd) {
    struct Case {
        size_t size;
        size_t room;
    };
    const Case cases[] = {
        {0, 256},  {1, 256},    {255, 256}, {256, 256},   {257, 256},    {1000, 7},
        {1000, 1}, {1000, 256}, {513, 300}, {5000, 8192}, {20000, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, room " << c.room);
        const std::string bytes = bytesOf(c.size);
        OpenFile file(bytes);
        std::vector<char> room(c.room);
        DescriptorInput input(file.fd(), room.data(), room.size());
        std::string got;
        char block[256];
        for (;;) {
            const size_t n = input.read(block, sizeof block);
            got.append(block, n);
            if (n < sizeof block) {
                break;
            }
        }
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(input.read(block, sizeof block), 0u);
        EXPECT_EQ(input.read(block, sizeof block), 0u);
    }
}

// Bytes added after the end was read stay unread: the end is the end, as for a stream.
TEST(DescriptorInput, EndStaysWhenTheFileGrows) {
    std::string path = testing::TempDir() + "grow-XXXXXX";
    const int out = ::mkstemp(path.data());
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "ab", 2), 2);
    const int in = ::open(path.c_str(), O_RDONLY);
    ::unlink(path.c_str());
    char room[64];
    DescriptorInput input(in, room, sizeof room);
    char block[8];
    EXPECT_EQ(input.read(block, sizeof block), 2u);
    ASSERT_EQ(::write(out, "cd", 2), 2);
    EXPECT_EQ(input.read(block, sizeof block), 0u);
    ::close(out);
    ::close(in);
}

// The size of the file as it was opened ends the input only where the file does end: bytes
// beyond it are read, and a file that is shorter ends where it ends.
TEST(DescriptorInput, TheSizeGivenNeverCutsTheInputShort) {
    struct Case {
        size_t actual;
        size_t given;
        size_t room;
    };
    const Case cases[] = {
        {0, 0, 64},         {2, 2, 64},         {64, 64, 64},       {65, 65, 64},
        {10, 2, 64},        {10, 9, 64},        {200, 64, 64},      {10, 20, 64},
        {9000, 9000, 8192}, {9000, 8192, 8192}, {20000, 100, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.actual << " bytes, " << c.given << " given, room " << c.room);
        const std::string bytes = bytesOf(c.actual);
        OpenFile file(bytes);
        std::vector<char> room(c.room);
        DescriptorInput input(file.fd(), room.data(), room.size(), c.given);
        std::string got;
        char block[100];
        for (size_t n; (n = input.read(block, sizeof block)) > 0;) {
            got.append(block, n);
        }
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(input.read(block, sizeof block), 0u);
    }
}

TEST(DescriptorInput, ReadErrorIsTheEnd) {
    char room[16];
    DescriptorInput input(-1, room, sizeof room);
    char block[8];
    EXPECT_EQ(input.read(block, sizeof block), 0u);
    EXPECT_EQ(input.read(block, sizeof block), 0u);
}

}  // namespace
}  // namespace ferlix::compiler
