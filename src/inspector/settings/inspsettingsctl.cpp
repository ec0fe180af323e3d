#include "inspector/settings/inspsettingsctl.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/model/domaindialogs.h"
#include "domain/staff/access.h"
#include "domain/staff/aliases.h"
#include "domain/staff/bandedrights.h"
#include "domain/staff/employees.h"
#include "refs/items/classif.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/editorhooks.h"

namespace vq {

namespace {

tErrorDescr eFragmentNotFound{
    .Code = 605, .Raise = 1, .NoLastError = 1, .Format = "Fragment '%s' not found in the text."};

constexpr const char* kDefaultLangCode = "ENG";
constexpr const char* kDefaultDictionary = "en-us";

TAliases* AliasCollection() { return ObjectAs<TAliases>(CollectionByRefNo(kAliasesRefNo)); }

TAliasLanguage* LanguageItem(std::int32_t ident) {
  TReferentCollection* languages = CollectionByRefNo(kAliasLanguagesRefNo);
  return languages ? languages->Find<TAliasLanguage>(ident) : nullptr;
}

TClassInfoItem* ClassInfoItem(std::int32_t ident) {
  TReferentCollection* infos = CollectionByRefNo(kClassInfosRefNo);
  return infos && ident ? infos->Find<TClassInfoItem>(ident) : nullptr;
}

// The item class a class info describes; null for none or an unknown name.
TClass DescribedClass(std::int32_t typeIdent) {
  TClassInfoItem* info = ClassInfoItem(typeIdent);
  return info ? GetClass(info->FNameOfClass.Value()) : nullptr;
}

// The rights layers write straight into an alias set's options.
class TAliasRightsTarget final : public IBandedRightsTarget {
 public:
  explicit TAliasRightsTarget(TvqAliases& aliases) : aliases_(aliases) {}
  TvqAliasOptions* BandOptions(const std::string& name, TvqBandBehavior*& behavior) override {
    TvqBandItem* band = aliases_.FindBand(name);
    behavior = band ? &band->Behavior : nullptr;
    return band ? &band->Options : nullptr;
  }
  TvqAliasOptions* PropertyOptions(const std::string& name) override {
    TvqPropItem* prop = aliases_.FindProp(name);
    return prop ? &prop->Options : nullptr;
  }

