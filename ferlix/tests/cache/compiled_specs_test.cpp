// Tests of specs made from a compiled sample format file, bound and run on sample types.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "dorvan/dorvan.h"
#include "engine_locale.h"
#include "ferlix/compiler/compile.h"
#include "ferlix/compiler/compile_host.h"
#include "ferlix/compiler/format_builder.h"
#include "ferlix/fmt_spec.h"
#include "format_file_builder.h"
#include "type_file_cache.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Keeps every compiled statement as a spec, by name.
class Collector : public ferlix::compiler::FormatBuilder {
public:
    // Copies the eight bytes into the collector, so the id can still be read after the compile is
    // over.
    void setProgramId(const ferlix::compiler::ProgramId& id) override {
        std::memcpy(pid, id.data(), 8);
    }
    void setSelector(int32_t s) override { selector = s; }
    // Specs are keyed by the full format name, with any suffix such as "#SI". A later draft of the
    // same name replaces the earlier spec.
    void addFormat(ferlix::compiler::FormatDraft&& draft) override {
        specs[draft.name] = ferlix::MakeSpec(draft);
    }
    unsigned char pid[8] = {};
    int32_t selector = 0;
    std::map<std::string, std::unique_ptr<fmtSpec>> specs;
};

// Answers a binding's questions from the type file cache. It owns neither the cache nor the
// program id bytes, so both have to outlive it; the test declares it after the cache for that
// reason.
class Context : public fmtBindContext {
public:
    Context(ferlix::TypeFileCache& cache, const unsigned char* pid) : cache_(cache), pid_(pid) {}
    const unsigned char* GetProgramId() const override { return pid_; }
    uint32_t TypeFileFor(int32_t scope) override {
        ferlix::FileHolder h = cache_.GetTypeFileByProgramId(pid_, scope);
        // Read the handle before the move below, since a holder that was moved from need not have
        // it any more.
        uint32_t handle = h.handle();
        // A valid holder stays in held_ until the context goes, instead of ending on return, so
        // the handle given out keeps its holder while specs are bound and used.
        if (h.valid()) {
            held_.push_back(std::move(h));
        }
        return handle;
    }

private:
    ferlix::TypeFileCache& cache_;
    const unsigned char* pid_;
    std::vector<ferlix::FileHolder> held_;
};

// Compiles the sample format file, binds the resulting specs to the sample type UNVT_valvePos and
// runs them both ways. The compile needs no type file cache; the binding needs one that knows the
// program id the compiler reported.
TEST(CompiledSpecs, SampleFormatsFormatSampleValues) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("ferlix-compiled-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(fs::path(MIRABUS_SAMPLES_DIR) / "Types", dir, fs::copy_options::recursive);
    // Answers false for each setting asked for, so the expected texts don't depend on the regional
    // settings of the machine.
    class Plain : public fmtRegionalSettings {
    public:
        bool GetItem(fmtLocales, int32_t, std::string*) const override { return false; }
    } provider;
    ferlix::EngineLocaleSettings().Init(provider);
    ferlix::EngineLocaleSettings().SetFormatLocale(FMT_LOCALE_VARSEL_COMPAT);

    Collector built;
    ferlix::compiler::CompileHost host;
    ferlix::compiler::CompileResult result = ferlix::compiler::compileFile(
        (dir / "hollen/hollen.fmt").string(), (dir / "hollen/hollen.ls").string(), built, host);
    // The checks below look specs up by name, so a failed compile ends the test here and shows its
    // listing.
    ASSERT_TRUE(result.ok) << result.listing;
    EXPECT_EQ(built.selector, 3);
    ASSERT_TRUE(built.specs.count("UNVT_valvePos#SI"));
    EXPECT_TRUE(built.specs["UNVT_valvePos#SI"]->isMeasureDefault());
    EXPECT_TRUE(built.specs["UNVT_flowRate"]->isDefault());
    EXPECT_EQ(built.specs["UNVT_valvePos#position"]->GetFormatType(), FMT_REAL);

    // The cache is built on this lock. The inner block ends the context first, then the cache, and
    // both before the lock and before the folder is removed.
    ferlix::ManagerLock lock;
    {
        ferlix::TypeFileCache cache(lock);
        cache.SetCatalogDirectory(dir.string());
        ferlix::FileHolder types = cache.GetTypeFileByPath((dir / "hollen/hollen.typ").string());
        ASSERT_TRUE(types.valid());
        // Gives the cache the compiled file's id and selector for this type file. The same id is
        // used for resolving the tree and by the context.
        cache.RecordIdentity(types, built.pid, built.selector);
        Context context(cache, built.pid);

        uint16_t index = 0;
        uint32_t tree = 0;
        ASSERT_EQ(VeskGetNVTByName(types.handle(), "UNVT_valvePos", &index, &tree), 0);
        // Resolve the references in the tree before any spec binds to it.
        ASSERT_EQ(cache.ResolveReferences(built.pid, tree), FMT_OK);
        struct Case {
            const char* format;
            const char* text;
        };
        // Both formats read the same seven bytes; just the temperature differs, 21.5 C being 21.5
        // * 1.8 + 32 = 70.7 F.
        const Case cases[] = {
            {"UNVT_valvePos#SI", "75.0% at 21.5 C, VM_OPEN"},
            {"UNVT_valvePos#US", "75.0% at 70.7 F, VM_OPEN"},
        };
        // position 150 (75.0 %), temp 21.5, mode 1.
        Bytes raw = {0x00, 0x96, 0x41, 0xAC, 0x00, 0x00, 0x01};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.format);
            fmtSpec& spec = *built.specs[c.format];
            ASSERT_EQ(spec.BindTypeTree(context, tree, index), FMT_OK);
            // Two bytes of position, four of temperature and one of mode.
            ASSERT_EQ(spec.GetTypeSize(), 7);
            fmtDataCtrl r(&spec, true);
            r.SetRawDataP(raw.data());
            ASSERT_EQ(spec.Format(r), FMT_OK);
            EXPECT_EQ(r.FormatStringData(), c.text);
            // The way back writes into a zeroed buffer, so equal bytes prove that UnFormat wrote
            // the values.
            Bytes back(raw.size());
            // Keep a copy of the text: the same control object is used for UnFormat, which reads
            // it through a plain pointer.
            std::string text = r.FormatStringData();
            r.SetRawDataP(back.data());
            r.SetUnFormatStringP(text.c_str());
            ASSERT_EQ(spec.UnFormat(r), FMT_OK);
            EXPECT_EQ(back, raw);
        }
        // A format of one field binds to the same whole tree and gives its value as a number: raw
        // 150 comes out as 75.0.
        fmtSpec& position = *built.specs["UNVT_valvePos#position"];
        ASSERT_EQ(position.BindTypeTree(context, tree, index), FMT_OK);
        fmtDataCtrl r(&position, true);
        r.SetRawDataP(raw.data());
        ASSERT_EQ(position.Format(r), FMT_OK);
        EXPECT_FLOAT_EQ(r.GetFormatData().f, 75.0f);
        // The tree is freed after the last spec has used it.
        VeskFreeTypeTree(tree);
    }
    fs::remove_all(dir);
}

}  // namespace
