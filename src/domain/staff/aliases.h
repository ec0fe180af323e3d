// Property aliases: per alias language (84) and item class, the captions and
// bands under which the object inspector shows properties (86), kept as the
// text form the inspector parses; and the domain's usage filter, which drops
// usages through properties a class info says not to check.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/values/vqclass.h"
#include "domain/model/nameditems.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"

namespace vq {

inline constexpr int32_t kAliasLanguagesRefNo = 84;
inline constexpr int32_t kAliasesRefNo = 86;
// The language whose aliases every other language builds on.
inline constexpr int32_t kAlternativeAliasLanguage = 1;

class TAliasLanguage : public TClassifierItemBase {
  VQ_OBJECT(TAliasLanguage, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;
  // Name, " (", LangRes, ")".
  std::string GetCaption(bool alternative) override;
  String20 FName;
  String3 FLangRes;
  String5 FLangRes2;
};

// The aliases of one item class (ClassRef: high byte a group of classes, low
// byte a class in it, 0 for the whole group) in one language.
class TAlias : public TReferentItem {
  VQ_OBJECT(TAlias, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TLinkToAliasLanguage GetLanguage() const { return TLinkToAliasLanguage(FLanguage); }
  // Through the index that serves "Language"; language 1 marks the aliases
  // as those of the alternative language.
  void SetLanguage(TLinkToAliasLanguage value);
  const std::string& GetAliasText() const { return FAliasText; }
  void SetAliasText(const std::string& value) { FAliasText = value; }
  bool IsAltLanguage() const { return FAltLanguage; }
  // Language then ClassRef, 4 bytes each as stored (little-endian).
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  int32_t FLanguage = 0;
  int32_t FClassRef = 0;

 private:
  std::string FAliasText;
  bool FAltLanguage = false;
};

// The 8-byte key of (language, class reference).
std::string AliasKey(int32_t language, int32_t classRef);

class TAliases : public TReferentCollection {
  VQ_OBJECT(TAliases, TReferentCollection)

 public:
  TAliases();
  // The alias of the pair, both taken as 16-bit numbers; null when none.
  TAlias* FindAlias(int32_t language, int32_t classRef);
  // FindAlias, else for a single class (low byte not 0) that of its group.
  TAlias* GetAliasesFor(int32_t language, int32_t classRef);
  // (1, 0), (1, class), (language, 0), (language, class), each by
  // GetAliasesFor; a slot repeating an earlier slot's alias is cleared.
  std::array<TAlias*, 4> CollectAliases(int32_t language, int32_t classRef);
};

// The usage filter of the domain: a usage through propName is dropped when
// the referring item's class info lists propName among the properties not
// to check.
bool KeepUsage(TReferentItem* item, TReferentItem* referring, const std::string& propName);
// Installs KeepUsage as the usage filter.
void InitUsageFilter();

}  // namespace vq
