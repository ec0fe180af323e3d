// The picture library's editor window "Images" (TfmImages): the picture
// lists (collection 42) as a tree and their pictures (collection 43) in the
// list, each shown by a thumbnail of its own picture; files dropped on the
// list become pictures. One notifier per program keeps the thumbnails of
// every open window current when any station inserts or changes a picture.
// The same form chooses a picture for "Paste Image...". GUI thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "designers/bitmaps/indexedraster.h"
#include "refedit/window/refeditform.h"
#include "rtl/hook.h"

class QImage;

namespace vq {

class TImageNode;
class TReferentCollection;
struct TNotifyArgs;

// The key of a picture's thumbnail among the named images: "43:", the ident,
// then "1" for a stretched picture and "0" for another.
std::string ThumbnailKey(const TImageNode& node);
// The picture drawn into a side x side thumbnail: stretched over it, or
// scaled to fit and centred; transparent around.
QImage RenderThumbnail(const TImageNode& node, int side);

// The shared named images: the index under a key (-1 for none), and both
// sizes put under a key, replacing those of an existing key (the index). The
// defaults keep them in this library; the manager binds its common images.
int DefaultFindNamedImage(const std::string& key);
int DefaultSetNamedImage(const std::string& key, const QImage& small, const QImage& large);
inline Hook<int(const std::string& key)> FindNamedImageHook{&DefaultFindNamedImage};
inline Hook<int(const std::string& key, const QImage& small, const QImage& large)> SetNamedImageHook{
    &DefaultSetNamedImage};

class TfmImages;

// Keeps the thumbnails of the open picture windows current: it hears the
// picture collection's inserts and updates (of this station and, through
// its events, the others), notes each picture once for a new thumbnail and
// has every registered window redraw its rows.
class TImagesNotifier {
 public:
  // The program's notifier, made on first use.
  static TImagesNotifier& Instance();
  // Frees it (program end; tests).
  static void Free();
  static bool Exists();

  // Registers the window; the notifier hears the picture collection from
  // then on, also one made after the last was destroyed.
  void Register(TfmImages* window);
  void Unregister(TfmImages* window);
  // Removes a picture from the changed pictures.
  void Forget(const TImageNode* node);
  void MarkChanged(const TImageNode* node);
  bool IsChanged(const TImageNode* node) const { return changed_.count(node) != 0; }
  // The picture collection; null once it was destroyed.
  TReferentCollection* Collection() const { return collection_; }

 private:
  TImagesNotifier();
  ~TImagesNotifier();
  void Attach();
  void Detach();
  void CollectionNotify(const TNotifyArgs& args);
  void DestroyNotify(const TNotifyArgs& args);

  TReferentCollection* collection_ = nullptr;
  std::vector<TfmImages*> windows_;
  std::set<const TImageNode*> changed_;
};

class TfmImages : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmImages";
  using TfmRefEdit::TfmRefEdit;
  ~TfmImages() override;

  std::string FormClassName() const override { return kFormName; }
  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // Thumbnails made by this window (for the benchmarks and tests).
  int ThumbnailsMade() const { return thumbnailsMade_; }

 private:
  int thumbnailsMade_ = 0;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmImages, TRefEditRules> {
   public:
    using TFormRules<TfmImages, TRefEditRules>::TFormRules;

    // A stored picture's thumbnail key, its thumbnail made first when the
    // key is unknown or the picture changed since.
    std::string GetItemImageName(TReferentItem* item) override;
    // A new picture list is the user's.
    void ItemCreated(TReferentItem* item) override;
    bool AcceptsDroppedFiles() override { return true; }
    // Files dropped on the list become pictures of the one selected, editable
    // list, after the add (or add-or-replace) question; a file no reader
    // decodes is reported and skipped.
    void DropFiles(const std::vector<std::string>& files) override;
  };

 private:
  TRules rules_{*this};
};

// The drop questions: "&Add", "&Replace", "&Cancel" with replace (0, 1, 2),
// else "&Yes", "&No" (0, 1).
int AskImagesDrop(const std::string& question, bool replace);

// The form of that name ("TfmImages"); null otherwise.
TRefEditFormClass FindImagesFormClass(std::string_view name);
// Registers the form for picture lists and pictures (all modes).
void RegisterImagesForm();
// "Paste Image...": a picture chosen in the picture library, its stored
// bitmap read into floating. False without a choice; a picture that is no
// bitmap raises EInvalidGraphic.
bool PastePictureFromLibrary(TUserDialogs& dialogs, TIndexedRaster& floating);

}  // namespace vq
