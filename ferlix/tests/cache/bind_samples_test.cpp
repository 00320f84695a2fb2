// Tests of binding specs and text elements to type trees of the sample catalog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dorvan/dorvan.h"
#include "engine_locale.h"
#include "ferlix/fmt_spec.h"
#include "type_file_cache.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The same eight bytes go to RecordIdentity in SetUp, to ResolveReferences and to the contexts, so
// that they all speak of one program.
const uint8_t kHollen[8] = {0x80, 0x01, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00};

// A format file's side of the binding, with its type files from the cache.
class CacheContext : public fmtBindContext {
public:
    // The ID is copied, but the cache is kept by reference and must outlive the context.
    CacheContext(ferlix::TypeFileCache& cache, const uint8_t* pid) : cache_(cache) {
        std::memcpy(pid_, pid, 8);
    }
    const unsigned char* GetProgramId() const override { return pid_; }
    // Asks the cache by this context's program ID and the given scope. 0 tells the binding that
    // there is no type file for it.
    uint32_t TypeFileFor(int32_t scope) override {
        ferlix::FileHolder h = cache_.GetTypeFileByProgramId(pid_, scope);
        if (!h.valid()) {
            return 0;
        }
        // The number is read before the holder is moved away. The caller gets the bare handle, so
        // the holder is stored in held_ and keeps the file for as long as the context lives.
        uint32_t handle = h.handle();
        held_.push_back(std::move(h));
        return handle;
    }

private:
    ferlix::TypeFileCache& cache_;
    unsigned char pid_[8];
    std::vector<ferlix::FileHolder> held_;
};

