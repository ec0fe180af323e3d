// The picture library window over the demo chain: files dropped on the list
// with the add and add-or-replace questions, protected lists, unreadable
// files, the thumbnails' keys and their rebuilding on changes of any
// station, and the picture chooser behind "Paste Image...".
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "core/data/bmppng.h"
#include "designers/bitmaps/bmpcodec.h"
#include "designers/bitmaps/imagesform.h"
#include "domain/halls/imagelists.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "refedit/tree/chooser.h"
#include "refedit/views/itemstate.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/object.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

std::string BitmapOf(int32_t width, int32_t height, int32_t bits, uint8_t index) {
  TIndexedRaster raster(width, height, bits);
  raster.Fill(index);
  return WriteBitmap(raster);
}

class PictureLibrary : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    FindNamedImageHook.Set([this](const std::string& key) {
      auto it = images_.find(key);
      return it == images_.end() ? -1 : it->second;
    });
    SetNamedImageHook.Set([this](const std::string& key, const QImage& small, const QImage& large) {
      EXPECT_EQ(small.size(), QSize(16, 16));
      EXPECT_EQ(large.size(), QSize(32, 32));
      pictures_[key] = large;
      auto it = images_.find(key);
      return it != images_.end() ? it->second : images_[key] = int(images_.size());
    });
    NamedItemImageHook.Set([this](const std::string& name) {
      auto it = pictures_.find(name);
      return it == pictures_.end() ? QImage() : it->second;
    });
    context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
    context_.Dialogs.OnModal(&AskImagesDrop, [this](const std::string& question, bool replace) {
      questions_.push_back(question);
      EXPECT_EQ(replace, question == "Do you want to add images from files or replace selected?");
      return answer_;
    });
    TRefEditFormClass cls = FindImagesFormClass("TfmImages");
    ASSERT_NE(cls, nullptr);
    window_.reset(dynamic_cast<TfmImages*>(cls->Create(ProgramDialogs())));
    ASSERT_NE(window_, nullptr);
    window_->AfterConstruction();
    window_->FormShow();
    for (const auto& [name, bytes] : std::map<std::string, std::string>{{"cake.bmp", BitmapOf(20, 10, 8, 40)},
                                                                        {"soup.bmp", BitmapOf(8, 8, 1, 1)},
                                                                        {"tea.bmp", BitmapOf(12, 12, 4, 9)},
                                                                        {"notes.bmp", "BM not really"}})
      std::ofstream(temp_.File(name), std::ios::binary) << bytes;
  }

  void TearDown() override {
    window_.reset();
    TImagesNotifier::Free();
    FindNamedImageHook.Reset();
    SetNamedImageHook.Reset();
    NamedItemImageHook.Reset();
    chain_.Stop();
  }

  static TReferentItem* List(int32_t ident) {
    return static_cast<TReferentItem*>(CollectionByRefNo(kImageListsRefNo)->FindItem(ident));
  }
  // The pictures of a list that are not deleted, by name.
  static std::vector<std::string> PictureNames(int32_t list) {
    std::vector<std::string> names;
    for (TImageNode* node : RefItemsOf<TImageNode>(kImageNodesRefNo))
      if (node->FParent == list && !IsItemDeleted(node)) names.push_back(node->GetCaption(false));
    std::sort(names.begin(), names.end());
    return names;
  }
  static TImageNode* Picture(const std::string& name) {
    for (TImageNode* node : RefItemsOf<TImageNode>(kImageNodesRefNo))
      if (node->GetCaption(false) == name && !IsItemDeleted(node)) return node;
    return nullptr;
  }
  std::vector<std::string> Files(std::initializer_list<const char*> names) {
    std::vector<std::string> files;
    for (const char* name : names) files.push_back(temp_.File(name));
    return files;
  }
  // Drops files on the list of the demo's user list, answering the question with answer.
  void DropOnPictures(const std::vector<std::string>& files, int answer, TImageNode* selected = nullptr) {
    answer_ = answer;
    ASSERT_TRUE(window_->SelectGroups({List(kDemoPictureList)}));
    if (selected != nullptr) {
      const int row = window_->Rows().RowOf(selected);
      ASSERT_GE(row, 0);
      ASSERT_TRUE(window_->SelectRows({row}, true));
    }
    window_->Policies().Drop->DropFiles(files);
  }

  TScriptedContext context_;
  TDemoLogin chain_{"MANI"};
  TTempFolder temp_{"vq_images"};
  std::unique_ptr<TfmImages> window_;
  std::map<std::string, int> images_;
  std::map<std::string, QImage> pictures_;
  std::vector<std::string> questions_;
  int answer_ = 0;
};

