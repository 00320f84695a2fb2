// The compile of a format file into a fmtFile: the builder that makes the engine's specs.
#include "format_file_builder.h"

#include "ferlix/fmt_file.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_text.h"
#include "ferlix/fmt_trace.h"
#include "format_store.h"
#include "kept_compiles.h"

namespace ferlix {
namespace {

using compiler::ElementKind;
using compiler::TextElement;

// Builds the objects of a spec in a file's store, or on the heap without one.
class Placer {
public:
    // Borrows the store without taking a reference; a null store selects the heap.
    explicit Placer(FormatStore* store) : store_(store) {}

    // Both ways return a unique_ptr, so the code that builds elements and specs need not know
    // where they live. Deleting an object placed in the store runs its destructor only; its
    // storage stays until the store itself goes.
    template <typename T, typename... Args>
    std::unique_ptr<T> Make(Args&&... args) const {
        if (store_ != nullptr) {
            return store_->Make<T>(std::forward<Args>(args)...);
        }
        return std::make_unique<T>(std::forward<Args>(args)...);
    }

    // Makes the shared list that a text spec holds. In a store, the list object and its control
    // block are allocated together from the store's blocks.
    std::shared_ptr<fmtTextList> List(fmtTextList list) const {
        if (store_ == nullptr) {
            return std::make_shared<fmtTextList>(std::move(list));
        }
        // Adopt takes over a reference without counting it, so one must be added first; otherwise
        // the allocator's end would release a reference that belongs to someone else. The control
        // block keeps a copy of the allocator, so the store lives at least as long as the last
        // holder of the list.
        store_->AddRef();
        return std::allocate_shared<fmtTextList>(
            StoreAllocator<fmtTextList>(StoreRef::Adopt(store_)), std::move(list));
    }

private:
    FormatStore* store_;
};

// Declared ahead because the calls form a cycle: a conditional element builds its two branches
// with MakeElements, which reaches MakeConditional again through AppendElement.
fmtTextList MakeElements(const std::vector<TextElement>& elements, const Placer& placer);

// A conversion element with the argument the statement bound to it.
std::unique_ptr<fmtText> MakeConversion(const TextElement& e, const Placer& placer) {
    std::unique_ptr<fmtText> element;
    switch (e.kind) {
        case ElementKind::Decimal:
            element = placer.Make<fmtTextDecimal>();
            break;
        case ElementKind::Char:
            element = placer.Make<fmtTextChar>();
            break;
        case ElementKind::String:
            element = placer.Make<fmtTextString>();
            break;
        case ElementKind::Float:
            element = placer.Make<fmtTextFloat>();
            break;
        case ElementKind::Enum:
            element = placer.Make<fmtTextEnum>();
            break;
        // Hex takes each kind not named above. AppendElement has already dealt with constants,
        // separators, conditionals, dates and times, so those do not arrive here.
        default:
            element = placer.Make<fmtTextHex>();
            break;
    }
    // The binding is the same for all conversions, so it is set once through the base class.
    element->SetFieldName(e.field);
    element->SetMultiplier(e.multiplier);
    element->SetAdder(e.adder);
    element->SetUnitMode(static_cast<ProgramIdMode>(e.unitMode));
    element->SetUnitIndex(e.unitIndex);
    return element;
}

// A relation other than Equal becomes a not-equal condition. The condition itself comes from the
// heap even when there is a store, and the element takes ownership of it. Both branches are built
// in full here, nested conditionals included; a branch without elements becomes an empty list.
std::unique_ptr<fmtText> MakeConditional(const TextElement& e, const Placer& placer) {
    std::unique_ptr<fmtCondition> condition;
    if (e.relation == compiler::Relation::Equal) {
        condition = std::make_unique<fmtConditionEqual>();
    } else {
        condition = std::make_unique<fmtConditionNotEqual>();
    }
    condition->SetFieldName(e.conditionField);
    condition->SetValue(e.conditionValue);
    return placer.Make<fmtTextConditional>(std::move(condition), MakeElements(e.whenTrue, placer),
                                           MakeElements(e.whenFalse, placer));
}

// A date item over three fields, a time item over two to four.
void AppendDateTime(const TextElement& e, fmtTextList& list, const Placer& placer) {
    // A field the statement did not give becomes an empty string instead of a read past the end: a
    // time over "h" and "m" is built from "h", "m", "" and "".
    auto field = [&e](std::size_t i) { return i < e.fields.size() ? e.fields[i] : std::string(); };
    if (e.kind == ElementKind::Date) {
        list.push_back(placer.Make<fmtTextDate>(field(0), field(1), field(2)));
    } else {
        list.push_back(placer.Make<fmtTextTime>(field(0), field(1), field(2), field(3)));
    }
}

void AppendElement(const TextElement& e, fmtTextList& list, const Placer& placer) {
    switch (e.kind) {
        case ElementKind::Const: {
            // The pointer keeps its concrete type until the text is set, and only then moves into
            // the list as a fmtText.
            auto element = placer.Make<fmtTextConst>();
            element->SetText(e.text);
            list.push_back(std::move(element));
            return;
        }
        case ElementKind::LocaleSeparator:
            list.push_back(placer.Make<fmtTextLocaleSeparator>());
            return;
        case ElementKind::Conditional:
            list.push_back(MakeConditional(e, placer));
            return;
        case ElementKind::Time:
        case ElementKind::Date:
            AppendDateTime(e, list, placer);
            return;
        default:
            list.push_back(MakeConversion(e, placer));
            return;
    }
}

fmtTextList MakeElements(const std::vector<TextElement>& elements, const Placer& placer) {
    fmtTextList list;
    // Each element adds one entry: one allocation instead of the growth steps.
    list.reserve(elements.size());
    for (const TextElement& e : elements) {
        AppendElement(e, list, placer);
    }
    return list;
}

// Builds the spec for a draft that it only reads, so the caller may still move the draft away or
// use it again afterwards. The name and field pointers point into the draft, which must stay
// unchanged during the call.
std::unique_ptr<fmtSpec> MakeSpecWith(const compiler::FormatDraft& format, const Placer& placer) {
    const char* name = format.name.c_str();
    // An empty field name becomes null, which picks the constructor without a field for the three
    // numeric kinds below. Text specs do not use it, since their elements name their own fields.
    const char* field = format.field.empty() ? nullptr : format.field.c_str();
    std::unique_ptr<fmtSpec> spec;
    switch (format.kind) {
        case compiler::SpecKind::Text:
            spec =
                placer.Make<fmtSpecText>(name, placer.List(MakeElements(format.elements, placer)));
            break;
        case compiler::SpecKind::Real:
            spec = field ? placer.Make<fmtSpecReal>(name, field) : placer.Make<fmtSpecReal>(name);
            break;
        case compiler::SpecKind::Int:
            spec = field ? placer.Make<fmtSpecInt>(name, field) : placer.Make<fmtSpecInt>(name);
            break;
        case compiler::SpecKind::Discrete:
            spec = field ? placer.Make<fmtSpecDiscrete>(name, field)
                         : placer.Make<fmtSpecDiscrete>(name);
            break;
    }
    // The marks are set after the switch, so they apply to each kind alike.
    spec->SetDefault(format.isDefault);
    spec->SetMeasureDefault(format.isMeasureDefault);
    return spec;
}

}  // namespace

// Builds on the heap, so the result is tied to no file's store.
std::unique_ptr<fmtSpec> MakeSpec(const compiler::FormatDraft& format) {
    return MakeSpecWith(format, Placer(nullptr));
}

void FormatFileBuilder::setProgramId(const compiler::ProgramId& id) {
    file_.SetProgramId(id.data());
    // The flag is kept beside the value so that Replay can tell a file that gave no program ID
    // from one that did, and leaves the new file's ID alone in the first case.
    if (record_ != nullptr) {
        record_->hasProgramId = true;
        record_->programId = id;
    }
}

void FormatFileBuilder::setSelector(int32_t selector) {
    file_.SetProgramSelector(static_cast<ProgramIdMode>(selector));
    if (record_ != nullptr) {
        record_->hasSelector = true;
        record_->selector = selector;
    }
}

void FormatFileBuilder::addFormat(compiler::FormatDraft&& format) {
    // The spec must be built before the draft moves into the record below, because building reads
    // the draft's strings and elements. Stage only holds the spec; Finish places it with the
    // others.
    file_.Stage(MakeSpecWith(format, Placer(&file_.Store())));
    if (record_ != nullptr) {
        record_->formats.push_back(std::move(format));
    }
}

// Stages the specs directly instead of through addFormat, which takes its draft by rvalue and may
// move it away. The record is only read, so it can serve any number of replays.
void FormatFileBuilder::Replay(const KeptCompile& record) {
    if (record.hasProgramId) {
        setProgramId(record.programId);
    }
    if (record.hasSelector) {
        setSelector(record.selector);
    }
    const Placer placer(&file_.Store());
    for (const compiler::FormatDraft& format : record.formats) {
        file_.Stage(MakeSpecWith(format, placer));
    }
}

// To be called after the last format has been staged; the three functions below that drive a
// builder each do so once.
void FormatFileBuilder::Finish() {
    file_.PlaceStaged();
}

std::string EngineCompileHost::messageText(unsigned id) const {
    return GetMessageText(id);
}

bool EngineCompileHost::traceWanted(int level) const {
    return fmtEngineTracer().Passes(level);
}

void EngineCompileHost::trace(int level, const std::string& line) {
    fmtEngineTracer().Trace(level, line.c_str());
}

// The record is filled in two steps: the builder notes the program ID, selector and formats while
// the compile runs, and the listing and stamps are copied from the result afterwards. Formats are
// appended, so the record should come in empty, or a later replay would build the earlier ones
// too.
compiler::CompileResult CompileFormatFile(const std::string& formatPath, fmtFile& file,
                                          KeptCompile* record) {
    FormatFileBuilder builder(file, record);
    EngineCompileHost host;
    compiler::CompileResult result = compiler::compileFormatFile(formatPath, builder, host);
    // Runs whether or not the compile succeeded, so a failed one also leaves the specs it got as
    // far as building in the file.
    builder.Finish();
    if (record != nullptr) {
        record->listing = result.listing;
        record->stamp = result.inputStamp;
        record->listingStamped = result.listingStamped;
        record->listingStamp = result.listingStamp;
    }
    return result;
}

void BuildFromRecord(const KeptCompile& record, fmtFile& file) {
    // The builder gets no record of its own, so the replay notes nothing anywhere.
    FormatFileBuilder builder(file);
    builder.Replay(record);
    builder.Finish();
}

compiler::CompileResult CompileFormatText(const std::string& text, fmtFile& file) {
    FormatFileBuilder builder(file);
    EngineCompileHost host;
    // "<text>" is passed where a compile from disk has its path, as there is no file to name.
    compiler::CompileResult result = compiler::compileText(text, "<text>", builder, host);
    builder.Finish();
    return result;
}

}  // namespace ferlix