 private:
  TvqAliases& aliases_;
};

// Merges the parsed levels in order, each only for cls's properties (all of
// them for every object type), then applies the rights of (rightsClass,
// rightsRole) unless rightsClass is negative.
void BuildAliases(TvqAliases& aliases, TClass cls, const std::array<const TvqAliases*, 4>& levels,
                  std::int32_t rightsClass, std::int32_t rightsRole) {
  TvqAliasGroupRec rec;
  rec.ClassType = cls;
  for (size_t i = 0; i < levels.size(); ++i) rec.Entries[i] = levels[i];
  std::function<void(TClass, TvqAliases&)> completion;
  if (rightsClass >= 0)
    completion = [&](TClass, TvqAliases& target) {
      TAliasRightsTarget rights(target);
      ApplyBandedRights(rightsClass, rightsRole, &rights);
    };
  ApplyAliasGroup(aliases, cls, rec, completion);
}

bool Contains(const std::string& text, const std::string& fragment, bool caseSensitive) {
  if (caseSensitive) return text.find(fragment) != std::string::npos;
  return UpperCase(text).find(UpperCase(fragment)) != std::string::npos;
}

std::string OptionName(TvqAliasOption option) { return Translate(option == aoEnabled ? "Editable" : "Viewable"); }

}  // namespace

TvqInspectorSettingsController::TvqInspectorSettingsController() {
  AskSaveUndoCancel = [](const std::string&) { return paCancel; };
  AskYesNo = [](const std::string& q) { return ConfirmYesNoHook(q); };
  ShowInformation = [](const std::string& t) { InformationBoxHook(t); };
  ShowError = [](const std::string& t) { InformationBoxHook(t); };
}

TvqInspectorSettingsController::~TvqInspectorSettingsController() {
  // Only collections still registered under their number are ours to leave.
  for (const auto& [refNo, collection] : watched_)
    if (CollectionByRefNo(refNo) == collection) collection->Notifications().RemoveAllOf(this);
}

void TvqInspectorSettingsController::WatchSelectorSources() {
  for (const auto& [refNo, collection] : watched_)
    if (CollectionByRefNo(refNo) == collection) collection->Notifications().RemoveAllOf(this);
  watched_.clear();
  for (const std::int32_t refNo : {kAliasLanguagesRefNo, kRolesRefNo})
    if (TReferentCollection* collection = CollectionByRefNo(refNo)) {
      collection->Notifications().AddToList(kNotifySync,
                                            NotifyMethod<&TvqInspectorSettingsController::SelectorSourceChanged>(this));
      watched_.emplace_back(refNo, collection);
    }
}

void TvqInspectorSettingsController::SelectorSourceChanged(const TNotifyArgs& args) {
  if (args.ChangeType != nInserted && args.ChangeType != nUpdated && args.ChangeType != nDeleted) return;
  if (args.Origin != 0 && args.Origin != 1) return;
  FillSelectors();
  if (OnSelectorsChanged) OnSelectorsChanged();
}

bool TvqInspectorSettingsController::Open() {
  TReferentCollection* aliases = CollectionByRefNo(kAliasesRefNo);
  if (!aliases || !aliases->IsLoaded()) {
    ShowError(Translate("Inspector settings were not found or loaded. The edit form will be closed."));
    return false;
  }
  FillSelectors();
  LoadSettings();
  return true;
}

void TvqInspectorSettingsController::FillSelectors() {
  WatchSelectorSources();
  // Languages whose interface dictionary is loaded, under their names in it.
  languages_.clear();
  if (TReferentCollection* collection = CollectionByRefNo(kAliasLanguagesRefNo))
    for (std::int32_t i = 0; i < collection->GetCount(); ++i) {
      auto* language = ObjectAs<TAliasLanguage>(collection->Item(i));
      if (!language) continue;
      const int dictionary = DictList().FindDictByLangName(Trim(language->FLangRes2.Value()));
      if (dictionary < 0) continue;
      std::string caption = language->FName.Value();
      DictList().LookupIn(dictionary, caption, caption);
      languages_.push_back({language->GetIdent(), caption, {}});
    }
  auto holds = [](const std::vector<TChoice>& list, std::int32_t ident) {
    return std::any_of(list.begin(), list.end(), [&](const TChoice& c) { return c.Ident == ident; });
  };
  if (!holds(languages_, language_)) {
    language_ = kAlternativeAliasLanguage;
    const std::string active = DictList().GetDictLangName(DictList().GetActiveDictIndex());
    for (const TChoice& choice : languages_)
      if (TAliasLanguage* language = LanguageItem(choice.Ident);
          language && SameText(Trim(language->FLangRes2.Value()), active)) {
        language_ = choice.Ident;
        break;
      }
  }

  // Roles of a restaurant, by name, then every role. A role linked to no
  // restaurant hangs under the classifier's root, which is no restaurant.
  roles_.clear();
  auto* restaurants = ObjectAs<TClassifier>(CollectionByRefNo(kRestaurantsRefNo));
  if (TReferentCollection* collection = CollectionByRefNo(kRolesRefNo); collection && restaurants)
    for (std::int32_t i = 0; i < collection->GetCount(); ++i) {
      auto* role = ObjectAs<TRole>(collection->Item(i));
      if (!role || role->IsDeleted()) continue;
      TClassifierItem* restaurant = findParent4(kRestaurantsRefNo, role);
      if (!restaurant || restaurant == restaurants->GetRoot()) continue;
      roles_.push_back({role->GetIdent(), role->GetCaption(false), {}});
    }
  std::stable_sort(roles_.begin(), roles_.end(),
                   [](const TChoice& a, const TChoice& b) { return CompareText(a.Caption, b.Caption) < 0; });
  roles_.push_back({0, Translate("<Any Role>"), {}});
  if (!holds(roles_, role_)) role_ = 0;

  // Object types whose aliases may be edited, and every type; sorted. The
  // info of ident 0 stands back for the global info 1.
  types_.clear();
  if (TReferentCollection* collection = CollectionByRefNo(kClassInfosRefNo); collection && collection->IsLoaded()) {
    const bool hasGlobal = ClassInfoItem(kGlobalClassInfo) != nullptr;
    for (std::int32_t i = 0; i < collection->GetCount(); ++i) {
      auto* info = ObjectAs<TClassInfoItem>(collection->Item(i));
      if (!info || !info->FOptions.Contains(cifEditAliases) || (info->GetIdent() == 0 && hasGlobal)) continue;
      types_.push_back({info->GetIdent(), info->GetCaption(false), TypeImageName(*info)});
    }
    types_.push_back({0, Translate("<Any Object Type>"), {}});
    std::stable_sort(types_.begin(), types_.end(),
                     [](const TChoice& a, const TChoice& b) { return CompareText(a.Caption, b.Caption) < 0; });
  }
  if (!holds(types_, type_)) type_ = 0;
}

std::string DictionaryFontFamily(const std::string& kbdName, const std::string& menuFamily) {
  std::uint32_t id = 0;
  const std::string digits = Trim(kbdName);
  if (digits.empty() || digits.size() > 8) return {};
  for (char c : digits) {
    const int v = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (v < 0) return {};
    id = id << 4 | std::uint32_t(v);
  }
  return (id & 0x3FF) == 55 ? menuFamily : std::string();
}

void TvqInspectorSettingsController::LoadSettings() {
  if (loading_) return;
  loading_ = true;
  TvqAliases edited, reference;
  std::vector<std::string> hidden;
  {
    ScopeExit done([this] { loading_ = false; });
    TAliases* aliases = AliasCollection();
    if (!aliases) return;
    // Translated captions of the level come from its language's dictionary.
    TAliasLanguage* language = LanguageItem(language_);
    const std::string dictionaryName = language && !Trim(language->FLangRes2.Value()).empty()
                                           ? Trim(language->FLangRes2.Value())
                                           : std::string(kDefaultDictionary);
    const int dictionary = DictList().FindDictByLangName(dictionaryName);
    headerDictionary_ = DictList().GetDictCount() > 0 ? DictList().GetActiveDictIndex() : -1;
    dataDictionary_ = dictionary;
    const int previous = dictionary >= 0 ? DictList().SetActiveDictIndex(dictionary, false) : -1;
    ScopeExit restore([previous] {
      if (previous >= 0) DictList().SetActiveDictIndex(previous, false);
    });

    // The four levels, parsed; the edited level is left out of the reference
    // wherever it occurs among them.
    const std::array<TAlias*, 4> items = aliases->CollectAliases(language_, type_);
    TAlias* level = aliases->GetAliasesFor(language_, type_);
    std::array<std::unique_ptr<TvqAliases>, 4> parsed;
    std::array<const TvqAliases*, 4> all{}, others{};
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i]) continue;
      parsed[i] = std::make_unique<TvqAliases>();
      parsed[i]->SetAsText(items[i]->GetAliasText());
      parsed[i]->Translate = items[i]->IsAltLanguage();
      all[i] = parsed[i].get();
      if (items[i] != level) others[i] = parsed[i].get();
    }
    const TClass cls = DescribedClass(type_);
    BuildAliases(edited, cls, all, type_, role_);
    // The reference carries the rights of the next more general level.
    std::int32_t refClass = -1, refRole = 0;
    if (type_ != 0 && role_ != 0)
      refClass = type_;
    else if (type_ != 0 || role_ != 0)
      refClass = 0;
    BuildAliases(reference, cls, others, refClass, refRole);

    if (TClassInfoItem* info = ClassInfoItem(type_)) {
      const TStringList& list = info->GetPropList(ciplHidden);
      for (int i = 0; i < list.Count(); ++i) hidden.push_back(list[i]);
    }
  }
  model_.Load(reference, edited, type_ == 0, std::move(hidden));
  if (type_ > 0) lastType_ = type_;
  lastHit_ = {};
}

