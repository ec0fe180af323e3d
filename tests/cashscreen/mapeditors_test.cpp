// The inspector's row for a map item's font offers only the types a caption
// can be drawn in.
#include <gtest/gtest.h>

#include <memory>

#include "cashscreen/mapitemclass.h"
#include "inspector/base/propreg.h"
#include "shell/hooks/mapeditors.h"
#include "shell/hooks/mapeditors_p.h"

namespace vq::test {
namespace {

TEST(MapItemTest, InspectorOffersOnlyTheFontTypesACaptionCanUse) {
  RegisterMapItemEditors();
  std::unique_ptr<TObject> item(MapItemClass()->Create());
  const TPropInfo* prop = item->ClassType()->FindProperty("FontType");
  ASSERT_NE(prop, nullptr);
  ASSERT_EQ(GetPropertyEditorClass(prop, item.get()), THallPlanItemFontEdit::StaticEditorClass());
  THallPlanItemFontEdit editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, item.get(), prop);
  int offered = 0;
  editor.GetValues([&](const std::string&, TObject*) { ++offered; });
  EXPECT_EQ(offered, 12);
  // The font types by number: 9 and 13 are the automatic ones, 10 the fixed 13-pixel face.
  EXPECT_FALSE(editor.SuitableIndex(9));
  EXPECT_FALSE(editor.SuitableIndex(13));
  EXPECT_TRUE(editor.SuitableIndex(10));
}

}  // namespace
}  // namespace vq::test
