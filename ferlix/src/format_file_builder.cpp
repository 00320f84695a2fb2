// The compile of a format file into a fmtFile: the builder that makes the engine's specs.
#include "format_file_builder.h"

#include "ferlix/fmt_file.h"
#include "ferlix/fmt_messages.h"
#include "ferlix/fmt_spec.h"
#include "ferlix/fmt_text.h"
#include "ferlix/fmt_trace.h"

namespace ferlix {
namespace {

using compiler::ElementKind;
using compiler::TextElement;

fmtTextList MakeElements(const std::vector<TextElement>& elements);

// A conversion element with the argument the statement bound to it.
std::unique_ptr<fmtText> MakeConversion(const TextElement& e) {
    std::unique_ptr<fmtText> element;
    switch (e.kind) {
        case ElementKind::Decimal:
            element = std::make_unique<fmtTextDecimal>();
            break;
        case ElementKind::Char:
            element = std::make_unique<fmtTextChar>();
            break;
        case ElementKind::String:
            element = std::make_unique<fmtTextString>();
            break;
        case ElementKind::Float:
            element = std::make_unique<fmtTextFloat>();
            break;
        case ElementKind::Enum:
            element = std::make_unique<fmtTextEnum>();
            break;
        default:
            element = std::make_unique<fmtTextHex>();
            break;
    }
    element->SetFieldName(e.field);
    element->SetMultiplier(e.multiplier);
    element->SetAdder(e.adder);
    element->SetUnitMode(static_cast<ProgramIdMode>(e.unitMode));
    element->SetUnitIndex(e.unitIndex);
    return element;
}

std::unique_ptr<fmtText> MakeConditional(const TextElement& e) {
    std::unique_ptr<fmtCondition> condition;
    if (e.relation == compiler::Relation::Equal) {
        condition = std::make_unique<fmtConditionEqual>();
    } else {
        condition = std::make_unique<fmtConditionNotEqual>();
    }
    condition->SetFieldName(e.conditionField);
    condition->SetValue(e.conditionValue);
    return std::make_unique<fmtTextConditional>(std::move(condition), MakeElements(e.whenTrue),
                                                MakeElements(e.whenFalse));
}

// A date item over three fields, a time item over two to four.
void AppendDateTime(const TextElement& e, fmtTextList& list) {
    auto field = [&e](std::size_t i) { return i < e.fields.size() ? e.fields[i] : std::string(); };
    if (e.kind == ElementKind::Date) {
        list.push_back(std::make_unique<fmtTextDate>(field(0), field(1), field(2)));
    } else {
        list.push_back(std::make_unique<fmtTextTime>(field(0), field(1), field(2), field(3)));
    }
}

void AppendElement(const TextElement& e, fmtTextList& list) {
    switch (e.kind) {
        case ElementKind::Const: {
            auto element = std::make_unique<fmtTextConst>();
            element->SetText(e.text);
            list.push_back(std::move(element));
            return;
        }
        case ElementKind::LocaleSeparator:
            list.push_back(std::make_unique<fmtTextLocaleSeparator>());
            return;
        case ElementKind::Conditional:
            list.push_back(MakeConditional(e));
            return;
        case ElementKind::Time:
        case ElementKind::Date:
            AppendDateTime(e, list);
            return;
        default:
            list.push_back(MakeConversion(e));
            return;
    }
}

fmtTextList MakeElements(const std::vector<TextElement>& elements) {
    fmtTextList list;
    // Each element adds one entry: one allocation instead of the growth steps.
    list.reserve(elements.size());
    for (const TextElement& e : elements) {
        AppendElement(e, list);
    }
    return list;
}

}  // namespace

std::unique_ptr<fmtSpec> MakeSpec(const compiler::FormatDraft& format) {
    const char* name = format.name.c_str();
    const char* field = format.field.empty() ? nullptr : format.field.c_str();
    std::unique_ptr<fmtSpec> spec;
    switch (format.kind) {
        case compiler::SpecKind::Text:
            spec = std::make_unique<fmtSpecText>(name, MakeElements(format.elements));
            break;
        case compiler::SpecKind::Real:
            spec = field ? std::make_unique<fmtSpecReal>(name, field)
                         : std::make_unique<fmtSpecReal>(name);
            break;
        case compiler::SpecKind::Int:
            spec = field ? std::make_unique<fmtSpecInt>(name, field)
                         : std::make_unique<fmtSpecInt>(name);
            break;
        case compiler::SpecKind::Discrete:
            spec = field ? std::make_unique<fmtSpecDiscrete>(name, field)
                         : std::make_unique<fmtSpecDiscrete>(name);
            break;
    }
    spec->SetDefault(format.isDefault);
    spec->SetMeasureDefault(format.isMeasureDefault);
    return spec;
}

void FormatFileBuilder::setProgramId(const compiler::ProgramId& id) {
    file_.SetProgramId(id.data());
}

void FormatFileBuilder::setSelector(int32_t selector) {
    file_.SetProgramSelector(static_cast<ProgramIdMode>(selector));
}

void FormatFileBuilder::addFormat(compiler::FormatDraft&& format) {
    file_.AddSpec(MakeSpec(format));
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

compiler::CompileResult CompileFormatFile(const std::string& formatPath, fmtFile& file) {
    FormatFileBuilder builder(file);
    EngineCompileHost host;
    return compiler::compileFormatFile(formatPath, builder, host);
}

compiler::CompileResult CompileFormatText(const std::string& text, fmtFile& file) {
    FormatFileBuilder builder(file);
    EngineCompileHost host;
    return compiler::compileText(text, "<text>", builder, host);
}

}  // namespace ferlix