TEST_F(PictureLibrary, DroppedFilesBecomePicturesNamedAfterThemAfterTheRightQuestion) {
  std::string caption;
  int image = -1;
  window_->GetCaptionInfo(caption, image);
  EXPECT_EQ(caption, "Images");
  EXPECT_EQ(image, 51);

  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"cake.bmp"}), 0));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Do you want to add images from files?");
  ASSERT_TRUE(window_->Session().Send(false));
  TImageNode* cake = Picture("cake.bmp");
  ASSERT_NE(cake, nullptr);
  EXPECT_EQ(cake->GetCaption(true), "cake.bmp");
  EXPECT_EQ(ReadBitmap(cake->GetImage()).Width(), 20);

  // Three files on one selected picture: the add-only question, three new pictures.
  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"soup.bmp", "tea.bmp", "cake.bmp"}), 0, cake));
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1], "Do you want to add images from files?");
  EXPECT_EQ(window_->Rows().Selected().size(), 3u) << "the new pictures are the selection";
  ASSERT_TRUE(window_->Session().Send(false));
  EXPECT_EQ(PictureNames(kDemoPictureList), (std::vector<std::string>{"cake.bmp", "cake.bmp", "soup.bmp", "tea.bmp"}));
  EXPECT_EQ(ReadBitmap(Picture("soup.bmp")->GetImage()).BitsPerPixel(), 1);

  // "&No" adds nothing.
  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"soup.bmp", "tea.bmp"}), 1));
  EXPECT_EQ(PictureNames(kDemoPictureList).size(), 4u);
}

TEST_F(PictureLibrary, OneFileOnOneSelectedPictureReplacesAddsOrCancels) {
  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"cake.bmp"}), 0));
  ASSERT_TRUE(window_->Session().Send(false));
  struct Case {
    const char* what;
    int answer;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"&Cancel", 2, {"cake.bmp"}},
      {"&Replace", 1, {"tea.bmp"}},
      {"&Add", 0, {"soup.bmp", "tea.bmp"}},
  };
  const char* files[] = {"soup.bmp", "tea.bmp", "soup.bmp"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    TImageNode* selected = Picture(PictureNames(kDemoPictureList).back());
    ASSERT_NE(selected, nullptr);
    questions_.clear();
    ASSERT_NO_FATAL_FAILURE(DropOnPictures({temp_.File(files[i])}, cases[i].answer, selected));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Do you want to add images from files or replace selected?");
    ASSERT_TRUE(window_->Session().Send(false));
    EXPECT_EQ(PictureNames(kDemoPictureList), cases[i].after);
  }
}

TEST_F(PictureLibrary, ProtectedListsTakeNothingAndUnreadableFilesAreReported) {
  ASSERT_TRUE(window_->SelectGroups({List(kDemoPresetPictureList)}));
  ASSERT_NE(ObjectAs<TVQ7ImageList>(List(kDemoPresetPictureList))->GetPresetLocks() & 8, 0);
  window_->Policies().Drop->DropFiles(Files({"cake.bmp"}));
  ASSERT_TRUE(window_->SelectGroups({List(kDemoPictureList), List(kDemoPresetPictureList)}));
  window_->Policies().Drop->DropFiles(Files({"cake.bmp"}));
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(PictureNames(kDemoPresetPictureList).empty());
  EXPECT_TRUE(PictureNames(kDemoPictureList).empty());

  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"notes.bmp", "tea.bmp"}), 0));
  ASSERT_TRUE(window_->Session().Send(false));
  EXPECT_EQ(PictureNames(kDemoPictureList), std::vector<std::string>{"tea.bmp"});
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  EXPECT_EQ(context_.Dialogs.MessageTexts()[0], "Illegal image format in " + temp_.File("notes.bmp") + ".");
}

