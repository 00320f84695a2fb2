// The desktop's print dialog, without the controls that do nothing here.
#pragma once

class wxPrinter;
class wxPrintout;
class wxWindow;

namespace platform::gui {

/// Prints `printout` with `printer` once the desktop's print dialog, owned by `parent`, asked
/// where to, as wxPrinter::Print(parent, &printout, true) does, and answers as it does. The
/// dialog offers no preview: its Preview button handed the pages to a previewer of the desktop's
/// own, which the desktop may lack; nothing then showed, and a temporary file was left behind.
bool printWithDialog(wxPrinter& printer, wxWindow* parent, wxPrintout& printout);

}  // namespace platform::gui
