// The form designer's component palette: one row of equal cells showing the
// prototypes page by page (the page-up service button first on every page
// but the first, the page-down button last while two or more prototypes
// follow), its column count taken from its size, and the glyph of a
// prototype from the program's bitmaps named by its class. GUI thread only.
#pragma once

#include <QImage>
#include <string>

namespace vq {

// One page: prototypes First .. First + Count - 1 and the service buttons it
// shows; never none of the prototypes while some are left.
struct TPalettePage {
  int First = 0;
  int Count = 0;
  bool PgUp = false;
  bool PgDn = false;
  bool operator==(const TPalettePage&) const = default;
};

// The column count for a palette of that size: width * 2 div height div 3,
// at least 2; current when the palette has no height yet.
int PaletteColumns(int width, int height, int current);
// The page of count prototypes in columns cells starting at first.
TPalettePage PalettePage(int count, int columns, int first);
// The start of the page before the one starting at first (0 on the first
// page), and the start of a page that holds prototype index after the
// column count changed.
int PalettePageBefore(int count, int columns, int first);
int PalettePageHolding(int count, int columns, int index);

// The program's bitmap named like the class (without regard to case), its
// bottom-left colour transparent; null when the program has none.
QImage PaletteGlyph(const std::string& className);

}  // namespace vq
