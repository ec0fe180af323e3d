// Property captions and groups: the alias sets that tell the inspector and
// the object grid under which caption, in which band and with which help a
// property is shown, whether it is visible and editable; their text form,
// merging, the program-wide dictionary of common properties, the per-class
// and per-language sets the inspector data delivers, and the registry of properties
// shown with a check box bound to a Boolean property.
//
// GUI thread only; the globals are not locked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/staff/aliasoptions.h"
#include "rtl/forward.h"
#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TvqComponentAliasGroup, cgAccessibility, cgAppearance, cgBehavior, cgConfigurations, cgData, cgLayout, cgMisc);

class TvqAliases;

class TvqAliasItem {
 public:
  virtual ~TvqAliasItem() = default;
  std::string Name;
  std::string Caption;
  std::string AuxHelp;
  TvqAliasOptions Options{aoEnabled, aoVisible};
  bool Visible() const { return Options.Contains(aoVisible); }
  bool Enabled() const { return Options.Contains(aoEnabled); }
};

class TvqBandItem : public TvqAliasItem {
 public:
  TvqBandBehavior Behavior = bbStored;
};

class TvqPropItem : public TvqAliasItem {
 public:
  std::string Band;
};

class TvqAliases {
 public:
  TvqAliases() = default;
  TvqAliases(const TvqAliases&) = delete;
  TvqAliases& operator=(const TvqAliases&) = delete;

  // Copies the bands and properties (not OtherCategoryName nor Translate).
  void Assign(const TvqAliases& source);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  void Clear();

  int BandCount() const { return int(bands_.size()); }
  TvqBandItem& Band(int index) const { return *bands_.at(size_t(index)); }
  int PropertyCount() const { return int(props_.size()); }
  TvqPropItem& Property(int index) const { return *props_.at(size_t(index)); }
  // By name without case, the last item of the name winning; null when none.
  TvqBandItem* FindBand(const std::string& name) const;
  TvqPropItem* FindProp(const std::string& name) const;
  // The property item and its band; both null when there is no item.
  TvqPropItem* FindProperty(const std::string& name, TvqBandItem** band) const;
  TvqBandItem* AddBand(const std::string& name, const std::string& caption, bool translate, bool overwrite,
                       TvqAliasOptions options, const std::string& help);
  TvqPropItem* AddProperty(TvqBandItem* band, const std::string& name, bool translate, bool overwrite,
                           TvqAliasOptions options, const std::string& help, const std::string& caption);
  // Renames a band and moves its properties (exact names) along.
  void RenameBand(TvqBandItem& band, const std::string& name);
  void DeleteProperty(int index);

  void SetAsText(const std::string& text);
  std::string GetAsText() const;
  void Merge(const TvqAliases& source, bool overwrite) { Merge(source, nullptr, false, overwrite); }
  // With a property list only the named properties (cut after a "^") and
  // their bands are merged.
  void Merge(const TvqAliases& source, const std::vector<const TPropInfo*>* props, bool translate, bool overwrite);

  std::string OtherCategoryName() const;
  void SetOtherCategoryName(const std::string& name);
  bool Translate = false;
  std::function<void()> OnChange;

 private:
  void Changed();
  void DoChange();
  void ReadText(const std::string& text);
  TvqBandItem* MergeBand(const TvqBandItem& source, bool translate);
  void MergeProp(const TvqPropItem& source, bool translate);

  std::vector<std::unique_ptr<TvqBandItem>> bands_;
  std::vector<std::unique_ptr<TvqPropItem>> props_;
  std::string otherCategoryName_ = "Other";
  int updateCount_ = 0;
  bool modified_ = false;
  bool overwrite_ = false;
};

// The caption and help of an alias translated with the active dictionary as
// one text ("caption //help" split again); empty parts keep the old values.
void TranslateCaptionHelp(std::string& caption, std::string& help);

// The program-wide dictionary of common component properties.
void AddGlobalAlias(const std::string& propName, const char* caption, TvqComponentAliasGroup group);
void LoadGlobalAliases(TvqAliases& aliases);
const TvqAliases& GlobalAliases();

// The four alias sets of a class in a language, applied in order.
struct TvqAliasGroupRec {
  TClass ClassType = nullptr;
  std::string Language;
  const TvqAliases* Entries[4] = {};
};
// Clears the four entries and fills them from the inspector data in use
// (InspectorData()); false when it has no alias sets.
bool QueryAliasGroup(TvqAliasGroupRec& rec);
// Clears aliases and merges the class's entries in order (later ones win),
// each only for the class's properties (every property without a class);
// then runs completion.
void ApplyAliasGroup(TvqAliases& aliases, TClass cls, const TvqAliasGroupRec& rec,
                     const std::function<void(TClass, TvqAliases&)>& completion);
// The caption of a property for an object in the current language; the name
// when no alias gives one.
void GetPropertyAliasCaption(TObject* object, const std::string& propName, std::string& caption);
// The caption an alias gives a property of cls in the current language; empty when none does.
std::string PropertyAliasCaptionOf(TClass cls, const std::string& propName);

// Check-box properties.
struct TCheckedPropertyInfo {
  TClass Class = nullptr;
  std::string PropName;
  std::string CheckPropName;
};
// Both properties must exist (EAssertionFailed otherwise).
void registerCheckedProperty(TClass cls, const std::string& propName, const std::string& checkPropName);
bool FindCheckedProperty(TClass cls, const std::string& propName, const TPropInfo*& checkProp);
bool FindCheckedPropertyForObjects(const std::vector<TObject*>& objects, const std::string& propName,
                                   const TPropInfo*& checkProp);
// Empties the check-box registry (tests).
void ClearCheckedPropertyRegistry();
// Whether a value's text switches its check on: a number when it is not
// zero ("0.00" is zero), any other text when it is not empty.
bool CheckedByValueText(const std::string& text);

}  // namespace vq
