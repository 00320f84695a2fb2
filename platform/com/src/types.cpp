// GUID text forms and the names of result codes.
#include <cstdio>

#include "platform/com/types.h"

namespace platform::com {

// Converts GUIDs to and from their braced text form and turns result codes into readable text.
// Formatting writes upper-case digits, while parsing takes either case, so formatted text always
// parses back to the same value. Result codes are looked up in one constant table that supplies
// both the symbolic name and a short meaning; a code outside it gets its hexadecimal value as the
// name and an empty meaning.
std::string guidToString(const GUID& g) {
    // The text is always 38 characters, so with its terminator it needs 39 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {
// Returns 0 to 15, or -1 for any other character. For example, 'f' gives 'f' - 'a' + 10 = 15.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
}  // namespace

// Accepts only the exact 38-character form with braces and dashes. *out is written after the whole
// text has passed, so a failure leaves it unchanged, and a null out makes this a plain validity
// check.
bool guidFromString(std::string_view t, GUID* out) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (t.size() != 38 || t.front() != '{' || t.back() != '}') {
        return false;
    }
    uint8_t bytes[16];
    size_t n = 0;
    for (size_t i = 1; i < 37;) {
        // Positions count the opening brace as 0. The digit groups between the dashes have even
        // lengths, so pairs read from position 1 never straddle a dash, and the last pair, at 35
        // and 36, ends just before the closing brace.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (t[i] != '-') {
                return false;
            }
            ++i;
            continue;
        }
        int hi = hexDigit(t[i]);
        int lo = hexDigit(t[i + 1]);
        if (hi < 0 || lo < 0) {
            return false;
        }
        // Two digits make a byte: "7F" gives 7 << 4 | 15 = 127. The 32 digits fill all 16 bytes
        // exactly.
        bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    if (out) {
        // The first three fields are assembled with the leading digits as the high bits, so the
        // result does not depend on the machine's byte order. Bytes 12 34 56 78 become 0x12345678.
        // The last eight bytes are copied in text order.
        out->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
                     bytes[3];
        out->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
        out->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
        for (int i = 0; i < 8; ++i) {
            out->Data4[i] = bytes[8 + i];
        }
    }
    return true;
}

namespace {

struct HresultName {
    HRESULT hr;
    const char* name;
    const char* meaning;
};

// Searched from the top, so if a code were listed twice the first row would win. A new code needs
// only a row here to get both its name and its meaning.
constexpr HresultName kHresultNames[] = {
    {S_OK, "S_OK", "success"},
    {S_FALSE, "S_FALSE", "success, with nothing done"},
    {E_NOTIMPL, "E_NOTIMPL", "not implemented"},
    {E_NOINTERFACE, "E_NOINTERFACE", "no such interface"},
    {E_POINTER, "E_POINTER", "null pointer"},
    {E_ABORT, "E_ABORT", "aborted"},
    {E_FAIL, "E_FAIL", "unspecified failure"},
    {E_UNEXPECTED, "E_UNEXPECTED", "unexpected failure"},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "access denied"},
    {E_HANDLE, "E_HANDLE", "invalid handle"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "out of memory"},
    {E_INVALIDARG, "E_INVALIDARG", "invalid argument"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", "the class cannot be aggregated"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE", "the server does not offer the class"},
    {REGDB_E_READREGDB, "REGDB_E_READREGDB", "the registry cannot be read"},
    {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB", "the registry cannot be written"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "class not registered"},
    {CONNECT_E_NOCONNECTION, "CONNECT_E_NOCONNECTION", "no such connection"},
    {CONNECT_E_CANNOTCONNECT, "CONNECT_E_CANNOTCONNECT", "the sink cannot connect"},
    {SELFREG_E_CLASS, "SELFREG_E_CLASS", "the classes could not be registered"},
    {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED", "COM is not initialised"},
    {CO_E_CLASSSTRING, "CO_E_CLASSSTRING", "class not registered"},
    {CO_E_APPNOTFOUND, "CO_E_APPNOTFOUND", "the server program was not found"},
    {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND", "the server library was not found"},
    {CO_E_ERRORINDLL, "CO_E_ERRORINDLL", "the server library is faulty"},
    {CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE", "the server program failed to start"},
    {RPC_E_SERVER_DIED, "RPC_E_SERVER_DIED", "the server program ended"},
    {RPC_E_INVALID_DATAPACKET, "RPC_E_INVALID_DATAPACKET", "the server sent a bad reply"},
    {RPC_E_CHANGED_MODE, "RPC_E_CHANGED_MODE", "COM was initialised in another mode"},
    {RPC_E_DISCONNECTED, "RPC_E_DISCONNECTED", "the object is disconnected"},
    {RPC_E_TIMEOUT, "RPC_E_TIMEOUT", "the server did not answer in time"},
    {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE", "unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND", "member not found"},
    {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND", "parameter not found"},
    {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH", "type mismatch"},
    {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME", "unknown member name"},
    {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS", "named arguments are not supported"},
    {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE", "bad value type"},
    {DISP_E_EXCEPTION, "DISP_E_EXCEPTION", "the object raised an error"},
    {DISP_E_OVERFLOW, "DISP_E_OVERFLOW", "value out of range"},
    {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT", "wrong number of arguments"},
};

// Returns a pointer into the constant table, valid for the life of the program, or null for an
// unlisted code.
const HresultName* findHresult(HRESULT hr) {
    for (const HresultName& n : kHresultNames) {
        if (n.hr == hr) {
            return &n;
        }
    }
    return nullptr;
}

}  // namespace

std::string hresultName(HRESULT hr) {
    if (const HresultName* n = findHresult(hr)) {
        return n->name;
    }
    char buf[16];
    // The cast makes a failure code, which is negative as an HRESULT, print as its eight-digit bit
    // pattern: -1 becomes 0xFFFFFFFF. That takes 10 characters and a terminator, within the 16
    // bytes.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

// An empty result means the code is not listed, so callers that show it should fall back on
// hresultName(), which always returns some text.
std::string hresultMeaning(HRESULT hr) {
    const HresultName* n = findHresult(hr);
    return n ? n->meaning : "";
}

}  // namespace platform::com
