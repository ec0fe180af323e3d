// Display resolutions (collection 160) and the choice of the best form
// instance for a form, a resolution and a touch mode: exact match, smaller
// resolutions of the same orientation, the other touch mode, any smaller
// resolution, then larger ones. Used on the GUI task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"

namespace vq {

class TIntValuesList;
class TFormScheme;
class TVQ7Form;

inline constexpr int32_t kDisplayResolutionsRefNo = 160;

// The validation of a named classifier item whose caption comes from its
// values (resolutions, form instances): the named items' checks without the
// empty-name refusal.
void ValidateUnnamed(TCustomNamedClassifierItem* item);

class TDisplayResolution : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TDisplayResolution, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // "%d x %d" of Width and Height in either language.
  std::string GetCaption(bool alternative) override;
  void Validate() override { ValidateUnnamed(this); }
  void SetOvalisPreset(TvqPresetMode value);
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override {
    return PresetLockFlags(FOvalisPreset, callerLevel, 0x75);
  }
  VQ_PRESET_ITEM_INTF

  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

class TDisplayResolutions : public TReferentCollection {
  VQ_OBJECT(TDisplayResolutions, TReferentCollection)

 public:
  TDisplayResolutions();
};

// One row of a resolution list.
struct TResolutionRow {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Ident = 0;
  auto operator<=>(const TResolutionRow&) const = default;
};
using TResolutionList = std::vector<TResolutionRow>;

// Search criteria of the resolution lists.
inline constexpr int32_t rcAspectRatio = 1;
inline constexpr int32_t rcOrientation = 2;

// The active resolutions, read once at the first use (later changes of the
// collection are not seen), as one list of all, one list per aspect ratio and
// one per orientation (a square counts as landscape). Rows are sorted by
// width, height, ident; groups keep the order their first member was met.
class TSuitableResolutionFinder {
 public:
  // criteria: rcAspectRatio, rcOrientation or 0 for all; both bits, and an
  // empty group, fail an assertion.
  const TResolutionList& FindResolutionList(TDisplayResolution* resolution, int32_t criteria);
  // Moves current to the following (preceding) row of the chosen list;
  // false, current kept, at the end or when current is not listed.
  bool NextResolution(TDisplayResolution*& current, int32_t criteria);
  bool PrevResolution(TDisplayResolution*& current, int32_t criteria);
  bool IsFilled() const { return filled_; }

 private:
  void Fill();
  bool Step(TDisplayResolution*& current, int32_t criteria, int32_t delta);

  bool filled_ = false;
  TResolutionList all_;
  std::vector<TResolutionList> aspects_;
  std::vector<TResolutionList> orientations_;
};

// The shared finder; made on first use.
TSuitableResolutionFinder& SuitableResolutionFinder();
// Forgets the shared finder (the domain unit ends; tests).
void ResetSuitableResolutionFinder();

class TPerfectDetailFinder {
 public:
  // The ident of the best instance of form for resolution and touch, taken
  // from scheme's details (or the form's instances without a scheme); 0 when none.
  static int32_t FindPerfectDetail(TFormScheme* scheme, TVQ7Form* form, TDisplayResolution* resolution, bool touch);
  // Rows (form, resolution, touch 0/1, instance) for every active resolution
  // and form when the scheme has details; a table of other than four columns
  // fails an assertion.
  static void getFormSchemeDetailsInfo(TFormScheme* scheme, TIntValuesList& table);
};

}  // namespace vq
