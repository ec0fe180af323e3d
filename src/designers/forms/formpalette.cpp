#include "designers/forms/formpalette.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "ui/shitem.h"

// Resources of a static library are registered by name from the global
// namespace: the palette's glyphs join the program's bitmaps.
static void InitPaletteGlyphs() { Q_INIT_RESOURCE(formpalette); }

namespace vq {

int PaletteColumns(int width, int height, int current) {
  if (height <= 0) return current;
  return std::max(2, width * 2 / height / 3);
}

TPalettePage PalettePage(int count, int columns, int first) {
  TPalettePage page;
  first = std::clamp(first, 0, std::max(count - 1, 0));
  page.First = first;
  page.PgUp = first > 0;
  int cells = std::max(columns, 2) - (page.PgUp ? 1 : 0);
  // The last cell pages down while two or more prototypes do not fit; one
  // left over takes the cell itself.
  if (count - first > cells) {
    page.PgDn = true;
    --cells;
  }
  // Two cells between both service buttons would show nothing: a page shows
  // at least one prototype, the row one cell wider then.
  page.Count = std::max(std::min(std::max(cells, 1), count - first), 0);
  return page;
}

int PalettePageBefore(int count, int columns, int first) {
  // Pages run from the first prototype on: the page before is the one whose next page starts here.
  int start = 0;
  for (;;) {
    const TPalettePage page = PalettePage(count, columns, start);
    const int next = page.First + page.Count;
    if (next >= first || page.Count == 0 || next >= count) return start;
    start = next;
  }
}

int PalettePageHolding(int count, int columns, int index) {
  int start = 0;
  for (;;) {
    const TPalettePage page = PalettePage(count, columns, start);
    const int next = page.First + page.Count;
    if (index < next || page.Count == 0 || next >= count) return start;
    start = next;
  }
}

QImage PaletteGlyph(const std::string& className) {
  InitResBitmaps();
  static const bool glyphs = (InitPaletteGlyphs(), true);
  (void)glyphs;
  const QString wanted = QString::fromStdString(className) + ".bmp";
  for (const QString& entry : QDir(":/bitmaps").entryList(QDir::Files)) {
    if (entry.compare(wanted, Qt::CaseInsensitive) != 0) continue;
    QFile file(":/bitmaps/" + entry);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QImage image = QImage::fromData(file.readAll(), "BMP").convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return {};
    // The program's bitmaps are drawn on the colour of their bottom-left pixel.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == key) image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
  }
  return {};
}

}  // namespace vq
