#include "domain/halls/resolutions.h"

#include <algorithm>
#include <array>

#include "core/data/sortcollection.h"
#include "domain/halls/screenforms.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

void ValidateUnnamed(TCustomNamedClassifierItem* item) {
  item->TClassifierItemBase::Validate();
  if (item->HasFlag(TReferentItem::rfNew)) item->CheckCodeUnique(item->GetStatus() == rsDeleted);
  if (item->GetStatus() == rsActive)
    item->RefreshDerived();
  else
    item->ValidateDeactivation();
}

// --- TDisplayResolution

std::string TDisplayResolution::GetCaption(bool) { return Format("%d x %d", {FWidth, FHeight}); }

void TDisplayResolution::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

VQ_BEGIN_CLASS(TDisplayResolution)
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
VQ_PROP(Width, &Self::FWidth, &Self::FWidth);
VQ_PROP(Height, &Self::FHeight, &Self::FHeight);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TDisplayResolutions::TDisplayResolutions() : TReferentCollection(TDisplayResolution::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TDisplayResolutions)
VQ_END_CLASS

// --- TSuitableResolutionFinder

namespace {

void InsertRow(TResolutionList& list, const TResolutionRow& row) {
  auto at = std::lower_bound(list.begin(), list.end(), row);
  if (at == list.end() || *at != row) list.insert(at, row);
}

bool SameAspect(const TResolutionRow& a, const TResolutionRow& b) {
  return int64_t(b.Height) * a.Width == int64_t(b.Width) * a.Height;
}
bool SameOrientation(const TResolutionRow& a, const TResolutionRow& b) {
  return (a.Width < a.Height) == (b.Width < b.Height);
}

template <class Same>
void AddToGroup(std::vector<TResolutionList>& groups, const TResolutionRow& row, Same same) {
  for (TResolutionList& g : groups) {
    if (same(g.front(), row)) {
      InsertRow(g, row);
      return;
    }
  }
  groups.push_back({row});
}

template <class Same>
const TResolutionList* FindGroup(const std::vector<TResolutionList>& groups, const TResolutionRow& row, Same same) {
  for (const TResolutionList& g : groups)
    if (same(g.front(), row)) return &g;
  return nullptr;
}

std::unique_ptr<TSuitableResolutionFinder>& SharedFinder() {
  static std::unique_ptr<TSuitableResolutionFinder> finder;
  return finder;
}

}  // namespace

void TSuitableResolutionFinder::Fill() {
  filled_ = true;
  TReferentCollection* c = GetCollectionByRefNo(kDisplayResolutionsRefNo, true, true);
  for (int32_t i = 0; i < c->GetCount(); ++i) {
    auto* r = ObjectAs<TDisplayResolution>(static_cast<TObject*>(c->At(i)));
    if (r == nullptr || !r->GetActiveHierarchy()) continue;
    const TResolutionRow row{r->FWidth, r->FHeight, r->GetIdent()};
    InsertRow(all_, row);
    AddToGroup(aspects_, row, SameAspect);
    AddToGroup(orientations_, row, SameOrientation);
  }
}

const TResolutionList& TSuitableResolutionFinder::FindResolutionList(TDisplayResolution* resolution, int32_t criteria) {
  if (!filled_) Fill();
  if ((criteria & (rcAspectRatio | rcOrientation)) == (rcAspectRatio | rcOrientation))
    AssertFailed("TSuitableResolutionFinder.FindResolutionList: illegal search criteria specified", __FILE__, __LINE__);
  if ((criteria & (rcAspectRatio | rcOrientation)) == 0) return all_;
  const TResolutionRow row{resolution->FWidth, resolution->FHeight, resolution->GetIdent()};
  if (criteria & rcAspectRatio) {
    const TResolutionList* g = FindGroup(aspects_, row, SameAspect);
    if (g == nullptr) AssertFailed("No records for aspect ratio found!", __FILE__, __LINE__);
    return *g;
  }
  const TResolutionList* g = FindGroup(orientations_, row, SameOrientation);
  if (g == nullptr) AssertFailed("No records for HorzVertAlign found!", __FILE__, __LINE__);
  return *g;
}

bool TSuitableResolutionFinder::Step(TDisplayResolution*& current, int32_t criteria, int32_t delta) {
  const TResolutionList& list = FindResolutionList(current, criteria);
  auto at =
      std::find_if(list.begin(), list.end(), [&](const TResolutionRow& r) { return r.Ident == current->GetIdent(); });
  if (at == list.end()) return false;
  const auto position = at - list.begin() + delta;
  if (position < 0 || position >= static_cast<std::ptrdiff_t>(list.size())) return false;
  current = static_cast<TDisplayResolution*>(
      FindItemByRefNo(kDisplayResolutionsRefNo, list[std::size_t(position)].Ident, true));
  return true;
}

bool TSuitableResolutionFinder::NextResolution(TDisplayResolution*& current, int32_t criteria) {
  return Step(current, criteria, 1);
}