bool TvqInspectorSettingsController::SavePrompt() {
  if (!model_.Modified()) return true;
  switch (AskSaveUndoCancel(Translate("Current settings were modified. Save or Undo changes and continue?"))) {
    case paSave:
      return Save();
    case paUndo:
      LoadSettings();
      return true;
    case paCancel:
      break;
  }
  return false;
}

bool TvqInspectorSettingsController::SetLanguage(std::int32_t ident) {
  if (ident == language_) return true;
  if (!SavePrompt()) return false;
  language_ = ident;
  LoadSettings();
  return true;
}

bool TvqInspectorSettingsController::SetRole(std::int32_t ident) {
  if (ident == role_) return true;
  if (!SavePrompt()) return false;
  role_ = ident;
  LoadSettings();
  return true;
}

bool TvqInspectorSettingsController::SetObjectType(std::int32_t ident) {
  if (ident == type_) return true;
  if (!SavePrompt()) return false;
  type_ = ident;
  LoadSettings();
  return true;
}

bool TvqInspectorSettingsController::SetPage(TPage page) {
  if (page == page_) return true;
  if (!SavePrompt()) return false;
  page_ = page;
  return true;
}

bool TvqInspectorSettingsController::Save() {
  return model_.Save(
      [this](const std::string&) {
        if (page_ == pgText)
          SaveText();
        else
          SaveRights();
      },
      AskYesNo);
}

