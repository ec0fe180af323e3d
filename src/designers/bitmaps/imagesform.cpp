#include "designers/bitmaps/imagesform.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/data/bmppng.h"
#include "core/text/localize.h"
#include "designers/bitmaps/bmpcodec.h"
#include "designers/bitmaps/pictureeditor.h"
#include "domain/halls/imagelists.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "refedit/tree/chooser.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

// The lock bit that protects a picture list from edits.
constexpr uint8_t kEditProtected = 8;

struct TLocalImages {
  std::map<std::string, int> Index;
  int Count = 0;
};

TLocalImages& LocalImages() {
  static TLocalImages images;
  return images;
}

TImagesNotifier*& NotifierSlot() {
  static TImagesNotifier* notifier = nullptr;
  return notifier;
}

// The list's lock flags, its preset origin's among them.
uint8_t ListLockFlags(TReferentItem* group) { return GetItemLockFlags(group, false); }

std::string ReadPictureFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The picture of a dropped file as the bitmap file image the library keeps;
// empty when no reader decodes it.
std::string DroppedPicture(const std::string& fileName) {
  try {
    const std::string bytes = ReadPictureFile(fileName);
    if (bytes.empty()) return {};
    std::string bitmap = BitmapBytesOfPicture(bytes);
    ReadBitmap(bitmap);
    return bitmap;
  } catch (const EInvalidGraphic&) {
    return {};
  }
}

}  // namespace

std::string ThumbnailKey(const TImageNode& node) {
  return std::to_string(kImageNodesRefNo) + ":" + std::to_string(node.GetIdent()) + (node.GetStretch() ? "1" : "0");
}