// Gives each test its own copy of the sample catalog, a cache over it and one open type file. The
// trees that a test takes through Tree are its own to free.
class BindTest : public testing::Test {
protected:
    void SetUp() override {
        // The process ID in the name keeps parallel test processes apart. Tests within one process
        // share the name, so leftovers are removed first; the copy would otherwise fail on files
        // that already exist.
        dir = fs::temp_directory_path() / ("ferlix-bind-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir, fs::copy_options::recursive);
        cache = std::make_unique<ferlix::TypeFileCache>(lock);
        cache->SetCatalogDirectory(dir.string());
        file = cache->GetTypeFileByPath((dir / "hollen/hollen.typ").string());
        ASSERT_TRUE(file.valid());
        // This needs the open file, so it follows the check that the holder is valid.
        cache->RecordIdentity(file, kHollen, 3);
        class Plain : public fmtRegionalSettings {
        public:
            // Answers false for each item and writes nothing, so the expected texts, such as
            // "75.0", do not depend on the regional settings of the machine.
            bool GetItem(fmtLocales, int32_t, std::string*) const override { return false; }
        } provider;
        ferlix::EngineLocaleSettings().Init(provider);
        ferlix::EngineLocaleSettings().SetFormatLocale(FMT_LOCALE_VARSEL_COMPAT);
    }
    void TearDown() override {
        // The reverse of SetUp: the holder is given back while its cache still exists, then the
        // cache goes, and the files are deleted last.
        file.Release();
        cache.reset();
        fs::remove_all(dir);
    }
    // Looks a type up by name in the open file and hands over its tree, which the caller must free
    // with VeskFreeTypeTree. A failed lookup is recorded, but the test goes on.
    uint32_t Tree(const char* name) {
        uint16_t index = 0;
        uint32_t tree = 0;
        EXPECT_EQ(VeskGetNVTByName(file.handle(), name, &index, &tree), 0);
        return tree;
    }
    // Sets the field name alone; the base type, offset and scaling that the tests check come from
    // the binding.
    template <class E>
    static std::unique_ptr<E> Element(const char* field) {
        auto e = std::make_unique<E>();
        e->SetFieldName(field);
        return e;
    }
    fs::path dir;
    // Declared before the cache, which is built with it, so that it is destroyed after the cache.
    ferlix::ManagerLock lock;
    std::unique_ptr<ferlix::TypeFileCache> cache;
    ferlix::FileHolder file;
};

TEST_F(BindTest, TextSpecOverAStructWithAnEnumeration) {
    uint32_t tree = Tree("UNVT_valvePos");
    ASSERT_EQ(cache->ResolveReferences(kHollen, tree), FMT_OK);
    fmtTextList l;
    l.push_back(Element<fmtTextFloat>("position"));
    auto sep = std::make_unique<fmtTextConst>();
    sep->SetText(" % ");
    l.push_back(std::move(sep));
    l.push_back(Element<fmtTextEnum>("mode"));
    fmtSpecText spec("UNVT_valvePos", std::move(l));
    CacheContext context(*cache, kHollen);
    ASSERT_EQ(spec.BindTypeTree(context, tree, 1), FMT_OK);
    // The tree is freed before the checks, so the spec has to hold everything it needs for them
    // and for formatting by itself.
    VeskFreeTypeTree(tree);

    const fmtText* position = spec.GetTextField("position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetBaseType(), NVT_ULONG);
    // The raw value is multiplied by 5 and by ten to the power -1, so the maximum of 200 stands
    // for 100.0.
    EXPECT_EQ(position->GetMax(), 200);
    EXPECT_EQ(position->GetScaleFactorMultiplier(), 5);
    EXPECT_EQ(position->GetScaleFactorExponent(), -1);
    EXPECT_EQ(position->GetUnitMode(), PIDM_STANDARD);
    EXPECT_EQ(position->GetUnitIndex(), 12);
    const fmtText* mode = spec.GetTextField("mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(static_cast<const fmtTextEnum*>(mode)->MemberCount(), 4u);
    EXPECT_EQ(spec.GetTypeIndex(), 1);
    EXPECT_EQ(spec.GetBaseType(), NVT_STRUCT);

    Bytes raw(static_cast<std::size_t>(spec.GetTypeSize()), 0);
    // Guards the writes below, which would run past the buffer if the type came out too small.
    ASSERT_GE(raw.size(), 7u);
    // The field is a two-byte number at the start, high byte first, so 150 goes into the second
    // byte: 150 * 5 / 10 = 75.0.
    raw[1] = 150;  // 75.0 %
    raw[static_cast<std::size_t>(mode->GetOffset())] = 2;
    fmtDataCtrl r(&spec, true);
    r.SetRawDataP(raw.data());
    ASSERT_EQ(spec.Format(r), FMT_OK);
    EXPECT_EQ(r.FormatStringData(), "75.0 % VM_MODULATING");
    // A second buffer of zeros takes the result, so the match with raw proves that the text alone
    // restored both fields.
    Bytes back(raw.size());
    r.SetRawDataP(back.data());
    // The name is cut short on purpose: "VM_MOD" must still be read as VM_MODULATING and give the
    // value 2.
    r.SetUnFormatStringP("75.0 % VM_MOD");
    ASSERT_EQ(spec.UnFormat(r), FMT_OK);
    EXPECT_EQ(back, raw);
}

// Each element finds its field from the root, wherever an earlier element or read left the
// walk: the fields in any order bind to the nodes a plain walk of the tree gives.
TEST_F(BindTest, FieldsBindInAnyOrderAfterTheWalkHasMoved) {
    struct Case {
        const char* name;
        std::vector<const char*> fields;
        iFmtCode expected;
    };
    // In the last case the first field binds and the second does not exist. The expected code is
    // the library's status added to FMT_RESOURCE_FILE_ERROR, so the cause can still be told from
    // the sum.
    const Case cases[] = {
        {"tree order", {"position", "mode"}, FMT_OK},
        {"reversed", {"mode", "position"}, FMT_OK},
        {"one field twice", {"mode", "position", "mode"}, FMT_OK},
        {"a missing field after a found one",
         {"mode", "nofield"},
         static_cast<iFmtCode>(int{FMT_RESOURCE_FILE_ERROR} + int{VESK_ERR_NOT_FOUND})},
    };
    uint32_t tree = Tree("UNVT_valvePos");
    ASSERT_EQ(cache->ResolveReferences(kHollen, tree), FMT_OK);
    // What a plain walk gives for each member of the root.
    struct Seen {
        uint32_t kind;
        uint16_t offset;
    };
    std::map<std::string, Seen> walk;
    ASSERT_EQ(VeskScanTypeTree(tree, nullptr, nullptr), 0);
    for (;;) {
        Seen seen{};
        char name[64] = {};
        // The length is passed by pointer, so it is set to the buffer's size again before each
        // read.
        uint32_t length = sizeof name;
        int32_t status =
            VeskReadTypeTreeNode(tree, &seen.kind, &seen.offset, nullptr, name, &length, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
        // A node read with status 22 is still recorded; any other status except 0 ends the walk,
        // and nothing else does.
        if (status != 0 && status != 22) {
            break;
        }
        // The first node is the root, stored under the empty name. emplace keeps the first entry
        // of a name, so a later node of the same name cannot replace a member already seen.
        walk.emplace(walk.empty() ? std::string() : std::string(name), seen);
    }
    // These must hold before the map is indexed, because operator[] would quietly add an empty
    // entry. Equal offsets would hide two fields bound the wrong way round.
    ASSERT_EQ(walk.count("position"), 1u);
    ASSERT_EQ(walk.count("mode"), 1u);
    ASSERT_NE(walk["position"].offset, walk["mode"].offset);

    CacheContext context(*cache, kHollen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmtTextList l;
        for (const char* field : c.fields) {
            // Decimal elements serve for both fields, even for "mode", so that the cases differ
            // only in the order and names of the fields.
            l.push_back(Element<fmtTextDecimal>(field));
        }
        fmtSpecText spec("UNVT_valvePos", std::move(l));
        // The walk stands on the last member before the binding starts.
        EXPECT_EQ(VeskFindTypeTreeNode(tree, 0, "mode"), 0);
        uint32_t kind = 0;
        // The status and kind are not looked at; the call is made to move the walk on before the
        // binding.
        VeskReadTypeTreeNode(tree, &kind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(spec.BindTypeTree(context, tree, 1), c.expected);
        if (c.expected != FMT_OK) {
            continue;
        }
        for (const auto& e : spec.GetElements()) {
            SCOPED_TRACE(e->GetFieldName());
            const Seen& seen = walk[e->GetFieldName()];
            EXPECT_EQ(static_cast<uint32_t>(e->GetBaseType()), seen.kind);
            EXPECT_EQ(e->GetOffset(), seen.offset);
        }
        EXPECT_EQ(spec.GetBaseType(), NVT_STRUCT);
        EXPECT_GE(spec.GetTypeSize(), 7);
    }
    VeskFreeTypeTree(tree);
}

TEST_F(BindTest, ScalarSpecsAndErrors) {
    uint32_t flow = Tree("UNVT_flowRate");  // ulong 0..60000, 1/-2/0
    CacheContext context(*cache, kHollen);
    fmtSpecReal real("UNVT_flowRate");
    ASSERT_EQ(real.BindTypeTree(context, flow, 2), FMT_OK);
    EXPECT_EQ(real.GetBaseType(), NVT_ULONG);
    EXPECT_EQ(real.GetTypeSize(), 2);
    // The raw maximum of 60000 scaled by 1 and ten to the power -2 gives 600.0.
    EXPECT_DOUBLE_EQ(real.GetFlMax(), 600.0);
    fmtSpecInt missing("x", "nofield");
    EXPECT_NE(missing.BindTypeTree(context, flow, 2), FMT_OK);
    fmtSpecDiscrete discrete("UNVT_flowRate");
    // A discrete spec does not accept an unsigned long, and the refused binding must leave its
    // base type at NVT_NONE.
    EXPECT_EQ(discrete.BindTypeTree(context, flow, 2), FMT_INCOMPATIBLE_SPEC);
    EXPECT_EQ(discrete.GetBaseType(), NVT_NONE);
    VeskFreeTypeTree(flow);
}

// A text spec takes its type's kind and size from what the binding already read of the root,
// and reads the tree only when the binding has not.
TEST_F(BindTest, TextSpecTakesTheRootTheBindingKnows) {
    class Known : public CacheContext {
    public:
        Known(ferlix::TypeFileCache& cache, uint32_t tree)
            : CacheContext(cache, kHollen), tree_(tree) {}
        // Answers for one tree, with a kind and size that the tree itself does not have. A spec
        // that shows NVT_UNION and 99 can have them only from here; one that read the tree shows
        // NVT_STRUCT and 7.
        bool KnownRoot(uint32_t tree, uint32_t* kind, uint16_t* size) override {
            if (tree != tree_) {
                return false;
            }
            *kind = NVT_UNION;
            *size = 99;
            return true;
        }

    private:
        uint32_t tree_;
    };
    uint32_t tree = Tree("UNVT_valvePos");
    ASSERT_EQ(cache->ResolveReferences(kHollen, tree), FMT_OK);
    struct Case {
        const char* name;
        bool known;
        eNVTType base;
        int32_t size;
    };
    const Case cases[] = {
        {"known", true, NVT_UNION, 99},
        {"read from the tree", false, NVT_STRUCT, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fmtTextList l;
        l.push_back(Element<fmtTextDecimal>("position"));
        fmtSpecText spec("UNVT_valvePos", std::move(l));
        // With 0 in place of the tree, KnownRoot matches no real tree and returns false, which
        // forces the spec to read the root.
        Known known(*cache, c.known ? tree : 0);
        ASSERT_EQ(spec.BindTypeTree(known, tree, 1), FMT_OK);
        EXPECT_EQ(spec.GetBaseType(), c.base);
        EXPECT_EQ(spec.GetTypeSize(), c.size);
    }
    VeskFreeTypeTree(tree);
}

TEST_F(BindTest, EnumerationWithoutItsTypeFile) {
    uint32_t tree = Tree("UNVT_valvePos");
    // Has a program ID but answers 0 for each scope, as CacheContext does when the cache finds no
    // file.
    class NoFiles : public fmtBindContext {
    public:
        const unsigned char* GetProgramId() const override { return kHollen; }
        uint32_t TypeFileFor(int32_t) override { return 0; }
    } none;
    // The element is bound directly, without a spec around it. The field itself is in the tree, so
    // the failure comes from the enumeration's missing type file, and the base type must stay
    // unset.
    fmtTextEnum e;
    e.SetFieldName("mode");
    EXPECT_EQ(e.BindTypeTree(none, tree, 1), FMT_ENUM_SCOPE_NOT_FOUND);
    EXPECT_EQ(e.GetBaseType(), NVT_NONE);
    VeskFreeTypeTree(tree);
}

}  // namespace
