// Format specs made from the statements the format-file compiler hands over.
#include "spec_from_draft.h"

namespace ferlix {
namespace {

using compiler::ElementKind;

// Keeps the drafts' order. An element that ElementFromDraft turns down, such as a date with two
// fields, is left out of the list, so the rest of the statement still shows and no null pointer
// gets in. No drafts give an empty list.
fmtTextList ListFromDrafts(const std::vector<compiler::TextElement>& elements) {
    fmtTextList list;
    for (const compiler::TextElement& e : elements) {
        if (auto element = ElementFromDraft(e)) {
            list.push_back(std::move(element));
        }
    }
    return list;
}

// Shared by the conversion kinds, which differ here only in the class made. E must derive from
// fmtText and offer these setters; the pointer to E becomes one to fmtText on return.
template <class E>
std::unique_ptr<fmtText> Conversion(const compiler::TextElement& e) {
    auto element = std::make_unique<E>();
    element->SetFieldName(e.field);
    element->SetMultiplier(e.multiplier);
    element->SetAdder(e.adder);
    // The cast carries the number over unchecked, so unitMode's values and those of ProgramIdMode
    // must agree.
    element->SetUnitMode(static_cast<ProgramIdMode>(e.unitMode));
    element->SetUnitIndex(e.unitIndex);
    return element;
}

}  // namespace

// Works with ListFromDrafts by mutual recursion: a conditional's branches are lists of elements,
// which may hold conditionals again.
std::unique_ptr<fmtText> ElementFromDraft(const compiler::TextElement& e) {
    switch (e.kind) {
        case ElementKind::Const: {
            auto c = std::make_unique<fmtTextConst>();
            c->SetText(e.text);
            return c;
        }
        case ElementKind::LocaleSeparator:
            return std::make_unique<fmtTextLocaleSeparator>();
        case ElementKind::Decimal:
            return Conversion<fmtTextDecimal>(e);
        case ElementKind::Char:
            return Conversion<fmtTextChar>(e);
        case ElementKind::String:
            return Conversion<fmtTextString>(e);
        case ElementKind::Float:
            return Conversion<fmtTextFloat>(e);
        case ElementKind::Enum:
            return Conversion<fmtTextEnum>(e);
        case ElementKind::Hex:
            return Conversion<fmtTextHex>(e);
        case ElementKind::Conditional: {
            std::unique_ptr<fmtCondition> condition;
            if (e.relation == compiler::Relation::Equal) {
                condition = std::make_unique<fmtConditionEqual>();
            } else {
                // Every relation other than Equal ends up here, so a new relation needs a branch
                // of its own before this one.
                condition = std::make_unique<fmtConditionNotEqual>();
            }
            condition->SetFieldName(e.conditionField);
            condition->SetValue(e.conditionValue);
            return std::make_unique<fmtTextConditional>(
                std::move(condition), ListFromDrafts(e.whenTrue), ListFromDrafts(e.whenFalse));
        }
        case ElementKind::Date:
            // The size is tested before the indexing below, which reads exactly fields 0 to 2.
            if (e.fields.size() != 3) {
                return nullptr;
            }
            return std::make_unique<fmtTextDate>(e.fields[0], e.fields[1], e.fields[2]);
        case ElementKind::Time:
            // Two fields are required and two may be missing; a missing one is passed on as empty
            // text. With three fields, fields[2] is used and the fourth argument is empty.
            if (e.fields.size() < 2 || e.fields.size() > 4) {
                return nullptr;
            }
            return std::make_unique<fmtTextTime>(e.fields[0], e.fields[1],
                                                 e.fields.size() > 2 ? e.fields[2] : "",
                                                 e.fields.size() > 3 ? e.fields[3] : "");
    }
    // Reached only by a kind that has no case above; ListFromDrafts then skips the element.
    return nullptr;
}

std::unique_ptr<fmtSpec> SpecFromDraft(const compiler::FormatDraft& draft) {
    std::unique_ptr<fmtSpec> spec;
    const char* name = draft.name.c_str();
    // An empty field becomes null, which picks the constructors without a field below. Both
    // pointers look into the draft's own strings, so they hold only while the draft is unchanged.
    const char* field = draft.field.empty() ? nullptr : draft.field.c_str();
    switch (draft.kind) {
        case compiler::SpecKind::Text:
            // A text spec gets its fields through its elements; draft.field is not used for it.
            spec = std::make_unique<fmtSpecText>(name, ListFromDrafts(draft.elements));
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
    // The marks are set here once, for whichever kind was made above.
    spec->SetDefault(draft.isDefault);
    spec->SetMeasureDefault(draft.isMeasureDefault);
    return spec;
}

}  // namespace ferlix
