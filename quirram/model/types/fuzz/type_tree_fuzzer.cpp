// libFuzzer entry: type trees from any type file, and from an access library that answers
// anything, are read, reported and written as script fields without a crash or a leak.
#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dorvan/dorvan.h"
#include "quirram/model/core/id.h"
#include "quirram/model/core/xml.h"
#include "quirram/model/links/link.h"
#include "quirram/model/links/report_set.h"
#include "quirram/model/serpa/context.h"
#include "quirram/model/serpa/file.h"
#include "quirram/model/serpa/script_set.h"
#include "quirram/model/types/tree_calls.h"
#include "quirram/model/types/type.h"

namespace {

// Implements both set interfaces with fixed answers, so that one object can serve the report in
// WriteXml and the script context in useType.
class Set : public drf::IReportSet, public serpa::IScriptSet {
public:
    bool IsExcluded() const override { return false; }
    const drf::CLink& GetLocation() const override { return location_; }
    // There is no formatter to return a reference to, so a path that asks for one ends the process
    // and shows up as a crash.
    CFormatter& GetFormatter() override { std::abort(); }
    const CId& GetScriptIdentity() const override { return id_; }
    uint32_t GetTypeFileMajorVersion() const override { return 1; }
    uint32_t GetTypeFileMinorVersion() const override { return 0; }
    std::string GetTypeFileDescription() const override { return ""; }
    std::string GetTypeFileCreator() const override { return ""; }

private:
    drf::CLink location_;
    CId id_;
};

// Reports the type and writes it as the outermost type of a class.
void useType(drf::CType& type) {
    // Shared by all inputs, as it holds nothing that comes from them.
    static Set set;
    xml::CElement item("nvt");
    xml::CElement strings("strings");
    type.WriteXml(set, item, strings, nullptr, nullptr, nullptr);
    std::string text;
    item.Write(text);
    // The generated text is only built in memory through GetText; useType never asks for the file
    // to be saved.
    serpa::CFile file("/nonexistent", "talvo/resources", "m");
    auto* imports = file.AddSegmentBack(true);
    auto* nested = file.AddSegmentBack(false);
    auto* arguments = file.AddSegmentBack(false);
    auto* body = file.AddSegmentBack(false);
    auto* methods = file.AddSegmentBack(false);
    // The context is given the addresses of the local file and its segments, so it must not
    // outlive this call.
    serpa::CGeneratorContext context(&set, &file, imports, nested, arguments, body, methods, 0, 1);
    context.itemName = "m";
    context.Push("m");
    type.GetScriptClass(*imports, false);
    std::string err;
    type.WriteScriptOuter(context, &err);
    // The returned texts are dropped: these calls matter only for the code they run on odd types.
    type.GetDescription();
    file.GetText();
}

// An access library whose every answer comes from the input.
struct Script {
    // The callbacks get no pointer to an object of their own, so the read position is static.
    // readScripted sets all three fields before each input; the bytes are borrowed, not copied.
    static inline const uint8_t* data = nullptr;
    static inline size_t left = 0;
    static inline int reads = 0;

    static uint8_t next() {
        // Once the input is used up, every further read gives this constant, so callbacks can go
        // on answering without reading past the end.
        if (left == 0) {
            return VESK_ERR_WALK_COMPLETE;
        }
        --left;
        return *data++;
    }
    static VeskErrorCode code() {
        // A byte of 7 gives VESK_ERR_WALK_INCOMPLETE, while 203 gives code 3; bytes 200 to 255
        // cover codes 0 to 55.
        uint8_t b = next();
        // Mostly success, sometimes any code.
        return b < 200 ? VESK_ERR_WALK_INCOMPLETE : static_cast<VeskErrorCode>(b - 200);
    }
    template <typename T>
    static void put(T* out) {
        // A null output uses up no input. Otherwise sizeof(T) bytes are taken in memory order, so
        // any bit pattern can appear, including NaN and infinity in the float limits.
        if (out != nullptr) {
            T value{};
            uint8_t raw[sizeof(T)];
            for (uint8_t& r : raw) {
                r = next();
            }
            std::memcpy(&value, raw, sizeof(T));
            *out = value;
        }
    }

