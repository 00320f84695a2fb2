// The lines of a multi-line text field that its field does not show.
#pragma once

#include <functional>

#include <wx/gdicmn.h>

class wxTextCtrl;

namespace platform::gui {

/// The pixels of the text of the multi-line `field`, as the toolkit wraps it at the field's
/// width, that lie beyond its right edge and below its bottom; 0 where all of it shows (or the
/// toolkit cannot tell). The toolkit lays a new text or width out after the event in hand.
wxSize hiddenText(wxTextCtrl& field);

/// Calls `needs` with the height that the multi-line `field` needs to show its whole text, after
/// the event in hand, each time the toolkit has laid the field out anew and some of its text
/// lies below its bottom. Lasts as long as the field.
void watchHiddenText(wxTextCtrl& field, std::function<void(int)> needs);

}  // namespace platform::gui
