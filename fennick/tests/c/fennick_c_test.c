/* A C program over the plain functions: opens the standard sample format file, gets specs by
 * name, index and kind, formats and unformats values, reads and sets properties and locale
 * options, frees and closes. Argument: a folder it may write (the compile's listing goes
 * beside the format file, so the samples are copied there first). */
#include <fennick/fennick.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static int passed = 0;
static int failed = 0;

#define CHECK(cond)                                                   \
    do {                                                              \
        if (cond) {                                                   \
            ++passed;                                                 \
        } else {                                                      \
            ++failed;                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                             \
    } while (0)

/* A call whose result code is compared, printed when it differs. */
#define CHECK_CODE(call, expected)                                                    \
    do {                                                                              \
        int32_t got_ = (call);                                                        \
        if (got_ == (expected)) {                                                     \
            ++passed;                                                                 \
        } else {                                                                      \
            ++failed;                                                                 \
            fprintf(stderr, "%s:%d: %s gave %d, expected %d\n", __FILE__, __LINE__, #call, \
                    (int)got_, (int)(expected));                                      \
        }                                                                             \
    } while (0)

static int copy_file(const char* from, const char* to) {
    FILE* in = fopen(from, "rb");
    if (in == NULL) {
        return 0;
    }
    FILE* out = fopen(to, "wb");
    if (out == NULL) {
        fclose(in);
        return 0;
    }
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0) {
        fwrite(block, 1, n, out);
    }
    fclose(in);
    return fclose(out) == 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s work-folder\n", argv[0]);
        return 2;
    }
    const char* work = argv[1];
    mkdir(work, 0777);
    char fmtPath[FMT_MAX_PATH];
    char typPath[FMT_MAX_PATH];
    snprintf(fmtPath, sizeof fmtPath, "%s/stdtypes.fmt", work);
    snprintf(typPath, sizeof typPath, "%s/stdtypes.typ", work);
    if (!copy_file(MIRABUS_SAMPLES_DIR "/Types/standard/stdtypes.fmt", fmtPath) ||
        !copy_file(MIRABUS_SAMPLES_DIR "/Types/standard/stdtypes.typ", typPath)) {
        fprintf(stderr, "cannot copy the samples into %s\n", work);
        return 2;
    }

    uint32_t file = 0;
    CHECK_CODE(FmtOpenFormatFile(fmtPath, typPath, &file), 0);
    CHECK(file != 0);
    char name[FMT_MAX_PATH];
    CHECK_CODE(FmtGetFormatFileName(file, name), 0);
    CHECK(strcmp(name, fmtPath) == 0);

    /* By name: an INT spec of a 16-bit unsigned count. */
    int32_t count = 0;
    CHECK_CODE(FmtGetFormatSpecByName(file, "SNVT_count", &count), 0);
    CHECK(count > 0);
    unsigned char raw[8] = {0x01, 0x02};
    FmtValue value;
    memset(&value, 0, sizeof value);
    CHECK_CODE(FmtFormat(file, count, raw, &value, NULL), 0);
    CHECK(value.i == 258);
    int32_t kind = 0;
    CHECK_CODE(FmtGetFormatType(file, count, &kind), 0);
    CHECK(kind == 1);

    /* By name: a TEXT spec with a condition; the library allocates the text. */
    int32_t word = 0;
    CHECK_CODE(FmtGetFormatSpecByName(file, "SNVT_switch_state#word", &word), 0);
    unsigned char state[2] = {0, 1};
    char* text = NULL;
    CHECK_CODE(FmtFormat(file, word, state, &text, NULL), 0);
    CHECK(text != NULL && strcmp(text, "on") == 0);
    FmtFree(text);
    state[1] = 0;
    text = NULL;
    CHECK_CODE(FmtFormat(file, word, state, &text, NULL), 0);
    CHECK(text != NULL && strcmp(text, "off") == 0);
    FmtFree(text);

    /* By index: type index 4 is the same count type. */
    int32_t byIndex = 0;
    CHECK_CODE(FmtGetFormatSpecByIndex(file, 4, &byIndex), 0);
    CHECK(byIndex > 0 && byIndex != count);
    int32_t typeIndex = 0;
    CHECK_CODE(FmtGetFormatSpecProp(file, byIndex, 2, &typeIndex), 0);
    CHECK(typeIndex == 4);

    /* By kind: a built-in unsigned text spec of two bytes, in the default table. */
    int32_t builtIn = FmtGetBuiltInSpec(0, 13, 0, 2);
    CHECK(builtIn < 0);
    unsigned char two[2] = {0xFF, 0xFE};
    text = NULL;
    CHECK_CODE(FmtFormat(file, builtIn, two, &text, NULL), 0);
    CHECK(text != NULL && strcmp(text, "65534") == 0);
    FmtFree(text);

    /* A REAL spec of one byte, 0.5 per step. Unformat back into the raw byte. */
    int32_t grade = 0;
    CHECK_CODE(FmtGetFormatSpecByName(file, "SNVT_grade", &grade), 0);
    unsigned char g[2] = {0, 0};
    FmtValue real;
    memset(&real, 0, sizeof real);
    real.f = 25.0f;
    CHECK_CODE(FmtUnFormat(file, grade, &real, g, 1, NULL), 0);
    CHECK(g[0] == 50 && g[1] == 0);
    memset(&real, 0, sizeof real);
    CHECK_CODE(FmtFormat(file, grade, g, &real, NULL), 0);
    CHECK(real.f == 25.0f);
    real.f = 1000.0f; /* beyond the maximum of 200 steps */
    CHECK(FmtUnFormat(file, grade, &real, g, 1, NULL) != 0);

    /* Unformat of a text kind reads the text pointer in the slot. */
    const char* input = "1234";
    unsigned char back[2] = {0, 0};
    CHECK_CODE(FmtUnFormat(file, builtIn, &input, back, 2, NULL), 0);
    CHECK(back[0] == 0x04 && back[1] == 0xD2);

    /* Properties: a range read, set and read again; a refused set. */
    int32_t range[2] = {0, 0};
    CHECK_CODE(FmtGetFormatSpecProp(file, count, 6, range), 0);
    range[0] = 10;
    range[1] = 20;
    CHECK_CODE(FmtSetFormatSpecProp(file, count, 6, range), 0);
    range[0] = range[1] = 0;
    CHECK_CODE(FmtGetFormatSpecProp(file, count, 6, range), 0);
    CHECK(range[0] == 10 && range[1] == 20);
    int32_t eight = 8;
    CHECK_CODE(FmtSetFormatSpecProp(file, count, 22, &eight), 36);
    char formatName[FMT_MAX_PROPERTY_TEXT];
    CHECK_CODE(FmtGetFormatSpecProp(file, word, 0, formatName), 0);
    CHECK(strcmp(formatName, "SNVT_switch_state#word") == 0);

    /* Locale options and defaults. */
    CHECK_CODE(FmtSetFormatLocale(3), 0);
    CHECK_CODE(FmtGetFormatLocale(), 3);
    CHECK_CODE(FmtSetFormatLocale(0), 0);
    CHECK_CODE(FmtGetFormatLocale(), 0);
    CHECK_CODE(FmtSetDefaultFloatPrecision(4), 0);
    CHECK_CODE(FmtGetDefaultFloatPrecision(), 4);
    CHECK_CODE(FmtSetDefaultFloatPrecision(6), 0);
    int32_t option = -1;
    CHECK_CODE(FmtSetOption(3, ';'), 0);
    CHECK_CODE(FmtGetOption(3, &option), 0);
    CHECK(option == ';');
    char separator = 0;
    CHECK_CODE(FmtGetDefaultSeparator(file, &separator), 0);
    CHECK(separator == ';');
    CHECK_CODE(FmtSetOption(4, 0), 34);

    /* A walk over every format name of the file ends with 1 and position 0. */
    int32_t position = -1;
    int32_t standard = 0;
    int names = 0;
    int32_t rc;
    while ((rc = FmtGetNextSpecName(file, &position, name, &standard)) == 0) {
        ++names;
    }
    CHECK(rc == 1);
    CHECK(position == 0);
    CHECK(names > 10);

    /* Through the ordinal table, as the report writer calls. */
    typedef int32_t (*FormatFn)(uint32_t, int32_t, unsigned char*, void*,
                                const FmtFormatOptions*);
    FormatFn format = (FormatFn)FmtGetProcByOrdinal(6);
    CHECK(format != NULL);
    CHECK(FmtGetProcByOrdinal(14) == NULL);
    memset(&value, 0, sizeof value);
    CHECK(format != NULL && format(file, count, raw, &value, NULL) == 0 && value.i == 258);

    /* Delete, close: spec handles of a closed file stay usable; the file handle does not. */
    CHECK_CODE(FmtDeleteFormatSpec(file, byIndex), 0);
    CHECK_CODE(FmtDeleteFormatSpec(file, byIndex), 1);
    CHECK_CODE(FmtCloseFormatFile(file), 0);
    CHECK_CODE(FmtCloseFormatFile(file), 1);
    CHECK_CODE(FmtGetFormatFileName(file, name), 1);
    memset(&value, 0, sizeof value);
    CHECK_CODE(FmtFormat(file, count, raw, &value, NULL), 0);
    CHECK_CODE(FmtDeleteDefaultSpec(builtIn), 0);

    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
