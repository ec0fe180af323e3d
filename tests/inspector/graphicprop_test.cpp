// Graphic and picture properties: their texts, clearing, the picture dialog
// hook and the dialog widget over image bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "fixtures.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/bitmapprop.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/editors/graphicprop.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// A dish card with a photo (a bitmap) and a logo (a picture object).
class TPictured : public TPersistent {
  VQ_OBJECT(TPictured, TPersistent)
 public:
  TBitmap* GetPhoto() const { return photo_.get(); }
  void SetPhoto(TBitmap* v) { photo_->Assign(v); }
  TPicture* GetLogo() const { return logo_.get(); }
  void SetLogo(TPicture* v) { logo_->Assign(v); }

 private:
  std::unique_ptr<TBitmap> photo_ = std::make_unique<TBitmap>();
  std::unique_ptr<TPicture> logo_ = std::make_unique<TPicture>();
};

}  // namespace
}  // namespace vq::test

using vq::test::TPictured;
VQ_BEGIN_CLASS(TPictured)
VQ_PROP(Photo, &TPictured::GetPhoto, &TPictured::SetPhoto);
VQ_PROP(Logo, &TPictured::GetLogo, &TPictured::SetLogo);
VQ_END_CLASS

namespace vq::test {
namespace {

std::string PictureFileBytes(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

class GraphicProperties : public uitest::GuiFixture {
 protected:
  GraphicProperties() {
    RegisterStandardPropertyEditors();
    std::ofstream(temp_.File("red.png"), std::ios::binary) << PictureFileBytes(30, 20, Qt::red);
    std::ofstream(temp_.File("broken.png"), std::ios::binary) << "not a picture";
  }
  TTempFolder temp_;
  TScriptedContext context_;
};

TEST_F(GraphicProperties, RegisteredEditorsTextsAndClearing) {
  TPictured a, b;
  EXPECT_EQ(GetPropertyEditorClass(a.ClassType()->FindProperty("Photo"), &a), TBitmapProperty::StaticEditorClass());
  EXPECT_EQ(GetPropertyEditorClass(a.ClassType()->FindProperty("Logo"), &a), TvqPictureProperty::StaticEditorClass());
  auto photo = Bind<TvqGraphicProperty>({&a, &b}, "Photo");
  auto logo = Bind<TvqPictureProperty>({&a, &b}, "Logo");
  EXPECT_TRUE(photo->GetAttribute(paDialog));
  EXPECT_FALSE(photo->GetAttribute(paSubProperties));
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* photo;
    const char* logo;
  };
  const Case cases[] = {
      {"empty", [] {}, "(None)", "(None)"},
      {"loaded", [&] { a.GetPhoto()->LoadFromFile(temp_.File("red.png")); }, "(TBitmap)", "(None)"},
      {"logo set", [&] { a.GetLogo()->SetGraphic(a.GetPhoto()); }, "(TBitmap)", "(TBitmap)"},
      {"other text does nothing", [&] { photo->SetValue("whatever"); }, "(TBitmap)", "(TBitmap)"},
      {"empty text clears", [&] { logo->SetValue(""); }, "(TBitmap)", "(None)"},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(photo->Value(), c.photo) << c.what;
    EXPECT_EQ(logo->Value(), c.logo) << c.what;
  }
  EXPECT_EQ(a.GetPhoto()->Width(), 30);
  EXPECT_EQ(a.GetPhoto()->Height(), 20);
  EXPECT_EQ(photo->GetClipboardFormat(), "bitmap");
  EXPECT_EQ(logo->GetClipboardFormat(), "picture");
  // A file no reader decodes is refused and the picture stays.
  const std::string before = a.GetPhoto()->Data;
  EXPECT_THROW(a.GetPhoto()->LoadFromFile(temp_.File("broken.png")), EvqPropertyError);
  EXPECT_THROW(a.GetPhoto()->LoadFromFile(temp_.File("missing.png")), EvqPropertyError);
  EXPECT_EQ(a.GetPhoto()->Data, before);
  photo->SetValue("");
  EXPECT_TRUE(a.GetPhoto()->Empty());
}

TEST_F(GraphicProperties, TheDialogEditsACopyAndOkAssignsIt) {
  TPictured a, b;
  a.GetLogo()->SetGraphic(nullptr);
  auto logo = Bind<TvqPictureProperty>({&a, &b}, "Logo");
  TvqPictureDialogData seen;
  bool ok = false;
  context_.Dialogs.OnModal(&ExecPictureDialog, [&](TvqPictureDialogData& data, TUserDialogs&) {
    seen.Caption = data.Caption;
    seen.ClipboardFormat = data.ClipboardFormat;
    seen.Filter = data.Filter;
    seen.Graphic.Data = data.Graphic.Data;
    data.Graphic.LoadFromFile(temp_.File("red.png"));
    return ok;
  });
  // Cancel: unchanged, and the edit tells so.
  EXPECT_THROW(logo->Edit(false), EPropertyUnchanged);
  EXPECT_EQ(a.GetLogo()->Graphic(), nullptr);
  EXPECT_EQ(seen.Caption, "TPictured.Logo");
  EXPECT_EQ(seen.ClipboardFormat, "picture");
  EXPECT_FALSE(seen.Filter.empty());
  // OK: every object's picture takes the dialog's graphic.
  ok = true;
  logo->Edit(false);
  ASSERT_NE(a.GetLogo()->Graphic(), nullptr);
  ASSERT_NE(b.GetLogo()->Graphic(), nullptr);
  EXPECT_EQ(b.GetLogo()->Graphic()->Width(), 30);
  // The dialog starts from a copy of the first object's graphic; clearing in it clears them all.
  context_.Dialogs.OnModal(&ExecPictureDialog, [&](TvqPictureDialogData& data, TUserDialogs&) {
    seen.Graphic.Data = data.Graphic.Data;
    data.Graphic.Clear();
    return true;
  });
  logo->Edit(false);
  EXPECT_EQ(seen.Graphic.Data, PictureFileBytes(30, 20, Qt::red));
  EXPECT_EQ(logo->Value(), "(None)");
  EXPECT_EQ(b.GetLogo()->Graphic(), nullptr);
}

TEST_F(GraphicProperties, TheDialogShowsAPreviewAndClears) {
  TvqPictureDialogData data;
  data.Caption = "TPictured.Photo";
  data.Graphic.Data = PictureFileBytes(120, 80, QColor(40, 120, 200));
  std::unique_ptr<QWidget> dialog(CreatePictureDialog(data, context_.Dialogs));
  auto* preview = dialog->findChild<QLabel*>("Preview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->pixmap().size(), QSize(120, 80));
  EXPECT_EQ(dialog->windowTitle().toStdString(), "TPictured.Photo");
  EXPECT_TRUE(uitest::SaveScreenshot(*dialog, "picture_dialog"));
  dialog->findChild<QPushButton*>("Clear")->click();
  EXPECT_TRUE(data.Graphic.Empty());
  EXPECT_TRUE(preview->pixmap().isNull());
  EXPECT_EQ(preview->text().toStdString(), "(None)");
}

}  // namespace
}  // namespace vq::test
