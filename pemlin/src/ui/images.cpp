// Pictures drawn in code: tree images, Insert menu images and the about picture.
#include "images.h"

#include <algorithm>

#include <wx/dcmemory.h>

#include "pemlin/insert_commands.h"

namespace pemlin::ui {

namespace {

// White serves as the tree images' mask colour, so these untouched pixels turn transparent there.
// The memory DC ends with this call, which leaves the bitmap free to be selected into a caller's
// own DC.
wxBitmap blank(int w, int h) {
    wxBitmap bmp(w, h, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    return bmp;
}

/// A sheet of paper; with a hint it is yellow and lined.
wxBitmap sheet(bool hint, bool selected) {
    wxBitmap bmp = blank(16, 16);
    wxMemoryDC dc(bmp);
    const wxColour fill = hint ? wxColour(255, 230, 120) : wxColour(235, 235, 235);
    dc.SetPen(wxPen(selected ? wxColour(0, 70, 160) : wxColour(110, 110, 110)));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(3, 1, 10, 14);
    if (hint) {
        dc.SetPen(wxPen(wxColour(120, 90, 0)));
        // y takes 4, 7 and 10: three lines, inside the sheet's rows 1 to 14.
        for (int y = 4; y <= 11; y += 3) {
            dc.DrawLine(5, y, 11, y);
        }
    }
    return bmp;
}

/// A folder; open when selected.
wxBitmap folder(bool selected) {
    wxBitmap bmp = blank(16, 16);
    wxMemoryDC dc(bmp);
    dc.SetPen(wxPen(wxColour(150, 110, 20)));
    dc.SetBrush(wxBrush(selected ? wxColour(255, 215, 110) : wxColour(235, 190, 80)));
    // The tab covers rows 3 to 5 and the body starts at row 5, so the two outlines share a row and
    // read as one shape.
    dc.DrawRectangle(1, 3, 7, 3);
    dc.DrawRectangle(1, 5, 14, 9);
    return bmp;
}

}  // namespace

// The caller receives a plain pointer to a new list. An image's place in the array is its index in
// the list, so the blanks hold places and keep the sheets at 2 to 5 and the folders at 8 and 9.
wxImageList* createTreeImages() {
    auto* list = new wxImageList(16, 16, true, 12);
    const wxBitmap images[12] = {blank(16, 16),     blank(16, 16),       sheet(true, false),
                                 sheet(true, true), sheet(false, false), sheet(false, true),
                                 blank(16, 16),     blank(16, 16),       folder(false),
                                 folder(true),      blank(16, 16),       blank(16, 16)};
    for (const wxBitmap& image : images) {
        // White becomes the mask: a blank image shows nothing, and a drawing that used pure white
        // would have holes.
        list->Add(image, *wxWHITE);
    }
    return list;
}

// A command without a case keeps the empty text and gets a plain white image.
wxBitmap insertCommandBitmap(int command) {
    const char* text = "";
    wxFontWeight weight = wxFONTWEIGHT_NORMAL;
    wxFontStyle style = wxFONTSTYLE_NORMAL;
    bool underline = false;
    switch (command) {
        case kCmdInsertImage:
            text = "img";
            break;
        case kCmdInsertHyperlink:
            text = "a";
            underline = true;
            break;
        case kCmdInsertParagraph:
            text = "\xb6";
            break;
        case kCmdInsertCdata:
            text = "[[";
            break;
        case kCmdInsertBold:
            text = "B";
            weight = wxFONTWEIGHT_BOLD;
            break;
        case kCmdInsertItalics:
            text = "I";
            style = wxFONTSTYLE_ITALIC;
            break;
        case kCmdInsertUnderlined:
            text = "U";
            underline = true;
            break;
        default:
            break;
    }
    wxBitmap bmp = blank(16, 16);
    wxMemoryDC dc(bmp);
    // Three letters need the smaller font to fit 16 pixels: "img" gets 6 points, "[[" and "B" get
    // 9.
    wxFont font(wxFontInfo(std::string_view(text).size() > 2 ? 6 : 9)
                    .Family(wxFONTFAMILY_SWISS)
                    .Style(style)
                    .Weight(weight)
                    .Underlined(underline));
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(0, 0, 128));
    // Each byte becomes the character of the same number, so \xb6 is the paragraph sign whatever
    // the locale.
    const wxString label = wxString::From8BitData(text);
    const wxSize size = dc.GetTextExtent(label);
    // A label 10 pixels wide starts at x = 3; one wider than 16 starts left of the image and is
    // cut on both sides.
    dc.DrawText(label, (16 - size.x) / 2, (16 - size.y) / 2);
    return bmp;
}

wxBitmap aboutBitmap() {
    wxBitmap bmp = blank(140, 300);
    wxMemoryDC dc(bmp);
    for (int y = 0; y < 300; ++y) {
        // The shade runs from 60 in the top row to 209 in the last (60 + 299 * 150 / 300, rounded
        // down).
        const int shade = 60 + y * 150 / 300;
        dc.SetPen(wxPen(wxColour(20, shade / 2, shade)));
        dc.DrawLine(0, y, 140, y);
    }
    dc.SetTextForeground(*wxWHITE);
    // The picture keeps its pixels whatever the desktop's scale of text, which makes a font of
    // so many points larger: the texts shrink to stay within its margins.
    constexpr int kMargin = 14;
    // Leaves the font it chose set in the DC, so each text must be drawn before the next call. The
    // room is 140 - 28 = 112 pixels: a 12 point text measuring 140 shrinks to 9.6 points.
    auto fitted = [&dc](wxFont font, const wxString& text) {
        dc.SetFont(font);
        const int width = dc.GetTextExtent(text).x;
        if (width > 140 - 2 * kMargin) {
            font.SetFractionalPointSize(font.GetFractionalPointSize() * (140 - 2 * kMargin) /
                                        width);
            dc.SetFont(font);
        }
        return dc.GetTextExtent(text);
    };
    const wxSize name = fitted(wxFontInfo(12).Bold(), "Pemlin");
    dc.DrawText("Pemlin", kMargin, 20);
    fitted(wxFontInfo(8), "Usage Hint Editor");
    // The second line starts at 44, or 4 pixels below the name when the name is more than 20
    // pixels high.
    dc.DrawText("Usage Hint Editor", kMargin, std::max(44, 20 + name.y + 4));
    return bmp;
}

}  // namespace pemlin::ui