void TvqInspectorSettingsController::SaveText() {
  TAliases* aliases = AliasCollection();
  if (!aliases)
    throw Exception(Translate("Inspector settings were not found or loaded. The edit form will be closed."));
  const std::string text = model_.LevelAliasText();
  TAlias* level = aliases->FindAlias(language_, type_);
  if (!level) {
    level = ObjectAs<TAlias>(static_cast<TObject*>(aliases->CreateNewItem(0)));
    level->SetLanguage(TLinkToAliasLanguage(language_));
    level->FClassRef = type_;
  } else {
    level->BeginEdit();
  }
  ScopeFail cancel([level] { level->Cancel(); });
  level->SetAliasText(text);
  level->Post();
}

void TvqInspectorSettingsController::SaveRights() {
  auto* collection = ObjectAs<TBandedPropsRightsCollection>(CollectionByRefNo(kBandedPropsRightsRefNo));
  if (!collection)
    throw Exception(Translate("Inspector settings were not found or loaded. The edit form will be closed."));
  TBandedPropsRights* rights = collection->FindRights(type_, role_);
  if (!rights) {
    rights = ObjectAs<TBandedPropsRights>(static_cast<TObject*>(collection->CreateNewItem(0)));
  } else {
    rights->BeginEdit();
  }
  ScopeFail cancel([rights] { rights->Cancel(); });
  rights->FUserClass = type_;
  rights->FUserRole = role_;
  const TvqAliases& edited = model_.Edited();
  const TvqAliases& reference = model_.Reference();
  // A right holds what the level changes against the reference; an added
  // right that changes nothing goes again.
  auto update = [](TPropRights* list, const std::string& name, TvqAliasOptions mine, TvqAliasOptions theirs,
                   const TvqBandBehavior* myBehavior, TvqBandBehavior theirBehavior) {
    TPropRight* right = list->FindByName(name);
    const bool behaviorDiffers = myBehavior && *myBehavior != theirBehavior;
    if (!right && mine == theirs && !behaviorDiffers) return;
    if (!right) right = list->NewRight(name);
    right->FExcluded = theirs - mine;
    right->FIncluded = mine - theirs;
    bool changed = false;
    if (auto* band = ObjectAs<TBandRight>(right); band && myBehavior) {
      band->FBehavior = *myBehavior;
      band->FChanged = behaviorDiffers ? TvqChangeFlags{cfBehavior} : TvqChangeFlags{};
      changed = behaviorDiffers;
    }
    if (right->GetIdent() > 1000000 && right->FIncluded.Empty() && right->FExcluded.Empty() && !changed) right->Free();
  };
  const TvqAliasOptions all{aoEnabled, aoVisible};
  for (int b = 0; b < edited.BandCount(); ++b) {
    const TvqBandItem& band = edited.Band(b);
    const TvqBandItem* ref = reference.FindBand(band.Name);
    update(rights->GetBands(), band.Name, band.Options, ref ? ref->Options : all, &band.Behavior,
           ref ? ref->Behavior : bbStored);
  }
  for (int p = 0; p < edited.PropertyCount(); ++p) {
    const TvqPropItem& prop = edited.Property(p);
    const TvqPropItem* ref = reference.FindProp(prop.Name);
    update(rights->GetProps(), prop.Name, prop.Options, ref ? ref->Options : all, nullptr, bbStored);
  }
  rights->Post();
}

