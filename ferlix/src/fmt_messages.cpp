// Message texts of the engine by string id: the built-in English table or a language module.
#include "ferlix/fmt_messages.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "ferlix/fmt_code.h"
#include "ferlix/fmt_trace.h"
#include "language_setting.h"
#include "message_texts.h"
#include "platform/resources.h"

namespace ferlix {
namespace {

namespace res = platform::resources;

// The library's own string table.
constexpr platform::resources::StringEntry kBuiltin[] = {
    {103, "ferlix"},
    {1100, "  \r\n"},
    {1102, "Cannot open:"},
    {1103, "    File error is:"},
    {1104, "Input file:"},
    {1105, "Abnormal termination."},
    {1106, "Errors detected."},
    {1107, "Warnings generated."},
    {1108, "Compilation complete."},
    {1109, "Warning:"},
    {1110, "Error:"},
    {1111, "Fatal Error:"},
    {1112, "Unknown error level>:"},
    {1113, "Format type not found."},
    {1114, "Not supported."},
    {1115, "Invalid locale-specific format data."},
    {1116, "Type not found."},
    {1117, "Invalid type file."},
    {1118, "Reference enum scope could not be found."},
    {1119, "Entry not found in type file."},
    {1120, "Field not found in type file."},
    {1121, "Format file not found."},
    {1122, "Illegal string."},
    {1123, "Array index exceeds array size."},
    {1124, "Format specification not found."},
    {1125, "Compilation of format file failed."},
    {1126, "Format operation succeeded."},
    {1127, "    Specified format does not support data pokes."},
    {1128, "Illegal data on format:"},
    {1129, "    Specified data is illegal or out of range."},
    {1130, "    Error occurred translating data."},
    {1131, "    Format specification for data is not compatible with data declaration."},
    {1132, "    Specified string exceeds length specified for data field."},
    {1133, "    Specified data exceeds maximum size of target variable."},
    {1134, "    Error occurred translating data."},
    {1136, "    'text':"},
    {1137, "    'real':"},
    {1138, "    'int':"},
    {1139, "    'discrete':"},
    {1140, "Format specifier is not valid for the type/field."},
    {1141, "    Unrecognized literal specified for data field."},
    {1142, "    Non-unique enum substring was specified."},
    {1143, "    RAW input string too short to set value."},
    {1144, "Ferlix format file compiler"},
    {1157, "Invalid data value: '%ld', range is %ld to %ld"},
    {1158, " Field: '%s'"},
    {1159, " Field: %s Data: %ld"},
    {1160, " Data: %ld"},
    {1161, " Field: %s Data: %f"},
    {1162, " Data: %f"},
    {1163, " Field: %s Data: "},
    {1164, " Data: "},
};

static_assert(res::uniqueIds(kBuiltin));
constexpr res::StringTable kTable{kBuiltin};

// What a language module may hold: the engine's own ids, texts of at most 1023 characters.
constexpr res::ModuleRules kRules{100, 1199, 65536, 1023};

// The loaded module; null means the built-in table. Built on first use, so the load step may
// run before or after the library's other static objects.
struct ModuleState {
    std::shared_mutex mutex;
    std::unique_ptr<const res::ResourceModule> texts;
    std::atomic<uint64_t> generation{0};
};

ModuleState& Module() {
    static ModuleState state;
    return state;
}

std::string BaseName() {
    std::string base(kTable.text(fmtMsg::kBaseName));
    std::size_t dot = base.find('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    return base;
}

void Anchor() {}

}  // namespace

const char* BuiltinMessageText(unsigned id) {
    return kTable.contains(id) ? kTable.text(id).data() : nullptr;
}

std::string GetMessageText(unsigned id) {
    {
        ModuleState& m = Module();
        std::shared_lock lock(m.mutex);
        if (m.texts && m.texts->contains(id)) {
            return std::string(m.texts->text(id));
        }
    }
    // A module without a translation of an id leaves the English text in place. The table is
    // searched once for a text; only an empty one asks whether the id is there at all.
    if (const std::string_view text = kTable.text(id); !text.empty() || kTable.contains(id)) {
        return std::string(text);
    }
    fmtEngineTracer().Trace(kFmtTraceError, "String resource not found.");
    return {};
}

bool LoadLanguageModule(const std::string& folder, const std::string& language) {
    std::string path = res::modulePath(folder.empty() ? "." : folder, BaseName(), language);
    if (path.empty()) {
        return false;
    }
    auto module = std::make_unique<res::ResourceModule>();
    if (!module->load(path, kTable, kRules)) {
        return false;
    }
    ModuleState& m = Module();
    std::unique_lock lock(m.mutex);
    m.texts = std::move(module);
    m.generation.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void UnloadLanguageModule() {
    ModuleState& m = Module();
    std::unique_lock lock(m.mutex);
    m.texts.reset();
    m.generation.fetch_add(1, std::memory_order_relaxed);
}

uint64_t MessageTextsGeneration() {
    return Module().generation.load(std::memory_order_relaxed);
}

void AttachLanguageModule() {
    AttachLanguageModuleFrom(res::moduleFolder(reinterpret_cast<const void*>(&Anchor)));
}

void AttachLanguageModuleFrom(const std::string& folder) {
    std::string language = ReadLanguageSetting();
    if (language.empty()) {
        return;
    }
    LoadLanguageModule(folder, language);
}

}  // namespace ferlix
