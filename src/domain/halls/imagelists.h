// Image lists (collection 42, a classifier) and image nodes (collection 43):
// each node keeps one picture as the bytes of a graphic file. Decoding is
// the GUI's business (ImageDecodableHook); the domain keeps the bytes, the
// change mark and a built-in placeholder picture.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kImageListsRefNo = 42;
inline constexpr int32_t kImageNodesRefNo = 43;

VQ_ENUM(TSystemOrigin, soUser, soEditablePreset, soReadOnlyPreset, soInvisiblePreset);
VQ_ENUM(TImageNodeFlag, ifStretch);
VQ_SET(TImageNodeFlags, TImageNodeFlag);

// (picture bytes) -> a graphic can be read from them. Filled by the GUI
// layer; by default any non-empty bytes count as readable.
inline Hook<bool(const std::string&)> ImageDecodableHook{[](const std::string& bytes) { return !bytes.empty(); }};

// The placeholder shown for unreadable pictures: a 32 x 32, 16-colour
// uncompressed BMP whose header declares 630 bytes, of which 629 are kept.
const std::string& PlaceholderBitmapBytes();

// Lists and pictures answer their preset locks through the preset interface,
// so every edit path (not only the library's own) keeps to them.
class TVQ7ImageList : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7ImageList, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  static int32_t ParentRefNo() { return kImageListsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // None for user lists, 30 hex editable, 39 hex read-only, 7D hex invisible presets.
  uint8_t GetPresetLocks() const;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return GetPresetLocks(); }
  VQ_PRESET_ITEM_INTF
  TLinkToImageList GetParent() const { return TLinkToImageList(FParent); }
  void SetParent(TLinkToImageList value);

  TSystemOrigin FSysOrigin = soUser;
  int32_t FParent = 0;
};

class TImageNode : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TImageNode, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  static int32_t ParentRefNo() { return kImageListsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // 31 hex under a read-only or invisible preset list, else none.
  uint8_t GetPresetLocks();
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return GetPresetLocks(); }
  VQ_PRESET_ITEM_INTF
  // Stores the bytes as they are and marks the picture changed.
  void SetImage(const std::string& bytes);
  const std::string& GetImage() const { return FImage; }
  // The bytes to draw: Image when readable, else the placeholder.
  const std::string& GetPictureBytes() const;
  bool IsImageChanged() const { return imageChanged_; }
  // Ending an edit clears the change mark first.
  void SetEditState(bool editing) override;
  bool GetStretch() const { return FFlags.Contains(ifStretch); }
  void SetStretch(bool on) { on ? FFlags.Include(ifStretch) : FFlags.Exclude(ifStretch); }
  TLinkToImageList GetParent() const { return TLinkToImageList(FParent); }
  void SetParent(TLinkToImageList value);

  int32_t FParent = 0;
  std::string FImage;
  uint8_t FImageType = 0;
  TImageNodeFlags FFlags;

 private:
  bool imageChanged_ = false;
};

class TVQ7ImageLists : public TClassifier {
  VQ_OBJECT(TVQ7ImageLists, TClassifier)
 public:
  TVQ7ImageLists();
};

class TImageNodes : public TReferentCollection {
  VQ_OBJECT(TImageNodes, TReferentCollection)
 public:
  TImageNodes();
  ~TImageNodes() override;
  // Joins the hall-plan notifier, so that open hall plans hear of changed
  // pictures; the notifier waits for its four collections.
  void AfterLoaded() override;
};

}  // namespace vq
