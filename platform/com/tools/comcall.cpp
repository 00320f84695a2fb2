// comcall: creates an automation object by ProgID or CLSID and gets, puts and calls its members
// by name, so that scripts and other programs can drive any automation object.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <platform/com.h>
#include <platform/registry.h>

using namespace platform::com;

namespace {

constexpr const char* kUsage =
    "usage: comcall CLASS OPERATION...\n"
    "  CLASS                  a ProgID or a {CLSID}\n"
    "  get NAME               prints the property NAME\n"
    "  put NAME VALUE         sets the property NAME\n"
    "  call NAME [ARG...] [--] calls the method NAME and prints its result\n"
    "  VALUE and ARG are text; the prefixes i2: i4: bool: str: choose the type\n"
    "  --help                 prints this text\n";

// Returns 2 so that main can pass it on as the exit code, apart from the 1 of a failed creation or
// operation.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A code with what it means: "CO_E_CLASSSTRING (class not registered)".
std::string codeText(HRESULT hr, bool put = false) {
    // A put only runs once the name has resolved to an id, so "member not found" there means the
    // member exists but takes no value.
    std::string meaning =
        put && hr == DISP_E_MEMBERNOTFOUND ? "read-only property" : hresultMeaning(hr);
    return meaning.empty() ? hresultName(hr) : hresultName(hr) + " (" + meaning + ")";
}

// A command-line value: UTF-8 text, or a typed value after a prefix.
bool parseValue(std::string_view text, Variant* out) {
    struct Prefix {
        std::string_view prefix;
        VARTYPE vt;
    };
    // The first matching prefix is removed and no second one is looked for: "str:i4:5" stays the
    // text "i4:5".
    static const Prefix kPrefixes[] = {
        {"i2:", VT_I2}, {"i4:", VT_I4}, {"bool:", VT_BOOL}, {"str:", VT_BSTR}};
    VARTYPE vt = VT_BSTR;
    for (const Prefix& p : kPrefixes) {
        if (text.substr(0, p.prefix.size()) == p.prefix) {
            text.remove_prefix(p.prefix.size());
            vt = p.vt;
            break;
        }
    }
    Variant v(Bstr::attach(bstrFromUtf8(text)));
    // Every value starts as text, so "i4:12" becomes the string "12" and is then converted. A
    // failed conversion returns before *out is touched.
    if (vt != VT_BSTR && FAILED(v.changeType(vt))) {
        return false;
    }
    *out = std::move(v);
    return true;
}

std::string utf8Text(const Variant& v) {
    // Tested before the conversion, which would otherwise ask the object for its default property.
    if (v.vt() == VT_DISPATCH) {
        return "(object)";
    }
    VARIANT t;
    if (FAILED(VariantChangeType(&t, &v.get(), 0, VT_BSTR))) {
        return {};
    }
    // The text is copied before VariantClear frees the string it came from.
    std::string s = utf8FromBstr(t.bstrVal);
    VariantClear(&t);
    return s;
}

// Always returns false, so callers can return it or chain it with ||. It also releases what info
// holds, so the caller must not free it again.
bool fail(const std::string& what, HRESULT hr, EXCEPINFO* info = nullptr, bool put = false) {
    std::string detail;
    if (hr == DISP_E_EXCEPTION && info) {
        detail = ": " + utf8FromBstr(info->bstrDescription);
        // A server may leave scode at zero and give only a description; the code is then left out.
        if (FAILED(info->scode)) {
            detail += " (" + codeText(info->scode) + ")";
        }
    }
    std::fprintf(stderr, "comcall: %s: %s%s\n", what.c_str(), codeText(hr, put).c_str(),
                 detail.c_str());
    freeExcepInfo(info);
    return false;
}

// One late-bound call; failures are reported with what the object said.
bool run(IDispatch* object, const std::string& what, DISPID id, uint16_t flags,
         std::span<Variant> args, Variant* result) {
    EXCEPINFO info;
    HRESULT hr = invoke(object, id, flags, args, result, nullptr, &info);
    if (FAILED(hr)) {
        return fail(what, hr, &info, flags == DISPATCH_PROPERTYPUT);
    }
    // On failure fail() has already freed the details, so each path frees them once.
    freeExcepInfo(&info);
    return true;
}

bool member(IDispatch* object, const std::string& name, DISPID* id) {
    HRESULT hr = getDispId(object, name, id);
    return SUCCEEDED(hr) || fail(name, hr);
}

}  // namespace