void TvqInspectorSettingsController::Clear() {
  if (!AskYesNo(Translate("Are you sure you want to restore text of current level to the text of previous?"))) return;
  model_.ClearLevel();
}

std::vector<std::string> TvqInspectorSettingsController::RightsGroups() const {
  std::vector<std::string> groups;
  const TvqAliases& edited = model_.Edited();
  for (int p = 0; p < edited.PropertyCount(); ++p) {
    const std::string& band = edited.Property(p).Band;
    if (!edited.FindBand(band)) continue;
    if (std::none_of(groups.begin(), groups.end(), [&](const std::string& g) { return SameText(g, band); }))
      groups.push_back(band);
  }
  return groups;
}

bool TvqInspectorSettingsController::RightsEditable(const std::string& group) const {
  return model_.Edited().FindBand(group) && UserHasPrivilege(role_ != 0 ? 7 : 1);
}

void TvqInspectorSettingsController::SetRightsOption(bool group, const std::string& name, TvqAliasOption option,
                                                     bool on) {
  const std::string notice = OverrideNotice(group, name, option);
  if (!notice.empty()) ShowInformation(notice);
  model_.SetOption(group, name, option, on);
}

// The icon of an object type is named after the item class of the collection
// its class info describes (or the caption that class shares with others),
// else after the info's translated class name.
std::string TvqInspectorSettingsController::TypeImageName(const TClassInfoItem& info) {
  TReferentCollection* described = nullptr;
  if (info.GetIdent() >= 0 && info.GetIdent() < 65536) described = CollectionByRefNo(info.GetRefNo());
  if (TClass itemClass = described ? described->GetItemClass() : nullptr) {
    const std::string shared = TypeCaptionHook(itemClass);
    return shared.empty() ? itemClass->ClassName() : shared;
  }
  return Translate(info.FNameOfClass.Value());
}

std::string TvqInspectorSettingsController::TypeCaption(std::int32_t ident) const {
  TClassInfoItem* info = ClassInfoItem(ident);
  return info ? info->GetCaption(false) : Translate("<Unknown>");
}

std::string TvqInspectorSettingsController::RoleCaption(std::int32_t ident) const {
  if (ident == 0) return Translate("<Any Role>");
  TReferentCollection* roles = CollectionByRefNo(kRolesRefNo);
  auto* role = roles ? roles->Find(ident) : nullptr;
  return role ? role->GetCaption(false) : Translate("<Unknown>");
}

