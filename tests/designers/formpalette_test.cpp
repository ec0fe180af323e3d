// The form designer's palette pages: how many cells its size gives, which
// prototypes and service buttons each page shows, paging back and keeping
// the shown prototype when the cells change, and the glyphs it finds.
#include "designers/forms/formpalette.h"

#include <gtest/gtest.h>

#include "designers/forms/formeditor.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

TEST(FormPalette, ColumnsFollowTheSize) {
  struct Case {
    int Width, Height, Current, Columns;
  };
  for (const Case& c : {Case{600, 50, 5, 8}, Case{90, 10, 3, 6}, Case{100, 50, 5, 2}, Case{600, 0, 5, 5}})
    EXPECT_EQ(PaletteColumns(c.Width, c.Height, c.Current), c.Columns) << c.Width << "x" << c.Height;
}

TEST(FormPalette, PagesShowTheirServiceButtons) {
  struct Case {
    int Count, Columns, First;
    TPalettePage Page;
  };
  const Case cases[] = {
      {19, 8, 0, {0, 7, false, true}},
      {19, 8, 7, {7, 6, true, true}},
      {19, 8, 13, {13, 6, true, false}},
      // One prototype left over takes the last cell itself.
      {8, 8, 0, {0, 8, false, false}},
      {9, 8, 0, {0, 7, false, true}},
      // Two cells: a page between both service buttons still shows one prototype.
      {19, 2, 0, {0, 1, false, true}},
      {19, 2, 1, {1, 1, true, true}},
      {19, 2, 18, {18, 1, true, false}},
      {0, 8, 0, {0, 0, false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PalettePage(c.Count, c.Columns, c.First), c.Page) << c.Count << "/" << c.Columns << "/" << c.First;
}

TEST(FormPalette, PagingBackRetracesThePagesForward) {
  for (int columns : {2, 3, 5, 8}) {
    std::vector<int> starts{0};
    for (;;) {
      const TPalettePage page = PalettePage(19, columns, starts.back());
      if (!page.PgDn) break;
      starts.push_back(page.First + page.Count);
    }
    for (size_t i = starts.size() - 1; i > 0; --i)
      EXPECT_EQ(PalettePageBefore(19, columns, starts[i]), starts[i - 1]) << columns;
    EXPECT_EQ(PalettePageBefore(19, columns, 0), 0);
    // Every prototype is on the page that holds it.
    for (int index = 0; index < 19; ++index) {
      const TPalettePage page = PalettePage(19, columns, PalettePageHolding(19, columns, index));
      EXPECT_TRUE(index >= page.First && index < page.First + page.Count) << columns << ":" << index;
    }
  }
}

TEST(FormPalette, GlyphsComeFromTheProgramsBitmapsByName) {
  EnsureApplication();
  const QImage glyph = PaletteGlyph("enterbmp");
  ASSERT_FALSE(glyph.isNull()) << "names compare without case";
  EXPECT_EQ(qAlpha(glyph.pixel(0, glyph.height() - 1)), 0) << "the bottom-left colour is transparent";
  for (const std::string& cls : FormPaletteClasses()) {
    const QImage own = PaletteGlyph(cls);
    EXPECT_FALSE(own.isNull()) << cls;
    EXPECT_EQ(own.size(), QSize(24, 24)) << cls;
  }
  EXPECT_TRUE(PaletteGlyph("TNoSuchClass").isNull());
}

}  // namespace
}  // namespace vq
