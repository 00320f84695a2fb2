// comcall: creates an automation object by ProgID or CLSID and gets, puts and calls its members
// by name, so that scripts and other programs can drive any automation object.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <platform/com.h>

using namespace platform::com;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: comcall CLASS OPERATION...\n"
                 "  CLASS                  a ProgID or a {CLSID}\n"
                 "  get NAME               prints the property NAME\n"
                 "  put NAME VALUE         sets the property NAME\n"
                 "  call NAME [ARG...] [--] calls the method NAME and prints its result\n"
                 "  VALUE and ARG are text; the prefixes i2: i4: bool: str: choose the type\n");
    return 2;
}

// A command-line value: UTF-8 text, or a typed value after a prefix.
bool parseValue(std::string_view text, Variant* out) {
    struct Prefix {
        std::string_view prefix;
        VARTYPE vt;
    };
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
    if (vt != VT_BSTR && FAILED(v.changeType(vt))) {
        return false;
    }
    *out = std::move(v);
    return true;
}

std::string utf8Text(const Variant& v) {
    if (v.vt() == VT_DISPATCH) {
        return "(object)";
    }
    VARIANT t;
    if (FAILED(VariantChangeType(&t, &v.get(), 0, VT_BSTR))) {
        return {};
    }
    std::string s = utf8FromBstr(t.bstrVal);
    VariantClear(&t);
    return s;
}

bool fail(const std::string& what, HRESULT hr, EXCEPINFO* info = nullptr) {
    std::string detail;
    if (hr == DISP_E_EXCEPTION && info) {
        detail = ": " + utf8FromBstr(info->bstrDescription);
        if (FAILED(info->scode)) {
            detail += " (" + hresultName(info->scode) + ")";
        }
    }
    std::fprintf(stderr, "comcall: %s: %s%s\n", what.c_str(), hresultName(hr).c_str(),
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
        return fail(what, hr, &info);
    }
    freeExcepInfo(&info);
    return true;
}

bool member(IDispatch* object, const std::string& name, DISPID* id) {
    HRESULT hr = getDispId(object, name, id);
    return SUCCEEDED(hr) || fail(name, hr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IDispatch> object;
    HRESULT hr = createInstance(argv[1], CLSCTX_ALL, IID_IDispatch, object.putVoid());
    if (FAILED(hr)) {
        fail(std::string("create ") + argv[1], hr);
        CoUninitialize();
        return 1;
    }
    bool ok = true;
    for (size_t i = 0; ok && i < args.size();) {
        const std::string& op = args[i];
        if (op == "get" && i + 1 < args.size()) {
            DISPID id;
            Variant result;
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
            if (ok && result.vt() != VT_EMPTY) {
                std::printf("%s\n", utf8Text(result).c_str());
            }
        } else {
            object.reset();
            CoUninitialize();
            return usage();
        }
    }
    std::fflush(stdout);
    object.reset();
    CoUninitialize();
    return ok ? 0 : 1;
}