std::string TvqInspectorSettingsController::OverrideNotice(bool group, const std::string& name,
                                                           TvqAliasOption option) const {
  auto* collection = ObjectAs<TBandedPropsRightsCollection>(CollectionByRefNo(kBandedPropsRightsRefNo));
  if (!collection) return "";
  std::vector<std::string> excluded, included;
  for (std::int32_t i = 0; i < collection->GetCount(); ++i) {
    TBandedPropsRights* rights = collection->GetRights(i);
    if (rights->FUserClass == type_ || rights->FUserRole == role_) continue;
    TPropRights* list = group ? static_cast<TPropRights*>(rights->GetBands()) : rights->GetProps();
    const TPropRight* right = list->FindByName(name);
    if (!right || rights->FUserClass == 0) continue;
    const std::string entry = TypeCaption(rights->FUserClass) + "," + RoleCaption(rights->FUserRole);
    if (right->FExcluded.Contains(option)) excluded.push_back(entry);
    if (right->FIncluded.Contains(option)) included.push_back(entry);
  }
  if (excluded.empty() && included.empty()) return "";
  const TvqAliasItem* item =
      group ? static_cast<const TvqAliasItem*>(model_.Edited().FindBand(name)) : model_.Edited().FindProp(name);
  const std::string caption = item && !item->Caption.empty() ? item->Caption : name;
  std::string text = Format(Translate(group ? "There are settings, than can override option '%s' value for band '%s': "
                                            : "There are settings, than can override option '%s' value for property "
                                              "'%s': "),
                            {OptionName(option), caption});
  auto section = [&](const char* title, const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    text += "\n" + Translate(title);
    for (size_t i = 0; i < entries.size(); ++i) text += (i ? ";" : "") + entries[i];
  };
  section("Excluded in: ", excluded);
  section("Included in: ", included);
  return text;
}

std::string TvqInspectorSettingsController::Cell(const TvqInspectorSettingsModel::TTextRow& row, int column) const {
  return column == 0 ? row.Name : column == 1 ? row.Caption : row.Description;
}

TvqInspectorSettingsController::TCell TvqInspectorSettingsController::FindNext(const std::string& text,
                                                                               bool caseSensitive, TCell focused) {
  if (text != lastText_ || !(focused == lastHit_)) lastHit_ = {};
  lastText_ = text;
  const auto rows = model_.TextRows();
  // Per column the first row at or after from holding the text; the nearest
  // to the top wins, the leftmost on a tie.
  auto search = [&](int from) {
    TCell best;
    for (int column = 2; column >= 0; --column)
      for (int r = std::max(from, 0); r < int(rows.size()); ++r) {
        if (r == lastHit_.Row && lastHit_.Column >= column) continue;
        if (!Contains(Cell(rows[size_t(r)], column), text, caseSensitive)) continue;
        if (best.Row < 0 || r < best.Row || (r == best.Row && column < best.Column)) best = {r, column};
        break;
      }
    return best;
  };
  TCell hit = search(focused.Row);
  if (hit.Row < 0 && focused.Row >= 0 && (focused.Row > 0 || lastHit_.Row >= 0)) {
    if (!AskYesNo(
            Translate("The end of the text has been reached. Do you want to continue searching at the begining?")))
      return {};
    lastHit_ = {};
    hit = search(0);
  }
  if (hit.Row < 0) ProcessErrorDescr(eFragmentNotFound, {text});
  lastHit_ = hit;
  return hit;
}

std::string TvqInspectorSettingsController::StatusText(const std::string& propName) const {
  const size_t caret = propName.find('^');
  std::int32_t boundRefNo = -1;
  if (caret != std::string::npos)
    if (TReferentCollection* target = FindCollectionByName(propName.substr(0, caret), false, false))
      boundRefNo = target->GetRefNo();
  std::vector<std::string> declared;
  for (const TChoice& type : types_) {
    const TClass cls = type.Ident ? DescribedClass(type.Ident) : nullptr;
    if (!cls) continue;
    bool found = false;
    if (caret == std::string::npos) {
      found = cls->FindProperty(propName) != nullptr;
    } else if (boundRefNo >= 0) {
      TRefPropTypes links;
      TReferentItem::RefPropTypesOfClass(cls, links);
      found = std::any_of(links.begin(), links.end(), [&](const TRefPropType& t) { return t.RefNo == boundRefNo; });
    }
    if (found) declared.push_back(Translate(type.Caption));
  }
  if (declared.empty()) return Translate("Property is not declared in any object type.");
  std::string list;
  for (size_t i = 0; i < declared.size(); ++i) list += (i ? ", " : "") + declared[i];
  return Format(Translate("Declared in: %s"), {list});
}

}  // namespace vq