// Runs the operations from left to right on one object and stops at the first that fails; the
// effects of earlier ones remain.
int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 3) {
        return usage();
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IDispatch> object;
    HRESULT hr = createInstance(argv[1], CLSCTX_ALL, IID_IDispatch, object.putVoid());
    if (FAILED(hr)) {
        fail(std::string("create ") + argv[1], hr);
        // The registry's own reason, when it refused to be read.
        std::string why = platform::registry::lastMessage();
        if (!why.empty()) {
            std::fprintf(stderr, "comcall: the registry: %s\n", why.c_str());
        }
        CoUninitialize();
        return 1;
    }
    bool ok = true;
    // The loop has no step of its own: each branch moves i past its operands. For "put A 1 get A",
    // i goes 0, 3, 5.
    for (size_t i = 0; ok && i < args.size();) {
        const std::string& op = args[i];
        if (op == "get" && i + 1 < args.size()) {
            DISPID id;
            Variant result;
            // The && keeps run() from using id unless the name was resolved.
            ok = member(object.get(), args[i + 1], &id) &&
                 run(object.get(), "get " + args[i + 1], id, DISPATCH_PROPERTYGET, {}, &result);
            if (ok) {
                std::printf("%s\n", utf8Text(result).c_str());
            }
            i += 2;
        } else if (op == "put" && i + 2 < args.size()) {
            DISPID id;
            Variant value;
            if (!parseValue(args[i + 2], &value)) {
                std::fprintf(stderr, "comcall: put %s: bad value %s\n", args[i + 1].c_str(),
                             args[i + 2].c_str());
                ok = false;
                break;
            }
            ok = member(object.get(), args[i + 1], &id) &&
                 run(object.get(), "put " + args[i + 1], id, DISPATCH_PROPERTYPUT,
                     std::span<Variant>(&value, 1), nullptr);
            i += 3;
        } else if (op == "call" && i + 1 < args.size()) {
            std::string name = args[i + 1];
            std::vector<Variant> values;
            i += 2;
            // Takes every word up to "--" or the end, so another operation can follow only after
            // "--". In "call Add i4:1 i4:2 -- get Total" the loop stops at index 4 and the next
            // operation starts at 5. A literal "--" argument can be given as "str:--".
            for (; i < args.size() && args[i] != "--"; ++i) {
                Variant v;
                if (!parseValue(args[i], &v)) {
                    std::fprintf(stderr, "comcall: call %s: bad argument %s\n", name.c_str(),
                                 args[i].c_str());
                    ok = false;
                    break;
                }
                values.push_back(std::move(v));
            }
            if (i < args.size()) {
                ++i;  // the "--"
            }
            DISPID id;
            Variant result;
            ok = ok && member(object.get(), name, &id) &&
                 run(object.get(), "call " + name, id, DISPATCH_METHOD, values, &result);
            // A method that returns nothing prints no line, whereas a get always prints one.
            if (ok && result.vt() != VT_EMPTY) {
                std::printf("%s\n", utf8Text(result).c_str());
            }
        } else {
            // An unknown word or a missing operand ends here, even after earlier operations have
            // run.
            object.reset();
            CoUninitialize();
            return usage();
        }
    }
    std::fflush(stdout);
    // Released by hand because the ComPtr's destructor would run only after CoUninitialize.
    object.reset();
    CoUninitialize();
    return ok ? 0 : 1;
}
