#include "domain/staff/aliases.h"

#include <cstring>

#include "domain/meta/classinfos.h"
#include "refs/items/childreferent.h"
#include "rtl/stringlist.h"

namespace vq {

std::string TAliasLanguage::GetCaption(bool) { return FName.Value() + " (" + FLangRes.Value() + ")"; }

VQ_BEGIN_CLASS(TAliasLanguage)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(LangRes, &Self::FLangRes, &Self::FLangRes);
VQ_PROP(LangRes2, &Self::FLangRes2, &Self::FLangRes2);
VQ_END_CLASS

std::string AliasKey(int32_t language, int32_t classRef) {
  std::string key(8, '\0');
  for (int i = 0; i < 4; ++i) {
    key[std::size_t(i)] = char((uint32_t(language) >> (8 * i)) & 0xFF);
    key[std::size_t(4 + i)] = char((uint32_t(classRef) >> (8 * i)) & 0xFF);
  }
  return key;
}

void TAlias::SetLanguage(TLinkToAliasLanguage value) {
  if (value.Value() == FLanguage) return;
  SetParentPropValue(this, "Language", FLanguage, value.Value());
  FAltLanguage = FLanguage == kAlternativeAliasLanguage;
}

void TAlias::GetSecondaryKey(int32_t orderType, std::string& key) {
  if (orderType != 0) return inherited::GetSecondaryKey(orderType, key);
  key = AliasKey(FLanguage, FClassRef);
}

VQ_BEGIN_CLASS(TAlias)
VQ_PROP(Language, &Self::GetLanguage, &Self::SetLanguage);
VQ_PROP(ClassRef, &Self::FClassRef, &Self::FClassRef);
VQ_PROP(AliasText, &Self::GetAliasText, &Self::SetAliasText);
VQ_END_CLASS

TAliases::TAliases() : TReferentCollection(TAlias::StaticClass(), 16, 16) {
  Indexes().SetSecondaryOrderCount(1);
  Indexes().SetSecondaryOrderNames({"Language, ClassRef"});
}

TAlias* TAliases::FindAlias(int32_t language, int32_t classRef) {
  if (!IsLoaded()) return nullptr;
  return ObjectAs<TAlias>(
      static_cast<TObject*>(FindBySecondaryKey(AliasKey(language & 0xFFFF, classRef & 0xFFFF), 0, INT32_MIN)));
}

TAlias* TAliases::GetAliasesFor(int32_t language, int32_t classRef) {
  if (TAlias* alias = FindAlias(language, classRef)) return alias;
  return (classRef & 0xFF) != 0 ? FindAlias(language, classRef & ~0xFF) : nullptr;
}

std::array<TAlias*, 4> TAliases::CollectAliases(int32_t language, int32_t classRef) {
  std::array<TAlias*, 4> slots{GetAliasesFor(kAlternativeAliasLanguage, 0),
                               GetAliasesFor(kAlternativeAliasLanguage, classRef), GetAliasesFor(language, 0),
                               GetAliasesFor(language, classRef)};
  for (std::size_t i = 1; i < slots.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (slots[i] && slots[i] == slots[j]) slots[i] = nullptr;
  return slots;
}

VQ_BEGIN_CLASS(TAliases)
VQ_END_CLASS

bool KeepUsage(TReferentItem*, TReferentItem* referring, const std::string& propName) {
  TClassInfoItem* info = FindClassInfo(referring);
  return !info || info->List(ciplDontCheck).IndexOf(propName) < 0;
}

void InitUsageFilter() { UsageFilterHook.Set(&KeepUsage); }

}  // namespace vq
