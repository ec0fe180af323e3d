// The picture editor window: its buttons following the picture and the
// clipboard, load, save, copy and paste, the own bitmap editor in modal use,
// and the system edit through a configured command run without a shell on
// an owner-only temporary file that never stays behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../ui/ui_fixture.h"
#include "core/data/bmppng.h"
#include "designers/bitmaps/bitmapeditview.h"
#include "designers/bitmaps/bmpcodec.h"
#include "designers/bitmaps/pictureeditor.h"
#include "inspector/editors/graphicprop.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

// A width x height 4-bit picture of one palette colour.
std::string FilledBitmap(int32_t width, int32_t height, uint8_t index) {
  TIndexedRaster raster(width, height, 4);
  raster.Fill(index);
  return WriteBitmap(raster);
}

std::string PngBytes(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string FileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int FilesIn(const std::string& folder) {
  return int(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

class PictureEditor : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context_;
  test::TTempFolder temp_{"vq_pictureed"};
};

TEST_F(PictureEditor, ButtonsFollowThePictureAndTheClipboard) {
  QApplication::clipboard()->clear();
  TfmBitmapEd form(context_.Dialogs);
  EXPECT_EQ(form.windowTitle().toStdString(), "Picture Editor");
  EXPECT_GE(form.minimumWidth(), 225);
  EXPECT_GE(form.minimumHeight(), 255);
  struct Button {
    const char* name;
    const char* caption;
  };
  for (const Button& b :
       {Button{"btnLoad", "&Load..."}, Button{"btnSave", "&Save..."}, Button{"btnCopy", "&Copy"},
        Button{"btnPaste", "&Paste"}, Button{"btnClear", "C&lear"}, Button{"btnSysEdit", "S&ys Edit..."},
        Button{"btnEdit", "&Edit..."}, Button{"btnOk", "OK"}, Button{"btnCancel", "Cancel"}}) {
    ASSERT_NE(form.Button(b.name), nullptr) << b.name;
    EXPECT_EQ(form.Button(b.name)->text().toStdString(), b.caption);
  }
  EXPECT_TRUE(form.Button("btnOk")->isDefault());
  auto enabled = [&](const char* name) { return form.Button(name)->isEnabled(); };
  EXPECT_FALSE(enabled("btnSave"));
  EXPECT_FALSE(enabled("btnCopy"));
  EXPECT_FALSE(enabled("btnClear"));
  EXPECT_FALSE(enabled("btnPaste")) << "an empty clipboard";
  form.SetPicture(FilledBitmap(12, 8, 9));
  EXPECT_TRUE(enabled("btnSave"));
  EXPECT_TRUE(enabled("btnCopy"));
  EXPECT_TRUE(enabled("btnClear"));
  // A picture copied by another program enables Paste at once.
  QImage other(5, 7, QImage::Format_RGB32);
  other.fill(Qt::green);
  QApplication::clipboard()->setImage(other);
  RunLoopUntil([&] { return enabled("btnPaste"); });
  form.Button("btnPaste")->click();
  EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Width(), 5);
  EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Colour(2, 3), 0x00FF00u);
  form.Button("btnClear")->click();
  EXPECT_TRUE(form.Picture().empty());
  EXPECT_FALSE(enabled("btnSave"));
  QApplication::clipboard()->clear();
  RunLoopUntil([&] { return !enabled("btnPaste"); });
  // Copy hands the picture to the clipboard.
  form.SetPicture(FilledBitmap(6, 4, 12));
  form.Button("btnCopy")->click();
  RunLoopUntil([&] { return enabled("btnPaste"); });
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(6, 4));
  TIndexedRaster shown(96, 64, 8);
  shown.Fill(shown.NearestIndex(0xFFFFFF));
  for (int32_t x = 0; x < 96; ++x)
    for (int32_t y = 0; y < 64; ++y)
      if ((x - 48) * (x - 48) + (y - 32) * (y - 32) < 600) shown.SetIndex(x, y, shown.NearestIndex(0xC04000));
  form.SetPicture(WriteBitmap(shown));
  form.resize(360, 300);
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmBitmapEd"));
  QApplication::clipboard()->clear();
}

TEST_F(PictureEditor, LoadAcceptsPicturesAndRefusesOtherFilesSaveWritesABitmap) {
  const std::string good = temp_.File("dish.png");
  const std::string bad = temp_.File("notes.bmp");
  std::ofstream(good, std::ios::binary) << PngBytes(10, 6, Qt::blue);
  std::ofstream(bad, std::ios::binary) << "BM but nothing else";
  TfmBitmapEd form(context_.Dialogs);
  form.SetPicture(FilledBitmap(4, 4, 1));
  const std::string before = form.Picture();
  context_.Dialogs.AnswerFile(bad);
  form.Button("btnLoad")->click();
  EXPECT_EQ(form.Picture(), before);
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  EXPECT_EQ(context_.Dialogs.MessageTexts()[0], "Bitmap image is not valid");
  context_.Dialogs.AnswerFile(good);
  form.Button("btnLoad")->click();
  EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Width(), 10);
  // Saved as a bitmap whatever format was loaded.
  const std::string saved = temp_.File("saved.bmp");
  context_.Dialogs.AnswerFile(saved);
  form.Button("btnSave")->click();
  const TIndexedRaster back = ReadBitmap(FileText(saved));
  EXPECT_EQ(back.Width(), 10);
  EXPECT_EQ(back.Colour(3, 3), 0x0000FFu);
  // A cancelled file dialog changes nothing.
  context_.Dialogs.AnswerFile("");
  form.Button("btnLoad")->click();
  EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Width(), 10);
  // A full disk is reported, not taken for a save.
  context_.Dialogs.AnswerFile("/dev/full");
  form.Button("btnSave")->click();
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 2u);
  EXPECT_EQ(context_.Dialogs.MessageTexts()[1], "Cannot create file \"/dev/full\". No space left on device");
}

