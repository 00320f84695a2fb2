// File side of the in-memory access library: conversion and purge on real files.
#include "fake_vesk_api.h"

#include <fstream>
#include <sstream>

namespace brindo::testing {
namespace {

// Returns false and leaves text alone when the file cannot be opened; an empty file is a success
// with empty text.
bool readAll(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

void writeAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

int32_t FakeVeskApi::ConvertFile(const std::string& source, const std::string& target,
                                 uint8_t version, uint32_t) const {
    std::string content;
    if (!readAll(source, &content))
        return 6;
    // Fail counts the call, and it comes after the read. A source that cannot be read returns 6
    // without using up a number in failAt.
    if (int32_t rc = Fail("ConvertFile")) {
        // A failing library may leave a broken target behind.
        if (partialOnFailure)
            writeAll(target, "partial");
        return rc;
    }
    // Runs before the target is written, so the callback sees the folder as it is in the middle of
    // a run.
    if (onConvert)
        onConvert(source, target);
    // Version 1 of "types" becomes "v1", a line end and "types". The content was read before, so
    // source and target may be the same file.
    writeAll(target, "v" + std::to_string(version) + "\n" + content);
    return 0;
}

int32_t FakeVeskApi::PurgeFile(const std::string& source, const std::string& target,
                               uint32_t) const {
    std::string content;
    if (!readAll(source, &content))
        return 6;
    // Unlike ConvertFile, a failing purge leaves the target untouched.
    if (int32_t rc = Fail("PurgeFile"))
        return rc;
    writeAll(target, content + "(purged)");
    return 0;
}

}  // namespace brindo::testing