// The preset locks hold on every path of the window, not only the drop: a
// read-only preset list is not deleted and carries the lock mark, its
// pictures are locked too; a user list is not protected.
TEST_F(PictureLibrary, APresetListIsProtectedOnEveryPathNotOnlyTheDrop) {
  TReferentItem* preset = List(kDemoPresetPictureList);
  TReferentItem* user = List(kDemoPictureList);
  EXPECT_EQ(IsPresetProtected(preset), 0x39);
  EXPECT_EQ(IsPresetProtected(user), 0);
  EXPECT_EQ(GetItemStateIndex(preset, true), 4) << "the lock mark";
  EXPECT_EQ(GetItemStateIndex(user, true), 0);
  TImageNode inside;
  inside.FParent = kDemoPresetPictureList;
  EXPECT_EQ(IsPresetProtected(&inside), 0x31);
  ASSERT_TRUE(window_->SelectGroups({preset}));
  EXPECT_FALSE(window_->Transfer().DeleteItems({preset}));
  EXPECT_FALSE(IsItemDeleted(preset));
  ASSERT_TRUE(ObjectAs<TVQ7ImageList>(preset)->RereadInternal(false));
  EXPECT_FALSE(IsItemDeleted(preset)) << "nor on the server";
}

TEST_F(PictureLibrary, AListMadeInTheWindowIsTheUsersEvenAsACopyOfAPreset) {
  TVQ7ImageList copy;
  copy.FSysOrigin = soReadOnlyPreset;
  window_->Policies().Make->ItemCreated(&copy);
  EXPECT_EQ(copy.FSysOrigin, soUser);
  TImageNode picture;
  picture.SetStretch(true);
  window_->Policies().Make->ItemCreated(&picture);
  EXPECT_TRUE(picture.GetStretch()) << "pictures keep what they were made with";
}

TEST_F(PictureLibrary, ThumbnailsAreKeyedByIdentAndStretchAndRebuiltOnChanges) {
  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"cake.bmp"}), 0));
  TImageNode* cake = Picture("cake.bmp");
  ASSERT_NE(cake, nullptr);
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(cake), "") << "a picture not yet stored keeps the class's image";
  ASSERT_TRUE(window_->Session().Send(false));
  const std::string ident = std::to_string(cake->GetIdent());
  EXPECT_EQ(ThumbnailKey(*cake), "43:" + ident + "0");
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(cake), "43:" + ident + "0");
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(cake), "43:" + ident + "0");
  EXPECT_EQ(window_->ThumbnailsMade(), 1) << "made once while nothing changes";

  cake->SetStretch(true);
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(cake), "43:" + ident + "1");
  EXPECT_EQ(window_->ThumbnailsMade(), 2) << "a new key is a new thumbnail";
  cake->SetStretch(false);
  EXPECT_EQ(window_->Policies().Rows->GetItemImageName(cake), "43:" + ident + "0");
  EXPECT_EQ(window_->ThumbnailsMade(), 2);

  // Another station's update (origin 1) rebuilds it and redraws the window; a server-side one (2) does not.
  int redraws = 0;
  window_->OnViewChanged = [&] { ++redraws; };
  TReferentCollection* pictures = CollectionByRefNo(kImageNodesRefNo);
  struct Case {
    uint8_t origin;
    TNotifyChangeType change;
    int made;
  };
  const Case cases[] = {{1, nUpdated, 3}, {2, nUpdated, 3}, {0, nInserted, 4}, {1, nDeleted, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.origin) << " " << int(c.change));
    const int before = redraws;
    pictures->NotifyAfter(cake->GetIdent(), cake, 0, nullptr, c.origin, c.change);
    if (c.made != window_->ThumbnailsMade()) RunLoopUntil([&] { return redraws > before; });
    EXPECT_EQ(window_->Policies().Rows->GetItemImageName(cake), "43:" + ident + "0");
    EXPECT_EQ(window_->ThumbnailsMade(), c.made);
  }
  const QImage thumbnail = RenderThumbnail(*cake, 32);
  EXPECT_EQ(thumbnail.size(), QSize(32, 32));
  EXPECT_EQ(thumbnail.pixelColor(16, 16).alpha(), 255);
  EXPECT_EQ(thumbnail.pixelColor(16, 2).alpha(), 0) << "a 20 x 10 picture fits with room above";
  cake->SetStretch(true);
  EXPECT_EQ(RenderThumbnail(*cake, 32).pixelColor(16, 2).alpha(), 255) << "stretched over the whole square";
}