TEST_F(PictureEditor, EditOpensTheBitmapEditorAndTakesItsPictureOnOkOnly) {
  TfmBitmapEd form(context_.Dialogs);
  form.SetPicture(FilledBitmap(16, 10, 15));
  bool ok = false;
  int opened = 0;
  context_.Dialogs.OnModal(&ShowBitmapEditorModal, [&](TMForm& editor) {
    if (++opened <= 2) {
      EXPECT_EQ(editor.GetPicture().Width(), 16);
    }
    EXPECT_TRUE(editor.Action("PasteFrom")->isVisible()) << "Paste Image... offers the picture library";
    editor.Model().ChooseTool(TBitmapTool::Pencil);
    editor.Model().SetPen(0xFF0000);
    editor.Model().Press({3, 4}, true);
    editor.Model().Release(true);
    return ok;
  });
  const std::string before = form.Picture();
  form.Button("btnEdit")->click();
  EXPECT_EQ(form.Picture(), before) << "cancelled";
  ok = true;
  form.Button("btnEdit")->click();
  const TIndexedRaster edited = RasterOfPictureBytes(form.Picture());
  EXPECT_EQ(edited.Colour(3, 4), 0xFF0000u);
  EXPECT_EQ(edited.Colour(5, 5), RasterOfPictureBytes(before).Colour(5, 5));
  EXPECT_EQ(opened, 2);
  // Without a picture the editor starts on a new one.
  form.Button("btnClear")->click();
  form.Button("btnEdit")->click();
  EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Width(), 32);
}

TEST_F(PictureEditor, TheInspectorsEditorGoesThroughTheWindow) {
  TBitmap picture;
  picture.Data = FilledBitmap(3, 3, 2);
  context_.Dialogs.OnModal(&ShowBitmapEd, [](TfmBitmapEd& form) {
    EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Width(), 3);
    form.SetPicture(FilledBitmap(7, 7, 4));
    return true;
  });
  ASSERT_TRUE(EditPictureInWindow(context_.Dialogs, picture));
  EXPECT_EQ(RasterOfPictureBytes(picture.Data).Width(), 7);
  context_.Dialogs.OnModal(&ShowBitmapEd, [](TfmBitmapEd& form) {
    form.SetPicture({});
    return false;
  });
  EXPECT_FALSE(EditPictureInWindow(context_.Dialogs, picture));
  EXPECT_EQ(RasterOfPictureBytes(picture.Data).Width(), 7);
}

TEST_F(PictureEditor, SystemEditRunsTheConfiguredCommandOnAPrivateFileThatIsAlwaysDeleted) {
  const std::string folder = temp_.File("tmp");
  std::filesystem::create_directory(folder);
  const std::string white = FilledBitmap(8, 6, 15);
  // mogrify rewrites the file in place, negated.
  std::string picture = white;
  ASSERT_TRUE(SysEditPicture(picture, "mogrify -negate", folder));
  const TIndexedRaster negated = RasterOfPictureBytes(picture);
  EXPECT_EQ(negated.Width(), 8);
  EXPECT_EQ(negated.Colour(4, 3), 0x000000u);
  EXPECT_EQ(FilesIn(folder), 0);

  // The file is the last argument, owner-only, named .bmp; the command runs without a shell.
  const std::string seen = temp_.File("seen.txt");
  const std::string looker = temp_.File("look.sh");
  std::ofstream(looker) << "stat -c '%a %n' \"$1\" > " << seen << "\n";
  const std::string breaker = temp_.File("break.sh");
  std::ofstream(breaker) << "echo broken > \"$1\"\n";
  picture = white;
  ASSERT_TRUE(SysEditPicture(picture, "sh " + looker, folder));
  const std::string line = FileText(seen);
  EXPECT_EQ(line.substr(0, 4), "600 ") << line;
  EXPECT_NE(line.find(".bmp"), std::string::npos) << line;
  EXPECT_EQ(picture, white) << "an editor that changes nothing";
  EXPECT_EQ(FilesIn(folder), 0);

  struct Case {
    const char* what;
    std::string command;
    bool started;
    bool raises;
  };
  const Case cases[] = {
      {"no command configured", "", false, false},
      {"a program that does not exist", "no-such-picture-editor-here", false, false},
      {"shell text is not interpreted", "true; touch " + temp_.File("pwned"), false, false},
      {"the editor leaves no picture", "sh " + breaker, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    picture = white;
    if (c.raises) {
      EXPECT_THROW(SysEditPicture(picture, c.command, folder), EInvalidGraphic);
    } else {
      EXPECT_EQ(SysEditPicture(picture, c.command, folder), c.started);
    }
    EXPECT_EQ(picture, white);
    EXPECT_EQ(FilesIn(folder), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(temp_.File("pwned")));
}

TEST_F(PictureEditor, SysEditButtonUsesTheSettingAndKeepsThePictureWithoutOne) {
  TfmBitmapEd form(context_.Dialogs);
  form.SetPicture(FilledBitmap(5, 5, 15));
  const std::string before = form.Picture();
  form.Button("btnSysEdit")->click();
  EXPECT_EQ(form.Picture(), before) << "no editor configured";
  context_.Settings.SetValue(kSysPictureEditorSetting, "mogrify -negate");
  form.Button("btnSysEdit")->click();
  EXPECT_EQ(RasterOfPictureBytes(form.Picture()).Colour(2, 2), 0x000000u);
}

}  // namespace
}  // namespace vq
