// The editor's Insert commands: the markup typed before and after the caret.
#pragma once

#include <string>

namespace pemlin {

/// Command ids of the Insert menu.
enum InsertCommand : int {
    kCmdInsertImage = 32780,
    kCmdInsertCdata = 32781,
    kCmdInsertParagraph = 32782,
    kCmdInsertBold = 32783,
    kCmdInsertItalics = 32784,
    kCmdInsertUnderlined = 32785,
    kCmdInsertHyperlink = 32786,
};

struct InsertTexts {
    std::string before;  ///< typed before the caret's final place
    std::string after;   ///< typed after it
};

/// The texts of an Insert command; both empty for any other id.
InsertTexts insertTexts(int command);

/// One step of typing a character as keyboard input.
enum class KeyStep {
    Ignore,   ///< a control character other than CR
    NewLine,  ///< CR: the Enter key
    Char,     ///< the character itself
};

KeyStep keyStep(char c);

}  // namespace pemlin
