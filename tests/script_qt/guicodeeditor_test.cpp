// The selector side of the GUI namespace: the code editor's script members.
#include <gtest/gtest.h>

#include "cashscreen/selectorpanel.h"
#include "guiscript.h"

namespace vq::test {
namespace {

TEST(GUINamespace, ACodeEditorsTextReadsAndWrites) {
  tCodeEditor editor;
  editor.SetText("12");
  TScript script(
      "var Before, After: string; procedure T(E: tCodeEditor); "
      "begin Before := E.Text; E.Text := '345'; After := E.Text; E.ItemID := 7; end;");
  ASSERT_EQ(script.Run("T", {TVarRec(static_cast<TObject*>(&editor))}), "");
  EXPECT_EQ(script.Str("Before"), "12");
  EXPECT_EQ(script.Str("After"), "345");
  EXPECT_EQ(editor.Text(), "345");
}

}  // namespace
}  // namespace vq::test