namespace {

QImage DecodeNodePicture(const TImageNode& node) {
  const std::string& bytes = node.GetPictureBytes();
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
}

// picture over a side x side square: stretched, or fitted and centred on transparency.
QImage FitThumbnail(const QImage& picture, bool stretch, int side) {
  if (picture.isNull()) {
    QImage empty(side, side, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return empty;
  }
  const QSize size = stretch ? QSize(side, side) : picture.size().scaled(side, side, Qt::KeepAspectRatio);
  const QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (size == QSize(side, side)) return scaled.convertToFormat(QImage::Format_ARGB32);
  QImage thumbnail(side, side, QImage::Format_ARGB32);
  thumbnail.fill(Qt::transparent);
  QPainter painter(&thumbnail);
  painter.drawImage(QPoint((side - size.width()) / 2, (side - size.height()) / 2), scaled);
  return thumbnail;
}

}  // namespace

QImage RenderThumbnail(const TImageNode& node, int side) {
  return FitThumbnail(DecodeNodePicture(node), node.GetStretch(), side);
}

int DefaultFindNamedImage(const std::string& key) {
  const auto found = LocalImages().Index.find(key);
  return found == LocalImages().Index.end() ? -1 : found->second;
}

int DefaultSetNamedImage(const std::string& key, const QImage&, const QImage&) {
  TLocalImages& images = LocalImages();
  const auto found = images.Index.find(key);
  if (found != images.Index.end()) return found->second;
  return images.Index[key] = images.Count++;
}

// --- the notifier

TImagesNotifier::TImagesNotifier() { Attach(); }

void TImagesNotifier::Attach() {
  // The registry's collection, not the one last heard: a collection freed at
  // logout says nothing to its listeners, and the next may even take its
  // address. Listening is set up afresh on the registered one, once.
  TReferentCollection* current = CollectionByRefNo(kImageNodesRefNo);
  if (current == nullptr) return;
  if (current == collection_) Detach();
  collection_ = current;
  collection_->Notifications().AddToList(2, NotifyMethod<&TImagesNotifier::CollectionNotify>(this));
  collection_->Notifications().Add(false, NotifyMethod<&TImagesNotifier::DestroyNotify>(this));
}

void TImagesNotifier::Detach() {
  // Only a collection the registry still holds is touched.
  if (collection_ == nullptr || collection_ != CollectionByRefNo(kImageNodesRefNo)) return;
  collection_->Notifications().RemoveFromList(2, NotifyMethod<&TImagesNotifier::CollectionNotify>(this));
  collection_->Notifications().Remove(false, NotifyMethod<&TImagesNotifier::DestroyNotify>(this));
}

TImagesNotifier::~TImagesNotifier() { Detach(); }

TImagesNotifier& TImagesNotifier::Instance() {
  TImagesNotifier*& slot = NotifierSlot();
  if (slot == nullptr) slot = new TImagesNotifier;
  return *slot;
}

void TImagesNotifier::Free() {
  delete NotifierSlot();
  NotifierSlot() = nullptr;
}

bool TImagesNotifier::Exists() { return NotifierSlot() != nullptr; }

void TImagesNotifier::Register(TfmImages* window) {
  // A collection made again after the last one went (a new login) is heard as well.
  Attach();
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void TImagesNotifier::Unregister(TfmImages* window) { std::erase(windows_, window); }

void TImagesNotifier::Forget(const TImageNode* node) { changed_.erase(node); }

void TImagesNotifier::MarkChanged(const TImageNode* node) { changed_.insert(node); }

void TImagesNotifier::CollectionNotify(const TNotifyArgs& args) {
  if (args.Origin > 1 || (args.ChangeType != nInserted && args.ChangeType != nUpdated)) return;
  const auto* node = ObjectAs<TImageNode>(args.Item);
  if (node == nullptr) return;
  MarkChanged(node);
  for (TfmImages* window : windows_)
    if (window->OnViewChanged) window->OnViewChanged();
}

void TImagesNotifier::DestroyNotify(const TNotifyArgs& args) {
  if (args.ChangeType == nCollectionDestroied) collection_ = nullptr;
}

// --- the window

TfmImages::~TfmImages() {
  if (TImagesNotifier::Exists()) TImagesNotifier::Instance().Unregister(this);
}

void TfmImages::InitForm() {
  TImagesNotifier::Instance().Register(this);
  SetClassifier(GetCollectionByRefNo(kImageListsRefNo, true, true));
  TfmRefEdit::InitForm();
}

void TfmImages::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = "Images";
  imageIndex = 51;
}

std::string TfmImages::TRules::GetItemImageName(TReferentItem* item) {
  auto* node = ObjectAs<TImageNode>(item);
  if (node == nullptr || node->HasFlag(TReferentItem::rfNew)) return IRefEditRowPolicy::GetItemImageName(item);
  // The window's notifier exists from its InitForm on.
  const bool notified = TImagesNotifier::Exists() && TImagesNotifier::Instance().IsChanged(node);
  const std::string key = ThumbnailKey(*node);
  // A picture edited here and not yet sent is drawn anew as well.
  if (FindNamedImageHook(key) >= 0 && !notified && !node->IsImageChanged()) return key;
  // Decoded once for both sizes.
  const QImage picture = DecodeNodePicture(*node);
  SetNamedImageHook(key, FitThumbnail(picture, node->GetStretch(), 16), FitThumbnail(picture, node->GetStretch(), 32));
  if (TImagesNotifier::Exists()) TImagesNotifier::Instance().Forget(node);
  ++form_.thumbnailsMade_;
  return key;
}

void TfmImages::TRules::ItemCreated(TReferentItem* item) {
  IRefEditMakePolicy::ItemCreated(item);
  if (auto* list = ObjectAs<TVQ7ImageList>(item)) list->FSysOrigin = soUser;
}

void TfmImages::TRules::DropFiles(const std::vector<std::string>& files) {
  if (files.empty() || !form_.Session().Send(false)) return;
  const std::vector<TReferentItem*> groups = form_.SelectedGroups();
  if (groups.size() != 1 || (ListLockFlags(groups.front()) & kEditProtected) != 0) return;
  TReferentItem* owner = groups.front();
  std::vector<TReferentItem*> pictures;
  for (TReferentItem* item : form_.Rows().Selected())
    if (ObjectAs<TImageNode>(item) != nullptr) pictures.push_back(item);
  // The editor's dialogs: those its inspector asks through.
  TUserDialogs& dialogs = form_.Dialogs();
  if (pictures.size() == 1 && files.size() < 2) {
    const int answer = dialogs.RunModal(&AskImagesDrop,
                                        std::string("Do you want to add images from files or replace selected?"), true);
    if (answer != 0 && answer != 1) return;
    if (answer == 1) {
      try {
        form_.Transfer().DeleteItems(pictures);
      } catch (const Exception& e) {
        RefEditError(e.Message(), "");
      }
    }
  } else if (dialogs.RunModal(&AskImagesDrop, std::string("Do you want to add images from files?"), false) == 1) {
    return;
  }
  // The pictures go on the pictures' tab of the list.
  for (size_t i = 0; i < form_.TabSet().List().size(); ++i)
    if (TvqTab::GetCollection(&form_.TabSet().List()[i]) == CollectionByRefNo(kImageNodesRefNo) &&
        form_.TabSet().Index() != int(i))
      form_.SelectTab(int(i));
  const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<TReferentItem*> created;
  for (const std::string& file : files) {
    const std::string picture = DroppedPicture(file);
    if (picture.empty()) {
      dialogs.ShowMessage(TMessageKind::Error, Format(Translate("Illegal image format in %s."), {file}));
      continue;
    }
    auto* node = ObjectAs<TImageNode>(form_.Transfer().AddNewItem(TImageNode::StaticClass(), nullptr, owner));
    if (node == nullptr) continue;
    const std::string name = std::filesystem::path(file).filename().string();
    node->SetName(dynstr040(name));
    node->SetAltName(dynstr040(name));
    node->SetImage(picture);
    created.push_back(node);
  }
  if (gui) QApplication::restoreOverrideCursor();
  if (!created.empty()) form_.Transfer().SelectCreated(created);
  form_.drawListItems();
}

int AskImagesDrop(const std::string& question, bool replace) {
  if (replace) return QueryDlgEx(question, mtConfirmation, {"&Add", "&Replace", "&Cancel"}, 0, 2);
  return QueryDlgEx(question, mtConfirmation, {"&Yes", "&No"}, 0, 1);
}

TRefEditFormClass FindImagesFormClass(std::string_view name) {
  return name == TfmImages::kFormName ? RefEditFormClassOf<TfmImages>() : nullptr;
}

void RegisterImagesForm() {
  TfmRefEdit::RegisterEditor(TVQ7ImageList::StaticClass(), RefEditFormClassOf<TfmImages>(), kRefEditModeAll);
  TfmRefEdit::RegisterEditor(TImageNode::StaticClass(), RefEditFormClassOf<TfmImages>(), kRefEditModeAll);
}

bool PastePictureFromLibrary(TUserDialogs& dialogs, TIndexedRaster& floating) {
  auto* node =
      ObjectAs<TImageNode>(ChooseItem(dialogs, RefEditFormClassOf<TfmImages>(), TImageNode::StaticClass(), nullptr));
  if (node == nullptr) return false;
  floating = ReadBitmap(node->GetImage());
  return true;
}

}  // namespace vq
