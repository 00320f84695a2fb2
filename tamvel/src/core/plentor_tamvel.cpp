// Typed calls of the resource editor control over its dispatch interface.
#include "plentor_tamvel.h"

#include <array>

namespace tamvel {

namespace com = platform::com;
using com::Variant;

namespace {

/// A BOOL result: any non-zero number, or VARIANT_TRUE.
bool truthOf(Variant& result) {
    // A call that hands back no value leaves the variant empty, which counts as false without
    // trying a conversion.
    if (result.vt() == com::VT_EMPTY) {
        return false;
    }
    // The conversion works on the caller's variant in place, so the result has type VT_I4
    // afterwards. A result that cannot become a number counts as false.
    if (com::FAILED(result.changeType(com::VT_I4))) {
        return false;
    }
    // The test is against zero, not against 1, because VARIANT_TRUE is -1: after the conversion
    // lVal is -1 and still reads as true.
    return result.get().lVal != 0;
}

}  // namespace

// The common path of the members with a BOOL result. A missing control, a failed call and an
// answer of false all come back as false, so a caller cannot tell them apart here; after a failed
// open, creation or reload of a catalog, CatalogError() can give the reason.
bool CPlentorTamvel::callBool(com::DISPID id, std::span<Variant> args) {
    if (!control_) {
        return false;
    }
    Variant result;
    if (com::FAILED(com::callMethod(control_.get(), id, args, &result))) {
        return false;
    }
    return truthOf(result);
}

// Serves the new, paste and translate calls, which do not take text 6. The array order is the
// argument order, so a field must not be moved without changing the control's side too.
bool CPlentorTamvel::callFive(com::DISPID id, const Selection& s) {
    std::array<Variant, 5> a = {Variant(std::string_view(s.text1)),
                                Variant(std::string_view(s.text2)), Variant(s.scope),
                                Variant(s.itemType), Variant(std::string_view(s.text5))};
    return callBool(id, a);
}

// Serves the delete, copy, open, properties and rename calls. It repeats the order of callFive and
// adds text 6 at the end.
bool CPlentorTamvel::callSix(com::DISPID id, const Selection& s) {
    std::array<Variant, 6> a = {Variant(std::string_view(s.text1)),
                                Variant(std::string_view(s.text2)),
                                Variant(s.scope),
                                Variant(s.itemType),
                                Variant(std::string_view(s.text5)),
                                Variant(std::string_view(s.text6))};
    return callBool(id, a);
}

std::string CPlentorTamvel::GetActiveLanguage() {
    if (!control_) {
        return {};
    }
    Variant v;
    // A failed read gives the same "" as a language that is really empty.
    if (com::FAILED(com::getProperty(control_.get(), DISPID_ACTIVE_LANGUAGE, &v))) {
        return {};
    }
    return v.text();
}

std::string CPlentorTamvel::CatalogError() {
    if (!control_) {
        return {};
    }
    Variant v;
    // Unlike GetActiveLanguage, this accepts nothing but a BSTR. An empty variant or a number
    // therefore means that there is no message, and is not turned into a text that would be shown
    // to the user.
    if (com::FAILED(com::getProperty(control_.get(), DISPID_CATALOG_ERROR, &v)) ||
        v.vt() != com::VT_BSTR) {
        return {};
    }
    return v.text();
}

void CPlentorTamvel::SetActiveLanguage(const std::string& language) {
    if (control_) {
        // The outcome of the put is not reported; a caller that must know whether the language was
        // taken reads it back with GetActiveLanguage().
        com::putProperty(control_.get(), DISPID_ACTIVE_LANGUAGE,
                         Variant(std::string_view(language)));
    }
}

bool CPlentorTamvel::OpenCatalog(const std::string& folder) {
    // callBool receives a span over this local array, so the array has to live until the call
    // returns.
    std::array<Variant, 1> a = {Variant(std::string_view(folder))};
    return callBool(DISPID_OPEN_CATALOG, a);
}

bool CPlentorTamvel::CreateCatalog(const std::string& folder) {
    std::array<Variant, 1> a = {Variant(std::string_view(folder))};
    return callBool(DISPID_CREATE_CATALOG, a);
}

bool CPlentorTamvel::AddFolder() {
    // The empty braces make an empty span, that is, a call without arguments.
    return callBool(DISPID_ADD_FOLDER, {});
}

bool CPlentorTamvel::ShowCatalogProperties() {
    return callBool(DISPID_SHOW_CATALOG_PROPERTIES, {});
}

bool CPlentorTamvel::ResizeEditor(int32_t width, int32_t height) {
    std::array<Variant, 2> a = {Variant(width), Variant(height)};
    return callBool(DISPID_RESIZE_EDITOR, a);
}

bool CPlentorTamvel::RemoveFileSet(const std::string& text1, int16_t itemType) {
    std::array<Variant, 2> a = {Variant(std::string_view(text1)), Variant(itemType)};
    return callBool(DISPID_REMOVE_FILE_SET, a);
}

bool CPlentorTamvel::NewFileSet(const std::string& text1, int16_t itemType) {
    std::array<Variant, 2> a = {Variant(std::string_view(text1)), Variant(itemType)};
    return callBool(DISPID_NEW_FILE_SET, a);
}

bool CPlentorTamvel::SearchItem() {
    return callBool(DISPID_SEARCH_ITEM, {});
}

bool CPlentorTamvel::NewResource(const Selection& s) {
    return callFive(DISPID_NEW_RESOURCE, s);
}

bool CPlentorTamvel::DeleteResource(const Selection& s) {
    return callSix(DISPID_DELETE_RESOURCE, s);
}

bool CPlentorTamvel::CopyResource(const Selection& s) {
    return callSix(DISPID_COPY_RESOURCE, s);
}

bool CPlentorTamvel::PasteResource(const Selection& s) {
    return callFive(DISPID_PASTE_RESOURCE, s);
}

bool CPlentorTamvel::OpenResource(const Selection& s) {
    return callSix(DISPID_OPEN_RESOURCE, s);
}

bool CPlentorTamvel::ShowResourceProperties(const Selection& s) {
    return callSix(DISPID_SHOW_RESOURCE_PROPERTIES, s);
}

bool CPlentorTamvel::ReloadCatalog() {
    return callBool(DISPID_RELOAD_CATALOG, {});
}

bool CPlentorTamvel::TranslateResource(const Selection& s) {
    return callFive(DISPID_TRANSLATE_RESOURCE, s);
}

bool CPlentorTamvel::SaveAll() {
    return callBool(DISPID_SAVE_ALL, {});
}

bool CPlentorTamvel::QueryClose() {
    return callBool(DISPID_QUERY_CLOSE, {});
}

bool CPlentorTamvel::RenameResource(const Selection& s) {
    return callSix(DISPID_RENAME_RESOURCE, s);
}

void CPlentorTamvel::ShowOptions() {
    if (control_) {
        // No result is asked for, hence the null result pointer, and a failure goes unreported.
        com::callMethod(control_.get(), DISPID_SHOW_OPTIONS, {}, nullptr);
    }
}

int32_t CPlentorTamvel::StartupCheck() {
    if (!control_) {
        return 0;
    }
    Variant result;
    // The order matters: the conversion runs only after the call has succeeded. The answer 0
    // covers a failed call, a result that is no number and a real 0 from the control.
    if (com::FAILED(com::callMethod(control_.get(), DISPID_STARTUP_CHECK, {}, &result)) ||
        com::FAILED(result.changeType(com::VT_I4))) {
        return 0;
    }
    // The number is passed on as it is and not reduced to true or false, so the caller can tell
    // different non-zero answers apart.
    return result.get().lVal;
}

bool CPlentorTamvel::InitItemType(int16_t itemType) {
    std::array<Variant, 1> a = {Variant(itemType)};
    return callBool(DISPID_INIT_ITEM_TYPE, a);
}

}  // namespace tamvel