bool TSuitableResolutionFinder::PrevResolution(TDisplayResolution*& current, int32_t criteria) {
  return Step(current, criteria, -1);
}

TSuitableResolutionFinder& SuitableResolutionFinder() {
  auto& finder = SharedFinder();
  if (!finder) finder = std::make_unique<TSuitableResolutionFinder>();
  return *finder;
}

void ResetSuitableResolutionFinder() { SharedFinder().reset(); }

// --- TPerfectDetailFinder

namespace {

struct TWanted {
  TVQ7Form* Form;
  int32_t Version;
};

bool Matches(TVQ7FormDetail* instance, const TWanted& wanted, TDisplayResolution* resolution, bool touch) {
  return instance != nullptr && instance->FFormClass.Value() == wanted.Form->GetIdent() &&
         instance->FTouchScreen == touch && instance->FResolution.Value() == resolution->GetIdent() &&
         instance->FSrcVersion >= wanted.Version && instance->GetActiveHierarchy();
}

int32_t FindCandidate(TFormScheme* scheme, const TWanted& wanted, TDisplayResolution* resolution, bool touch) {
  if (scheme != nullptr) {
    TFormSchemeDetails* details = scheme->GetDetails();
    for (int32_t i = 0; i < details->GetCount(); ++i) {
      TFormSchemeDetail* d = details->At(i);
      if (Matches(d->GetFormDetail(), wanted, resolution, touch)) return d->GetIdent();
    }
    return 0;
  }
  TReferentCollection* instances = CollectionByRefNo(kFormDetailsRefNo);
  if (instances == nullptr) return 0;
  for (int32_t i = 0; i < instances->GetCount(); ++i) {
    auto* instance = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(instances->At(i)));
    if (Matches(instance, wanted, resolution, touch)) return instance->GetIdent();
  }
  return 0;
}

// R, then every resolution the finder steps to, with one touch mode (or
// both, the wanted one first, when bothModes).
int32_t Walk(TFormScheme* scheme, const TWanted& wanted, TDisplayResolution* start, bool touch, int32_t criteria,
             bool forward, bool bothModes) {
  TSuitableResolutionFinder& finder = SuitableResolutionFinder();
  TDisplayResolution* current = start;
  for (;;) {
    if (int32_t found = FindCandidate(scheme, wanted, current, touch)) return found;
    if (bothModes)
      if (int32_t found = FindCandidate(scheme, wanted, current, !touch)) return found;
    const bool moved = forward ? finder.NextResolution(current, criteria) : finder.PrevResolution(current, criteria);
    if (!moved) return 0;
  }
}

}  // namespace

int32_t TPerfectDetailFinder::FindPerfectDetail(TFormScheme* scheme, TVQ7Form* form, TDisplayResolution* resolution,
                                                bool touch) {
  if (form == nullptr || resolution == nullptr) return 0;
  const TWanted wanted{form, form->FMinSrcVersion};
  if (int32_t found = FindCandidate(scheme, wanted, resolution, touch)) return found;
  if (int32_t found = Walk(scheme, wanted, resolution, touch, rcOrientation, false, false)) return found;
  if (int32_t found = Walk(scheme, wanted, resolution, !touch, rcOrientation, false, false)) return found;
  if (int32_t found = Walk(scheme, wanted, resolution, touch, 0, false, false)) return found;
  if (int32_t found = Walk(scheme, wanted, resolution, !touch, 0, false, false)) return found;
  return Walk(scheme, wanted, resolution, touch, 0, true, true);
}

void TPerfectDetailFinder::getFormSchemeDetailsInfo(TFormScheme* scheme, TIntValuesList& table) {
  if (table.GetColumns() != 4)
    AssertFailed("TPerfectDetailFinder.getFormSchemeDetailsInfo: illegal IntValuesList", __FILE__, __LINE__);
  table.FreeAll();
  if (scheme == nullptr || scheme->GetDetails()->GetCount() == 0) return;
  TReferentCollection* resolutions = GetCollectionByRefNo(kDisplayResolutionsRefNo, true, true);
  TReferentCollection* forms = GetCollectionByRefNo(kFormsRefNo, true, true);
  for (int32_t r = 0; r < resolutions->GetCount(); ++r) {
    auto* resolution = ObjectAs<TDisplayResolution>(static_cast<TObject*>(resolutions->At(r)));
    if (resolution == nullptr || !resolution->GetActiveHierarchy()) continue;
    for (int32_t f = 0; f < forms->GetCount(); ++f) {
      auto* form = ObjectAs<TVQ7Form>(static_cast<TObject*>(forms->At(f)));
      if (form == nullptr) continue;
      for (int touch = 0; touch < 2; ++touch) {
        if (int32_t found = FindPerfectDetail(scheme, form, resolution, touch != 0)) {
          const std::array<int32_t, 4> row{form->GetIdent(), resolution->GetIdent(), touch, found};
          table.AddValues(row);
        }
      }
    }
  }
}

}  // namespace vq