    // Always succeeds, and the size and node count it reports need not agree with the nodes that
    // readNode later delivers.
    static VeskErrorCode scan(VeskTypeTree, uint16_t* size, uint32_t* nodes) {
        put(size);
        put(nodes);
        return 0;
    }
    static VeskErrorCode readNode(VeskTypeTree, uint32_t* kind, uint16_t*, uint16_t*, char* name,
                                  uint32_t* length, uint8_t*, uint32_t*, uint8_t*, uint32_t*,
                                  uint8_t*, uint32_t*) {
        // Ends the walk when the input runs out or after 4096 nodes, so a long input cannot build
        // an endless tree. The outputs are left unwritten in that case.
        if (left == 0 || ++reads > 4096) {
            return VESK_ERR_WALK_COMPLETE;
        }
        *kind = next() % 20;
        // On entry length holds the size of the name buffer and must be at least 1. The name gets
        // at most 7 bytes and always leaves room for the null: a byte of 13 asks for 5, but a
        // buffer of 4 allows 3.
        size_t n = std::min<size_t>(next() % 8, *length - 1);
        for (size_t i = 0; i < n; ++i) {
            name[i] = static_cast<char>(next());
        }
        name[n] = '\0';
        return code();
    }
    static VeskErrorCode scalar(VeskTypeTree, int32_t* lo, int32_t* hi, int16_t* a, int16_t* b,
                                int16_t* c) {
        // The comma operator runs left to right, so the input bytes map to the outputs in a fixed
        // order and a saved input replays the same way. The outputs are filled even when the code
        // that follows reports a failure.
        put(lo), put(hi), put(a), put(b), put(c);
        return code();
    }
    static VeskErrorCode scalarInvalid(VeskTypeTree, uint8_t* has, int32_t* value) {
        put(has), put(value);
        return code();
    }
    static VeskErrorCode scalar64(VeskTypeTree, int64_t* lo, int64_t* hi, int16_t* a, int16_t* b,
                                  int16_t* c) {
        put(lo), put(hi), put(a), put(b), put(c);
        return code();
    }
    static VeskErrorCode scalar64Invalid(VeskTypeTree, uint8_t* has, int64_t* value) {
        put(has), put(value);
        return code();
    }
    static VeskErrorCode enumeration(VeskTypeTree, uint8_t* scope, uint16_t* index, int32_t* lo,
                                     int32_t* hi) {
        put(scope), put(index), put(lo), put(hi);
        return code();
    }
    // Counts stay between 0 and 5, so nested arrays and aggregates use up the input slowly and the
    // empty case comes up often.
    static VeskErrorCode array(VeskTypeTree, uint32_t, uint16_t* count) {
        *count = next() % 6;
        return code();
    }
    static VeskErrorCode aggregate(VeskTypeTree, uint16_t* count) {
        *count = next() % 6;
        return code();
    }
    static VeskErrorCode bitfield(VeskTypeTree, uint8_t* width, uint8_t* offset, int32_t* s,
                                  int32_t* lo, int32_t* hi, int16_t* a, int16_t* b, int16_t* c) {
        // Width and offset are taken unrestricted from 0 to 255, so fields that do not fit in a
        // byte reach the reader too.
        put(width), put(offset), put(s), put(lo), put(hi), put(a), put(b), put(c);
        return code();
    }
    static VeskErrorCode floats(VeskTypeTree, float* lo, float* hi) {
        put(lo), put(hi);
        return code();
    }
    static VeskErrorCode doubles(VeskTypeTree, double* lo, double* hi) {
        put(lo), put(hi);
        return code();
    }
    static VeskErrorCode reference(VeskTypeTree, uint8_t* scope, uint16_t* index) {
        put(scope), put(index);
        return code();
    }
    // The scripted tree is just the handle value 1 with no storage behind it, so there is nothing
    // to free.
    static VeskErrorCode release(VeskTypeTree) { return 0; }
};

void readScripted(const uint8_t* data, size_t size) {
    drf::TypeTreeCalls calls;
    calls.scan = &Script::scan;
    calls.readNode = &Script::readNode;
    calls.scalarDetails = &Script::scalar;
    calls.scalarInvalid = &Script::scalarInvalid;
    calls.scalar64Details = &Script::scalar64;
    calls.scalar64Invalid = &Script::scalar64Invalid;
    calls.enumDetails = &Script::enumeration;
    calls.arrayDetails = &Script::array;
    calls.structUnionDetails = &Script::aggregate;
    calls.bitfieldDetails = &Script::bitfield;
    calls.floatDetails = &Script::floats;
    calls.doubleFloatDetails = &Script::doubles;
    calls.referenceDetails = &Script::reference;
    calls.freeTree = &Script::release;
    // The position must be set before Read, which makes the callbacks run.
    Script::data = data;
    Script::left = size;
    Script::reads = 0;
    drf::SetTypeTreeCalls(&calls);
    drf::CType type;
    std::string err;
    // The result is ignored on purpose of coverage: a type left half read by an error still goes
    // through useType.
    type.Read(nullptr, CId(), 1, true, &err);
    // The table is a local variable, so its address is withdrawn as soon as reading is over.
    drf::SetTypeTreeCalls(nullptr);
    useType(type);
}

void readTypeFile(const uint8_t* data, size_t size) {
    // Built once per process; the process id keeps fuzzers running side by side from overwriting
    // each other's file.
    static std::string path = [] {
        std::string p = "/tmp/quirram-type-fuzz-" + std::to_string(::getpid()) + ".typ";
        return p;
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return;
    }
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so the library opens the complete input.
    std::fclose(f);
    VeskFileHandle file = 0;
    if (VeskOpenFile(path.c_str(), 3, 0, 0, &file) == 0) {
        CId id("80:00:00:00:00:00:00:00", path, 0);
        // Tries a fixed range of indexes instead of trusting a count from the file; an index that
        // yields no tree is passed over and the next one is tried.
        for (uint16_t index = 1; index <= 32; ++index) {
            VeskTypeTree tree = 0;
            if (VeskGetNVT(file, index, &tree) == 0) {
                drf::CType type;
                type.Read(nullptr, id, tree, true, nullptr);
                useType(type);
            }
        }
        // Each type is local to the loop body, so all of them are destroyed before the file is
        // closed.
        VeskCloseFile(file);
    }
    std::remove(path.c_str());
}

}  // namespace

// The first byte picks the route and is still part of the data: '<' leads to the type file reader,
// anything else to the scripted library. An empty input also goes there, and its first readNode
// call ends the walk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == '<') {
        readTypeFile(data, size);
    } else {
        readScripted(data, size);
    }
    return 0;
}
