// The colour rows' look: a colour shows as its swatch and its name from the
// program's colour list ("Empty Color" for no colour, a colour mapping as
// "group:colour", any other colour as "$" and eight hexadecimal digits), and
// its in-place control lists those colours with their swatches, takes a
// typed number, and opens the colour dialog from its "…" button.
// GUI thread only.
#pragma once

#include <QComboBox>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vq {

class TvqPropertyEditor;

// The program's colour list: "Empty Color" first, then the standard colours
// by name (words spaced and translated) in the user's order, then the colour
// mappings; each with its value.
std::vector<std::pair<std::string, std::int32_t>> ColourList();
// The name a colour value shows as (see above); value is its decimal text,
// shown as it is when it is no number.
std::string ColourValueText(const std::string& value);
// A swatch of the colour, a box with a bold "?" for no colour.
QPixmap ColourSwatch(std::int32_t colour);

class TvqColorComboBox : public QComboBox {
 public:
  // With buttonClick, a "…" button runs the editor's button 1 (the colour dialog).
  TvqColorComboBox(QWidget* parent, const std::function<void(int button)>& buttonClick);
};

// The in-place control, the value text and the swatch of the colour rows'
// settings class. Idempotent.
void RegisterColourEditProperties();

}  // namespace vq
