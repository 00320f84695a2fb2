// The markup of the editor's Insert commands.
#include "pemlin/insert_commands.h"

#include "platform/base/format.h"

namespace pemlin {

// Gives the texts that an Insert command puts before and after a place, both empty for an unknown
// command, and sorts characters into new lines, ones to type and ones to ignore.
InsertTexts insertTexts(int command) {
    switch (command) {
        case kCmdInsertImage:
            return {"<img src='", "' />"};
        case kCmdInsertHyperlink:
            return {"<a href='", "'> </a>"};
        case kCmdInsertParagraph:
            return {platform::base::format("%c<p>%c   ", '\r', '\r'),
                    platform::base::format("%c</p>%c", '\r', '\r')};
        case kCmdInsertCdata:
            return {"<![CDATA[", "]]>"};
        case kCmdInsertBold:
            return {"<b>", "</b>"};
        case kCmdInsertItalics:
            return {"<i>", "</i>"};
        case kCmdInsertUnderlined:
            return {"<u>", "</u>"};
        default:
            return {};
    }
}

KeyStep keyStep(char c) {
    if (c == '\r') {
        return KeyStep::NewLine;
    }
    // Where char is signed, letters above 127 are negative; without the cast they would count as
    // control characters.
    return static_cast<unsigned char>(c) < 32 ? KeyStep::Ignore : KeyStep::Char;
}

}  // namespace pemlin