TEST_F(PictureLibrary, TheNotifierForgetsADestroyedCollectionAndHearsTheNextOne) {
  TReferentCollection* pictures = CollectionByRefNo(kImageNodesRefNo);
  ASSERT_EQ(TImagesNotifier::Instance().Collection(), pictures);
  window_.reset();
  pictures->NotifyAfter(0, nullptr, 0, nullptr, 0, nCollectionDestroied);
  EXPECT_EQ(TImagesNotifier::Instance().Collection(), nullptr);
  // The next window (after a new login, say) makes it listen again.
  window_.reset(dynamic_cast<TfmImages*>(FindImagesFormClass("TfmImages")->Create(ProgramDialogs())));
  window_->AfterConstruction();
  window_->FormShow();
  EXPECT_EQ(TImagesNotifier::Instance().Collection(), pictures);
}

// A logout frees the collections without a word to their listeners; after
// the next login the notifier listens to the new picture collection, not
// to the freed one (whose address the new one may even take).
TEST_F(PictureLibrary, AfterANewLoginTheNotifierHearsTheNewCollection) {
  window_.reset();
  ASSERT_TRUE(TImagesNotifier::Exists());
  chain_.Stop();
  TDemoLogin again;
  ASSERT_NO_FATAL_FAILURE(again.Start(VQ7REFSERV_PATH));
  window_.reset(dynamic_cast<TfmImages*>(FindImagesFormClass("TfmImages")->Create(ProgramDialogs())));
  window_->AfterConstruction();
  window_->FormShow();
  TReferentCollection* pictures = CollectionByRefNo(kImageNodesRefNo);
  EXPECT_EQ(TImagesNotifier::Instance().Collection(), pictures);
  int redraws = 0;
  window_->OnViewChanged = [&] { ++redraws; };
  TReferentItem* any = pictures->Item(0);
  ASSERT_NE(any, nullptr);
  pictures->NotifyAfter(any->GetIdent(), any, 0, nullptr, 1, nUpdated);
  EXPECT_EQ(redraws, 1);
  window_.reset();
  TImagesNotifier::Free();
}

TEST_F(PictureLibrary, PasteImageChoosesAPictureOfTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(DropOnPictures(Files({"tea.bmp", "soup.bmp"}), 0));
  ASSERT_TRUE(window_->Session().Send(false));
  TImageNode* chosen = Picture("tea.bmp");
  ASSERT_NE(chosen, nullptr);
  bool ok = true;
  context_.Dialogs.OnModal(&ShowChooserModal, [&](TfmRefEdit& form) {
    EXPECT_EQ(form.FormClassName(), "TfmImages");
    EXPECT_TRUE(form.SelectGroups({List(kDemoPictureList)}));
    const int row = form.Rows().RowOf(chosen);
    EXPECT_GE(row, 0);
    form.SelectRows({row}, true);
    return ok;
  });
  TIndexedRaster floating;
  ASSERT_TRUE(PastePictureFromLibrary(ProgramDialogs(), floating));
  EXPECT_EQ(floating, ReadBitmap(chosen->GetImage()));
  ok = false;
  EXPECT_FALSE(PastePictureFromLibrary(ProgramDialogs(), floating));
  // A stored picture that is no bitmap fails with the bitmap error.
  ok = true;
  chosen->FImage = "\x89PNG\r\n";
  EXPECT_THROW(PastePictureFromLibrary(ProgramDialogs(), floating), EInvalidGraphic);
}

TEST_F(PictureLibrary, FilesDroppedOnTheWindowsListArriveAsPictures) {
  TfmRefEditView view(*window_);
  view.resize(640, 420);
  ASSERT_TRUE(window_->SelectGroups({List(kDemoPictureList)}));
  answer_ = 0;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(temp_.File("cake.bmp"))),
                QUrl::fromLocalFile(QString::fromStdString(temp_.File("tea.bmp")))});
  QWidget* target = view.List()->viewport();
  const QPointF at(20, 20);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_EQ(questions_.size(), 1u);
  ASSERT_TRUE(window_->Session().Send(false));
  EXPECT_EQ(PictureNames(kDemoPictureList), (std::vector<std::string>{"cake.bmp", "tea.bmp"}));
  view.Reload();
  ASSERT_EQ(view.List()->count(), 2);
  for (int row = 0; row < 2; ++row) EXPECT_FALSE(view.List()->item(row)->icon().isNull()) << "its own thumbnail";
  view.List()->setIconSize(QSize(32, 32));
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmImages"));
}

}  // namespace
}  // namespace vq::test
