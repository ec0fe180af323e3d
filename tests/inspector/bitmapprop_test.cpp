// The bitmap row's editor: equality over several objects, its texts, the
// dialog attribute alone, and the picture editor's OK written into every
// inspected object, whether the row holds a bitmap object or a picture item.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "domain/halls/imagelists.h"
#include "fixtures.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/bitmapprop.h"
#include "inspector/editors/valuerows.h"

namespace vq::test {
namespace {

// A card with a photo held as a bitmap object.
class TPhotoCard : public TPersistent {
  VQ_OBJECT(TPhotoCard, TPersistent)
 public:
  TBitmap* GetPhoto() const { return photo_.get(); }
  void SetPhoto(TBitmap* v) { photo_->Assign(v); }

 private:
  std::unique_ptr<TBitmap> photo_ = std::make_unique<TBitmap>();
};

}  // namespace
}  // namespace vq::test

using vq::test::TPhotoCard;
VQ_BEGIN_CLASS(TPhotoCard)
VQ_PROP(Photo, &TPhotoCard::GetPhoto, &TPhotoCard::SetPhoto);
VQ_END_CLASS

namespace vq::test {
namespace {

const std::string kRedBitmap("BM\x3e\0\0\0red", 9);
const std::string kBlueBitmap("BM\x3e\0\0\0blue", 10);

class BitmapRows : public ::testing::Test {
 protected:
  BitmapRows() { RegisterStandardPropertyEditors(); }
  ~BitmapRows() override { BitmapEditorHook.Reset(); }
  // The editor window: sees the picture, answers with edited on OK.
  void ScriptEditor(bool ok, std::string edited) {
    BitmapEditorHook.Set([this, ok, edited](TUserDialogs&, TBitmap& picture) {
      seen_ = picture.Data;
      ++opened_;
      picture.Data = edited;
      return ok;
    });
  }
  std::string seen_;
  int opened_ = 0;
};

TEST_F(BitmapRows, BitmapObjectRowsOpenThePictureEditorAndShowPictureOrNone) {
  TPhotoCard a, b;
  EXPECT_EQ(GetPropertyEditorClass(a.ClassType()->FindProperty("Photo"), &a), TBitmapProperty::StaticEditorClass());
  auto photo = Bind<TBitmapProperty>({&a, &b}, "Photo");
  EXPECT_TRUE(photo->GetAttribute(paDialog));
  for (int attribute : {paSubProperties, paValueList, paMultiSelect, paReadOnly})
    EXPECT_FALSE(photo->GetAttribute(attribute)) << attribute;
  EXPECT_EQ(photo->Value(), "(None)");
  EXPECT_TRUE(photo->AllEqual());
  a.GetPhoto()->Data = kRedBitmap;
  EXPECT_EQ(photo->Value(), "(Picture)");
  EXPECT_FALSE(photo->AllEqual());

  // Cancel leaves both as they are; OK gives both the edited picture.
  ScriptEditor(false, kBlueBitmap);
  EXPECT_THROW(photo->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(seen_, kRedBitmap) << "the window starts from the first object's picture";
  EXPECT_EQ(a.GetPhoto()->Data, kRedBitmap);
  EXPECT_TRUE(b.GetPhoto()->Empty());
  ScriptEditor(true, kBlueBitmap);
  photo->Edit(false);
  EXPECT_EQ(a.GetPhoto()->Data, kBlueBitmap);
  EXPECT_EQ(b.GetPhoto()->Data, kBlueBitmap);
  EXPECT_TRUE(photo->AllEqual());
  // An emptied picture empties every object.
  ScriptEditor(true, "");
  photo->Edit(false);
  EXPECT_TRUE(a.GetPhoto()->Empty());
  EXPECT_TRUE(b.GetPhoto()->Empty());
  EXPECT_EQ(photo->Value(), "(None)");
}

TEST_F(BitmapRows, PictureItemsWithDifferentPicturesAreNotAllEqualAndBothTakeTheEditedOne) {
  struct Case {
    const char* what;
    std::string first, second;
    bool allEqual;
  };
  const Case cases[] = {
      {"both empty", "", "", true},
      {"the same picture", kRedBitmap, kRedBitmap, true},
      {"different pictures", kRedBitmap, kBlueBitmap, false},
      {"one empty", "", kBlueBitmap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TImageNode a, b;
    a.SetImage(c.first);
    b.SetImage(c.second);
    auto image = Bind<TImageBitmapEdit>({&a, &b}, "Image");
    EXPECT_TRUE(EditorInheritsFrom(image->EditorClass(), TBitmapProperty::StaticEditorClass()));
    EXPECT_EQ(image->AllEqual(), c.allEqual);
    ScriptEditor(true, "BM edited");
    image->Edit(false);
    EXPECT_EQ(seen_, c.first);
    EXPECT_EQ(a.GetImage(), "BM edited");
    EXPECT_EQ(b.GetImage(), "BM edited");
    EXPECT_TRUE(image->AllEqual());
  }
  // A single object is always equal to itself.
  TImageNode single;
  single.SetImage(kRedBitmap);
  EXPECT_TRUE(Bind<TImageBitmapEdit>({&single}, "Image")->AllEqual());
  EXPECT_EQ(opened_, 4);
}

}  // namespace
}  // namespace vq::test
