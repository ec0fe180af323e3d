#include "domain/halls/schemecolors.h"

#include "domain/halls/restaurants.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/processstate.h"

namespace vq {

namespace {

constexpr std::int32_t kFirstSchemeEntry = 100;
constexpr std::int32_t kLastDefaultEntry = 135;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr std::uint32_t kGray = 0x808080;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;

// The colours of entries 100..135 when the current scheme has no detail for them.
constexpr std::uint32_t kDefaultSchemeColors[kLastDefaultEntry - kFirstSchemeEntry + 1] = {
    kBlack,  kSilver, kSilver, kBlack, kRed,    kWhite, kGray,  kGray,  kWhite,  kWhite,  kBlack, kBlack,
    kGray,   kBlack,  kBlack,  kGray,  kGray,   kBlack, kBlack, kGray,  kWhite,  kSilver, kBlack, kGray,
    kSilver, kGray,   kBlack,  kGray,  kSilver, kBlack, kBlack, kWhite, kSilver, kBlack,  kGray,  kWhite};

std::int32_t& ChosenSchemeIdent() {
  static std::int32_t ident = 0;
  return ident;
}

const TProcessStateReset kChosenSchemeReset{[] { ChosenSchemeIdent() = 0; }};

}  // namespace

TVQ7ColorScheme* CurrentColorScheme() {
  TReferentCollection* schemes = GetCollectionByRefNo(kColorSchemesRefNo, false, false);
  if (schemes == nullptr) return nullptr;
  const std::int32_t chosen = ChosenSchemeIdent();
  return ObjectAs<TVQ7ColorScheme>(FindItem(schemes, chosen != 0 ? chosen : 1, false));
}

void SetCurrentColorScheme(std::int32_t ident) { ChosenSchemeIdent() = ident; }

std::optional<std::uint32_t> SchemeColor(std::int32_t entry) {
  if (entry < kFirstSchemeEntry) return std::nullopt;
  TReferentCollection* schemes = GetCollectionByRefNo(kColorSchemesRefNo, false, false);
  if (schemes == nullptr || !schemes->IsLoaded()) return kBlack;
  if (TVQ7ColorScheme* scheme = CurrentColorScheme())
    if (auto* detail = ObjectAs<TVQ7ColorSchemeDetail>(scheme->GetDetails()->FindItem(entry)))
      return static_cast<std::uint32_t>(detail->FMappedValue);
  if (entry <= kLastDefaultEntry) return kDefaultSchemeColors[entry - kFirstSchemeEntry];
  return std::nullopt;
}

}  // namespace vq
