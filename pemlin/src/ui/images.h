// Pictures the editor draws itself: tree images, tool and menu images, the about picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/imaglist.h>

namespace pemlin::ui {

/// The tree's 12 images of 16 x 16 pixels; kinds use 2-5 (rows that take hints) and 8-9
/// (headings), the odd ones when selected.
wxImageList* createTreeImages();

/// A 16 x 16 menu image of an Insert command.
wxBitmap insertCommandBitmap(int command);

/// The about box picture, 140 x 300 pixels.
wxBitmap aboutBitmap();

}  // namespace pemlin::ui
