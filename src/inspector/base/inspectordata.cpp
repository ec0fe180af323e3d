#include "inspector/base/inspectordata.h"

#include <map>
#include <memory>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/staff/aliases.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propedit.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The alias sets of the reference data, parsed once per alias item and text.
const TvqAliases* ParsedAliases(TAlias* alias) {
  struct TParsed {
    std::string Text;
    std::unique_ptr<TvqAliases> Aliases;
  };
  static std::map<std::int32_t, TParsed> parsed;
  if (!alias) return nullptr;
  TParsed& entry = parsed[alias->GetIdent()];
  if (!entry.Aliases || entry.Text != alias->GetAliasText()) {
    entry.Text = alias->GetAliasText();
    entry.Aliases = std::make_unique<TvqAliases>();
    entry.Aliases->SetAsText(entry.Text);
  }
  entry.Aliases->Translate = alias->IsAltLanguage();
  return entry.Aliases.get();
}

// The language whose LangRes is code (without case); 1 when none.
std::int32_t AliasLanguageOf(const std::string& code) {
  TReferentCollection* languages = CollectionByRefNo(kAliasLanguagesRefNo);
  if (!languages || code.empty()) return kAlternativeAliasLanguage;
  for (std::int32_t i = 0; i < languages->GetCount(); ++i)
    if (auto* l = ObjectAs<TAliasLanguage>(languages->Item(i)))
      if (SameText(Trim(l->FLangRes.Value()), code)) return l->GetIdent();
  return kAlternativeAliasLanguage;
}

TvqInspectorData*& CurrentInspectorData() {
  static TvqInspectorData referenceData;
  static TvqInspectorData* current = &referenceData;
  return current;
}

}  // namespace

std::string TvqInspectorData::AliasLanguage() {
  TDictList& dictionaries = DictList();
  const int active = dictionaries.GetActiveDictIndex();
  const std::string ext = active >= 0 ? dictionaries.GetDictExt(active) : std::string();
  return ext.empty() ? ext : ext.substr(1);
}

// The four alias levels of a class in a language from collections 84 and 86.
bool TvqInspectorData::AliasGroup(TvqAliasGroupRec& rec) {
  auto* aliases = ObjectAs<TAliases>(CollectionByRefNo(kAliasesRefNo));
  if (!aliases) return false;
  TClassInfoItem* info = rec.ClassType ? FindClassInfo(rec.ClassType) : nullptr;
  const std::int32_t classRef = info ? info->GetIdent() : 0;
  const auto levels = aliases->CollectAliases(AliasLanguageOf(rec.Language), classRef);
  for (size_t i = 0; i < levels.size(); ++i) rec.Entries[i] = ParsedAliases(levels[i]);
  return true;
}

void TvqInspectorData::PropertyParameters(const std::string& propName, TObject* object, TPropertyParameters& params) {
  GetClassInfoPropertyParameters(propName, object, params);
}

TvqInspectorData& InspectorData() { return *CurrentInspectorData(); }

TInspectorDataScope::TInspectorDataScope(TvqInspectorData& data) : previous_(CurrentInspectorData()) {
  CurrentInspectorData() = &data;
}

TInspectorDataScope::~TInspectorDataScope() { CurrentInspectorData() = previous_; }

}  // namespace vq
