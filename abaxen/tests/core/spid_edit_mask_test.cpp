// Tests of the typing rules of the masked program ID field and the plain number fields.
#include <gtest/gtest.h>

#include <string>

#include "abaxen_dlg_model.h"
#include "spid_edit_mask.h"

namespace {

using abaxen::CSPIDEditMask;
using Outcome = CSPIDEditMask::Outcome;

// Feeds keystrokes, pastes and deletions to edit masks and checks the outcome each returns:
// replace the text, beep, ignore, or leave it to the toolkit. No window is needed, since text,
// caret, selection and clipboard go in as arguments and the new text and caret come back in the
// outcome. maskFor() builds each mask from the FieldMasks() entry with the wanted control ID, so
// the tests run on the program's own lengths and literal positions. An ID without an entry records
// a failure and yields a mask on which SetMask was not called.
CSPIDEditMask maskFor(int controlId) {
    for (const auto& f : abaxen::FieldMasks()) {
        if (f.controlId == controlId) {
            CSPIDEditMask m(controlId);
            m.SetMask(f.maxLength, f.hexadecimal, ":", f.literals);
            return m;
        }
    }
    ADD_FAILURE() << "no mask for " << controlId;
    return CSPIDEditMask(controlId);
}

// Eight digit pairs and seven colons make 16 + 7 = 23 characters. Carets run from 0 to 23, where
// 22 is the last digit and 23 lies behind it.
const std::string kInitial = "90:00:00:00:00:00:00:00";

TEST(SPIDEditMask, ProgramIdCharacters) {
    CSPIDEditMask m = maskFor(abaxen::kProgramId);
    // Stops the test at once, because on an unmasked field the rows below would fail one after
    // another without adding anything.
    ASSERT_TRUE(m.IsMasked());
    // Typing overwrites and does not insert, so the length stays 23. For example, 'A' at caret 1
    // replaces the 0 there, the caret would land on the colon at 2 and so goes on to 3. With the
    // caret already on that colon, '7' is written at 3 and the caret ends at 4.
    struct Case {
        const char* name;
        int code;
        bool control;
        const char* text;
        int caret;
        Outcome::Action action;
        const char* after;  // for kReplace
        int caretAfter;
    } cases[] = {
        {"A at 1 steps over the colon", 'A', false, kInitial.c_str(), 1, Outcome::kReplace,
         "9A:00:00:00:00:00:00:00", 3},
        {"lower-case digit kept", 'b', false, kInitial.c_str(), 0, Outcome::kReplace,
         "b0:00:00:00:00:00:00:00", 1},
        {"caret on a colon moves first", '7', false, kInitial.c_str(), 2, Outcome::kReplace,
         "90:70:00:00:00:00:00:00", 4},
        {"last position", '5', false, kInitial.c_str(), 22, Outcome::kReplace,
         "90:00:00:00:00:00:00:05", 23},
        {"past the end writes nothing", '5', false, kInitial.c_str(), 23, Outcome::kReplace,
         kInitial.c_str(), 23},
        {"colon beeps", ':', false, kInitial.c_str(), 1, Outcome::kBeep, "", 0},
        {"blank beeps", ' ', false, kInitial.c_str(), 1, Outcome::kBeep, "", 0},
        {"G beeps", 'G', false, kInitial.c_str(), 1, Outcome::kBeep, "", 0},
        {"backspace ignored", 8, false, kInitial.c_str(), 5, Outcome::kIgnore, "", 0},
        {"control+C copies", 3, true, kInitial.c_str(), 5, Outcome::kDefault, "", 0},
        {"character 3 without control beeps", 3, false, kInitial.c_str(), 5, Outcome::kBeep, "", 0},
        {"control+X beeps", 24, true, kInitial.c_str(), 5, Outcome::kBeep, "", 0},
        // The dialog's own keys: they move the focus or press a button.
        {"tab goes to the dialog", 9, false, kInitial.c_str(), 5, Outcome::kDefault, "", 0},
        {"enter goes to the dialog", 13, false, kInitial.c_str(), 5, Outcome::kDefault, "", 0},
        {"escape goes to the dialog", 27, false, kInitial.c_str(), 5, Outcome::kDefault, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument supplies the clipboard text. No row sends control+V, so an empty one
        // will do.
        Outcome o = m.OnChar(c.code, c.control, c.text, c.caret, [] { return std::string(); });
        EXPECT_EQ(o.action, c.action);
        // Rows with another action carry only placeholders for text and caret, so those are
        // compared for replacements alone.
        if (c.action == Outcome::kReplace) {
            EXPECT_EQ(o.text, c.after);
            EXPECT_EQ(o.caret, c.caretAfter);
        }
    }
}

TEST(SPIDEditMask, TwoDigitsAtTheLastPositionWriteOnlyTheFirst) {
    CSPIDEditMask m = maskFor(abaxen::kProgramId);
    Outcome first = m.OnChar('1', false, kInitial, 22, {});
    // The first outcome's text and caret go into the second call, as a field would hold them after
    // applying it. The '1' fills position 22 and leaves the caret at 23, where the '2' finds no
    // place and must not overwrite the '1'.
    Outcome second = m.OnChar('2', false, first.text, first.caret, {});
    EXPECT_EQ(second.text, "90:00:00:00:00:00:00:01");
    EXPECT_EQ(second.caret, 23);
}

TEST(SPIDEditMask, PasteStepsOverColonsAndSkipsOtherCharacters) {
    CSPIDEditMask m = maskFor(abaxen::kProgramId);
    // Code 22 with control is control+V, which takes its text from the callback. The digits 80,
    // 01, 02 and 03 fill positions 0-1, 3-4, 6-7 and 9-10, the blank uses up no position, and the
    // caret skips the colon at 11 to end at 12.
    Outcome o = m.OnChar(22, true, kInitial, 0, [] { return std::string("8001 0203"); });
    EXPECT_EQ(o.action, Outcome::kReplace);
    EXPECT_EQ(o.text, "80:01:02:03:00:00:00:00");
    EXPECT_EQ(o.caret, 12);

    // A colon text pastes into place whatever its colons.
    o = m.OnPaste(kInitial, 0, 0, "8f:12:34:56:78:9a:bc:de:ff");
    // The input has nine pairs, 18 digits for 16 places: the last pair "ff" is dropped and the
    // rest is kept, instead of the whole paste being refused.
    EXPECT_EQ(o.text, "8f:12:34:56:78:9a:bc:de");
    EXPECT_EQ(o.caret, 23);

    // An empty clipboard changes nothing.
    o = m.OnChar(22, true, kInitial, 4, {});
    EXPECT_EQ(o.text, kInitial);
    EXPECT_EQ(o.caret, 4);
}

TEST(SPIDEditMask, DeleteAndCutCannotShortenTheProgramId) {
    // The colons keep their places only while the text has its full length, so the masked field
    // swallows the key. A plain number may become shorter, and its deletion is left to the
    // toolkit.
    EXPECT_EQ(maskFor(abaxen::kProgramId).OnDelete().action, Outcome::kIgnore);
    EXPECT_EQ(maskFor(abaxen::kManufacturerNumber).OnDelete().action, Outcome::kDefault);
}

TEST(SPIDEditMask, PlainFieldsKeepTheDefaultBehaviour) {
    for (int id : {abaxen::kManufacturerNumber, abaxen::kModelNumber, abaxen::kClassMajor,
                   abaxen::kUsageNumber}) {
        SCOPED_TRACE(id);
        CSPIDEditMask m = maskFor(id);
        EXPECT_FALSE(m.IsMasked());
        // Even 'x' is passed on: a mask on a plain field does not filter characters. Control is
        // set for code 22 alone, and the clipboard is empty there, so the length rule for pastes
        // does not come into play.
        for (int code : {int('x'), 8, 22, int('5'), int(':')}) {
            EXPECT_EQ(m.OnChar(code, code == 22, "12", 1, {}).action, Outcome::kDefault);
        }
        EXPECT_EQ(m.OnPaste("12", 0, 0, "").action, Outcome::kDefault);
    }
    // Literal positions on a field other than the program ID do not mask it.
    CSPIDEditMask other(abaxen::kManufacturerNumber);
    // The same length, base and colon as the program ID's, to show that masking depends on the
    // control ID, while IsLiteralPosition answers from the list whether the field is masked or
    // not.
    other.SetMask(23, true, ":", {2, 5});
    EXPECT_FALSE(other.IsMasked());
    EXPECT_TRUE(other.IsLiteralPosition(5));
}

// The toolkit takes the selection away and then drops a paste that would pass the length
// whole: the field would lose its number for none. Such a paste is refused before.
TEST(SPIDEditMask, PasteIntoAPlainFieldMustFitItsLength) {
    // A paste passes when the text length, less the selected characters from `from` to `to`, plus
    // the input length stays within the field's maximum. In a field of 7, "999" over two of six
    // characters gives 6 - 2 + 3 = 7 and passes, but "99" behind all six gives 8 and beeps. Line
    // ends and an "0x" count like other characters: "12\r\n" is 4 long in a field of 3.
    struct Case {
        const char* name;
        int id;
        const char* text;
        int from, to;
        std::string input;
        Outcome::Action action;
    } cases[] = {
        {"fills the field", abaxen::kManufacturerNumber, "", 0, 0, "1048575", Outcome::kDefault},
        {"one past it", abaxen::kManufacturerNumber, "", 0, 0, "10485750", Outcome::kBeep},
        {"over the whole text", abaxen::kManufacturerNumber, "1234567", 0, 7, "7654321",
         Outcome::kDefault},
        {"over the whole text, one past", abaxen::kManufacturerNumber, "1234567", 0, 7, "76543210",
         Outcome::kBeep},
        {"over part of the text", abaxen::kManufacturerNumber, "123456", 2, 4, "999",
         Outcome::kDefault},
        {"beside the text", abaxen::kManufacturerNumber, "123456", 6, 6, "99", Outcome::kBeep},
        {"with a line end", abaxen::kUsageNumber, "", 0, 0, "12\r\n", Outcome::kBeep},
        {"a long text", abaxen::kChannelNumber, "1", 0, 1, std::string(5000, '9'), Outcome::kBeep},
        {"model, two digits", abaxen::kModelNumber, "00", 0, 2, "1F", Outcome::kDefault},
        {"model, 0x and two digits", abaxen::kModelNumber, "00", 0, 2, "0x1F", Outcome::kBeep},
        {"selection past the end", abaxen::kClassMajor, "12", 1, 9, "34", Outcome::kDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maskFor(c.id).OnPaste(c.text, c.from, c.to, c.input).action, c.action);
    }
}

TEST(SPIDEditMask, FieldTable) {
    // The lengths here are the limits the paste cases above are built on, so a changed table entry
    // should be matched there too.
    struct Case {
        int id;
        int length;
        bool hex;
    } cases[] = {
        {abaxen::kProgramId, 23, true},   {abaxen::kManufacturerNumber, 7, false},
        {abaxen::kClassMajor, 3, false},  {abaxen::kClassMinor, 3, false},
        {abaxen::kUsageNumber, 3, false}, {abaxen::kChannelNumber, 3, false},
        {abaxen::kModelNumber, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CSPIDEditMask m = maskFor(c.id);
        EXPECT_EQ(m.GetMaxLength(), c.length);
        EXPECT_EQ(m.IsHexadecimal(), c.hex);
    }
    CSPIDEditMask id = maskFor(abaxen::kProgramId);
    // Two digits and a colon repeat every three characters, which puts the literals at 2, 5, 8,
    // 11, 14, 17 and 20.
    for (int p = 0; p < 23; ++p) {
        EXPECT_EQ(id.IsLiteralPosition(p), p % 3 == 2) << p;
    }
}

}  // namespace
