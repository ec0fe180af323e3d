#include "inspector/base/propaliases.h"

#include <algorithm>
#include <optional>

#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "inspector/base/inspectordata.h"
#include "refs/items/classprops.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class T>
T* FindByName(const std::vector<std::unique_ptr<T>>& items, const std::string& name) {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (SameText((*it)->Name, name)) return it->get();
  return nullptr;
}

void ReadOptions(const std::string& text, TvqAliasOptions& options) {
  const std::string upper = UpperCase(text);
  options = TvqAliasOptions{aoEnabled, aoVisible};
  if (upper.find("READONLY") != std::string::npos) options.Exclude(aoEnabled);
  if (upper.find("HIDDEN") != std::string::npos) options.Exclude(aoVisible);
}

std::string OptionsText(const TvqAliasOptions& options) {
  std::string parts;
  if (!options.Contains(aoEnabled)) parts = "READONLY";
  if (!options.Contains(aoVisible)) parts += parts.empty() ? "HIDDEN" : ",HIDDEN";
  return parts.empty() ? parts : " " + parts;
}

// Splits "before // after" at the first "//"; false without one.
bool SplitHelp(const std::string& text, std::string& before, std::string& help) {
  const size_t p = text.find("//");
  if (p == std::string::npos) return false;
  before = Trim(text.substr(0, p));
  help = Trim(text.substr(p + 2));
  return true;
}

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '^'; }

}  // namespace

void TvqAliases::Changed() {
  modified_ = true;
  DoChange();
}

void TvqAliases::DoChange() {
  if (modified_ && updateCount_ == 0) {
    modified_ = false;
    if (OnChange) OnChange();
  }
}

void TvqAliases::EndUpdate() {
  --updateCount_;
  DoChange();
}

void TvqAliases::Clear() {
  if (!bands_.empty() || !props_.empty()) modified_ = true;
  bands_.clear();
  props_.clear();
  DoChange();
}

void TvqAliases::Assign(const TvqAliases& source) {
  bands_.clear();
  props_.clear();
  for (const auto& b : source.bands_) bands_.push_back(std::make_unique<TvqBandItem>(*b));
  for (const auto& p : source.props_) props_.push_back(std::make_unique<TvqPropItem>(*p));
  modified_ = true;
  DoChange();
}

TvqBandItem* TvqAliases::FindBand(const std::string& name) const { return FindByName(bands_, name); }
TvqPropItem* TvqAliases::FindProp(const std::string& name) const { return FindByName(props_, name); }

TvqPropItem* TvqAliases::FindProperty(const std::string& name, TvqBandItem** band) const {
  TvqPropItem* item = FindProp(name);
  if (band) *band = item ? FindBand(item->Band) : nullptr;
  return item;
}

void TvqAliases::RenameBand(TvqBandItem& band, const std::string& name) {
  if (band.Name == name) return;
  for (auto& p : props_)
    if (p->Band == band.Name) p->Band = name;
  band.Name = name;
}

void TvqAliases::DeleteProperty(int index) {
  props_.erase(props_.begin() + index);
  Changed();
}

TvqBandItem* TvqAliases::AddBand(const std::string& name, const std::string& caption, bool translate, bool overwrite,
                                 TvqAliasOptions options, const std::string& help) {
  TvqBandItem* band = FindBand(name);
  if (!band) {
    bands_.push_back(std::make_unique<TvqBandItem>());
    band = bands_.back().get();
    band->Name = name;
    modified_ = true;
  }
  std::string c = caption, h = help;
  if (translate) TranslateCaptionHelp(c, h);
  band->Options = options;
  if (!c.empty() && (overwrite || band->Caption.empty())) band->Caption = c;
  if (!h.empty() && (overwrite || band->AuxHelp.empty())) band->AuxHelp = h;
  Changed();
  return band;
}

TvqPropItem* TvqAliases::AddProperty(TvqBandItem* band, const std::string& name, bool translate, bool overwrite,
                                     TvqAliasOptions options, const std::string& help, const std::string& caption) {
  TvqPropItem* item = FindProp(name);
  if (!item) {
    props_.push_back(std::make_unique<TvqPropItem>());
    item = props_.back().get();
    item->Name = name;
  }
  std::string c = caption, h = help;
  if (translate) TranslateCaptionHelp(c, h);
  item->Options = options;
  if (band) item->Band = band->Name;
  if (!c.empty() && (overwrite || item->Caption.empty())) item->Caption = c;
  if (!h.empty() && (overwrite || item->AuxHelp.empty())) item->AuxHelp = h;
  Changed();
  return item;
}

void TvqAliases::ReadText(const std::string& text) {
  TvqBandItem* current = nullptr;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      const std::string rest = Trim(line.substr(1));
      const size_t close = rest.find(']');
      if (close == std::string::npos || close < 1) {
        current = nullptr;
        continue;
      }
      const std::string inside = rest.substr(0, close);
      std::string name, caption;
      if (const size_t eq = inside.find('='); eq != std::string::npos) {
        name = Trim(inside.substr(0, eq));
        caption = Trim(inside.substr(eq + 1));
      } else {
        name = Trim(inside);
      }
      if (name.empty()) {
        current = nullptr;
        continue;
      }
      std::string after = rest.substr(close + 1), options, help;
      if (!SplitHelp(after, options, help)) options = Trim(after);
      TvqAliasOptions opts;
      ReadOptions(options, opts);
      const std::string upper = UpperCase(options);
      TvqBandBehavior behavior = bbStored;
      if (upper.find("AUTOEXPAND") != std::string::npos)
        behavior = bbAutoExpand;
      else if (upper.find("AUTOCOLLAPSE") != std::string::npos)
        behavior = bbAutoCollapse;
      TvqBandItem* band = FindBand(name);
      if (!band) {
        bands_.push_back(std::make_unique<TvqBandItem>());
        band = bands_.back().get();
      }
      band->Name = name;
      band->Options = opts;
      band->Behavior = behavior;
      if (!caption.empty() && (overwrite_ || band->Caption.empty())) band->Caption = caption;
      if (!help.empty() && (overwrite_ || band->AuxHelp.empty())) band->AuxHelp = help;
      modified_ = true;
      current = band;
      continue;
    }
    size_t n = 0;
    if (!IsNameStart(line[0])) continue;
    while (n < line.size() && IsNameChar(line[n])) ++n;
    const std::string name = line.substr(0, n);
    std::string rest = Trim(line.substr(n)), help, caption;
    if (std::string before; SplitHelp(rest, before, help)) rest = before;
    if (const size_t eq = rest.find('='); eq != std::string::npos) {
      caption = Trim(rest.substr(eq + 1));
      rest = Trim(rest.substr(0, eq));
      if (const size_t comma = caption.find(','); comma != std::string::npos) {
        rest += " " + Trim(caption.substr(comma));
        caption = Trim(caption.substr(0, comma));
      }
    }
    TvqAliasOptions opts;
    ReadOptions(rest, opts);
    TvqPropItem* item = FindProp(name);
    if (!item) {
      props_.push_back(std::make_unique<TvqPropItem>());
      item = props_.back().get();
    }
    item->Name = name;
    item->Options = opts;
    if (!caption.empty() && (overwrite_ || item->Caption.empty())) item->Caption = caption;
    if (!help.empty() && (overwrite_ || item->AuxHelp.empty())) item->AuxHelp = help;
    if (current) item->Band = current->Name;
    modified_ = true;
  }
}

void TvqAliases::SetAsText(const std::string& text) {
  BeginUpdate();
  Clear();
  const bool saved = std::exchange(overwrite_, true);
  ReadText(text);
  overwrite_ = saved;
  EndUpdate();
}

std::string TvqAliases::GetAsText() const {
  auto bandLine = [](const TvqBandItem& b) {
    std::string line = "[" + b.Name + "=" + b.Caption + "]" + OptionsText(b.Options);
    if (!b.AuxHelp.empty()) line += "//" + b.AuxHelp;
    return line + "\n";
  };
  auto propLine = [](const TvqPropItem& p) {
    std::string line = p.Name + OptionsText(p.Options);
    if (!p.Caption.empty()) line += "=" + p.Caption;
    if (!p.AuxHelp.empty()) line += "//" + p.AuxHelp;
    return line + "\n";
  };
  std::string text;
  for (const auto& p : props_)
    if (p->Band.empty()) text += propLine(*p);
  std::string empty;
  for (const auto& b : bands_) {
    std::string lines;
    for (const auto& p : props_)
      if (p->Band == b->Name) lines += propLine(*p);
    if (lines.empty())
      empty += "\n" + bandLine(*b);
    else
      text += bandLine(*b) + lines;
  }
  return text + empty;
}

TvqBandItem* TvqAliases::MergeBand(const TvqBandItem& source, bool translate) {
  TvqBandItem* band = FindBand(source.Name);
  if (!band) {
    bands_.push_back(std::make_unique<TvqBandItem>());
    band = bands_.back().get();
  }
  band->Name = source.Name;
  band->Options = source.Options;
  std::string c = source.Caption, h = source.AuxHelp;
  if (translate) TranslateCaptionHelp(c, h);
  if (!c.empty() && (overwrite_ || band->Caption.empty())) band->Caption = c;
  if (!h.empty() && (overwrite_ || band->AuxHelp.empty())) band->AuxHelp = h;
  modified_ = true;
  return band;
}

void TvqAliases::MergeProp(const TvqPropItem& source, bool translate) {
  TvqPropItem* item = FindProp(source.Name);
  if (!item) {
    props_.push_back(std::make_unique<TvqPropItem>());
    item = props_.back().get();
  }
  item->Name = source.Name;
  item->Options = source.Options;
  if (!source.Band.empty()) item->Band = source.Band;
  std::string c = source.Caption, h = source.AuxHelp;
  if (translate) TranslateCaptionHelp(c, h);
  if (!c.empty() && (overwrite_ || item->Caption.empty())) item->Caption = c;
  if (!h.empty() && (overwrite_ || item->AuxHelp.empty())) item->AuxHelp = h;
  modified_ = true;
}

void TvqAliases::Merge(const TvqAliases& source, const std::vector<const TPropInfo*>* props, bool translate,
                       bool overwrite) {
  BeginUpdate();
  const bool saved = std::exchange(overwrite_, overwrite);
  for (const auto& b : source.bands_) MergeBand(*b, translate);
  if (props) {
    for (const TPropInfo* p : *props) {
      std::string name = p->Name;
      if (const size_t caret = name.find('^'); caret != std::string::npos) name.resize(caret + 1);
      const TvqPropItem* item = source.FindProp(name);
      if (!item) continue;
      if (const TvqBandItem* band = source.FindBand(item->Band)) MergeBand(*band, translate);
      MergeProp(*item, translate);
    }
  } else {
    for (const auto& p : source.props_) MergeProp(*p, translate);
  }
  overwrite_ = saved;
  EndUpdate();
}

std::string TvqAliases::OtherCategoryName() const {
  std::string caption = otherCategoryName_, help;
  TranslateCaptionHelp(caption, help);
  return caption;
}

void TvqAliases::SetOtherCategoryName(const std::string& name) {
  if (name == otherCategoryName_) return;
  otherCategoryName_ = name;
  Changed();
}

void TranslateCaptionHelp(std::string& caption, std::string& help) {
  const std::string result = Translate(caption + " //" + help);
  std::string c, h;
  if (!SplitHelp(result, c, h)) {
    c = Trim(result);
    h.clear();
  }
  if (!c.empty()) caption = c;
  if (!h.empty()) help = h;
}

// --- the program-wide dictionary ---------------------------------------------

namespace {

void AddAliasTo(TvqAliases& set, const std::string& propName, const char* caption, TvqComponentAliasGroup group) {
  TvqBandItem* band = set.FindBand(GetEnumName(TypeInfo_TvqComponentAliasGroup(), group));
  set.AddProperty(band, propName, false, true, TvqAliasOptions{aoEnabled, aoVisible}, "", caption ? caption : propName);
}

// The seven bands and the start entries come first, whoever registers first.
TvqAliases& GlobalSet() {
  static TvqAliases* set = [] {
    auto* aliases = new TvqAliases;
    static const char* captions[] = {"Accessibility", "Appearance", "Behavior", "Configurations",
                                     "Data",          "Layout",     "Misc"};
    for (int g = cgAccessibility; g <= cgMisc; ++g)
      aliases->AddBand(GetEnumName(TypeInfo_TvqComponentAliasGroup(), g), captions[g], false, true,
                       TvqAliasOptions{aoEnabled, aoVisible}, "");
    struct TEntry {
      TvqComponentAliasGroup Group;
      const char* Name;
      const char* Caption;
    };
    static const TEntry entries[] = {
        {cgAppearance, "Bold", nullptr},
        {cgAppearance, "BorderColor", "Border Color"},
        {cgAppearance, "BorderStyle", "Border Style"},
        {cgAppearance, "BorderWidth", "Border Width"},
        {cgAppearance, "Caption", nullptr},
        {cgAppearance, "CharSet", "Charset"},
        {cgAppearance, "Color", nullptr},
        {cgAppearance, "Ctl3D", "3D Style"},
        {cgAppearance, "Cursor", nullptr},
        {cgAppearance, "Enabled", nullptr},
        {cgAppearance, "Format", nullptr},
        {cgAppearance, "Font", nullptr},
        {cgAppearance, "Image", nullptr},
        {cgAppearance, "ImageIndex", "DB Image"},
        {cgAppearance, "Text", nullptr},
        {cgAppearance, "Transparent", nullptr},
        {cgAppearance, "Visible", nullptr},
        {cgBehavior, "AutoScroll", "Auto Scroll"},
        {cgBehavior, "TabOrder", "Tab Order"},
        {cgBehavior, "TabStop", "Tab Stop"},
        {cgBehavior, "ObjectParam", "Parameter"},
        {cgLayout, "Align", nullptr},
        {cgLayout, "Alignment", nullptr},
        {cgLayout, "ClientWidth", "Client Width"},
        {cgLayout, "ClientHeight", "Client Height"},
        {cgLayout, "Constraints", nullptr},
        {cgLayout, "Height", nullptr},
        {cgLayout, "Left", nullptr},
        {cgLayout, "LeftMargin", "Left Margin"},
        {cgLayout, "Top", nullptr},
        {cgLayout, "TopMargin", "Top Margin"},
        {cgLayout, "Size", nullptr},
        {cgLayout, "Width", nullptr},
        {cgMisc, "Name", nullptr},
        {cgMisc, "Tag", nullptr},
    };
    for (const TEntry& e : entries) AddAliasTo(*aliases, e.Name, e.Caption, e.Group);
    return aliases;
  }();
  return *set;
}

}  // namespace

void AddGlobalAlias(const std::string& propName, const char* caption, TvqComponentAliasGroup group) {
  if (propName.empty()) return;
  AddAliasTo(GlobalSet(), propName, caption, group);
}

const TvqAliases& GlobalAliases() { return GlobalSet(); }

void LoadGlobalAliases(TvqAliases& aliases) {
  aliases.BeginUpdate();
  aliases.Clear();
  aliases.Assign(GlobalAliases());
  for (int i = 0; i < aliases.BandCount(); ++i) TranslateCaptionHelp(aliases.Band(i).Caption, aliases.Band(i).AuxHelp);
  for (int i = 0; i < aliases.PropertyCount(); ++i)
    TranslateCaptionHelp(aliases.Property(i).Caption, aliases.Property(i).AuxHelp);
  aliases.SetOtherCategoryName(aliases.OtherCategoryName());
  aliases.EndUpdate();
}

bool QueryAliasGroup(TvqAliasGroupRec& rec) {
  for (auto& e : rec.Entries) e = nullptr;
  return InspectorData().AliasGroup(rec);
}

void ApplyAliasGroup(TvqAliases& aliases, TClass cls, const TvqAliasGroupRec& rec,
                     const std::function<void(TClass, TvqAliases&)>& completion) {
  aliases.Clear();
  TPropInfoList list;
  if (cls) GetClassPropList(cls, list, false);
  std::vector<const TPropInfo*> props(list.begin(), list.end());
  int last = -1;
  for (int i = 0; i < 4; ++i)
    if (rec.Entries[i]) last = i;
  for (int i = 0; i <= last; ++i)
    if (rec.Entries[i]) aliases.Merge(*rec.Entries[i], cls ? &props : nullptr, rec.Entries[i]->Translate, true);
  if (completion) completion(cls, aliases);
}

namespace {
// The caption an alias gives propName of cls in the current language; none without an alias.
std::optional<std::string> AliasCaption(TClass cls, const std::string& propName) {
  TvqAliasGroupRec rec;
  rec.Language = InspectorData().AliasLanguage();
  rec.ClassType = cls;
  if (!QueryAliasGroup(rec)) return std::nullopt;
  TvqAliases aliases;
  ApplyAliasGroup(aliases, rec.ClassType, rec, nullptr);
  const TvqPropItem* item = aliases.FindProp(propName);
  return item && !item->Caption.empty() ? std::optional<std::string>(item->Caption) : std::nullopt;
}
}  // namespace

std::string PropertyAliasCaptionOf(TClass cls, const std::string& propName) {
  return AliasCaption(cls, propName).value_or(std::string());
}

void GetPropertyAliasCaption(TObject* object, const std::string& propName, std::string& caption) {
  caption = AliasCaption(object ? object->ClassType() : nullptr, propName).value_or(ReadableName(propName));
}

// --- check-box properties ----------------------------------------------------

namespace {
std::vector<TCheckedPropertyInfo>& Checked() {
  static std::vector<TCheckedPropertyInfo> list;
  return list;
}
}  // namespace

void registerCheckedProperty(TClass cls, const std::string& propName, const std::string& checkPropName) {
  for (const std::string& name : {propName, checkPropName})
    if (!cls || !cls->FindProperty(name))
      AssertFailed("registerCheckedProperty: unable to find prop with name '" + name + "' (" +
                       (cls ? cls->ClassName() : std::string("nil")) + ")",
                   __FILE__, __LINE__);
  Checked().push_back({cls, propName, checkPropName});
}

bool FindCheckedProperty(TClass cls, const std::string& propName, const TPropInfo*& checkProp) {
  checkProp = nullptr;
  if (!cls || Checked().empty()) return false;
  for (const TCheckedPropertyInfo& r : Checked()) {
    if ((r.Class && !cls->InheritsFrom(r.Class)) || !SameText(r.PropName, propName)) continue;
    const TPropInfo* p = cls->FindProperty(r.CheckPropName);
    if (p && p->Kind == tkEnumeration) {
      checkProp = p;
      return true;
    }
  }
  return false;
}

bool FindCheckedPropertyForObjects(const std::vector<TObject*>& objects, const std::string& propName,
                                   const TPropInfo*& checkProp) {
  checkProp = nullptr;
  if (objects.empty() || propName.empty() || Checked().empty() || !objects[0]) return false;
  const TClass cls = objects[0]->ClassType();
  for (TObject* o : objects)
    if (!o || !o->ClassType()->InheritsFrom(cls)) return false;
  return FindCheckedProperty(cls, propName, checkProp);
}

void ClearCheckedPropertyRegistry() { Checked().clear(); }

bool CheckedByValueText(const std::string& text) {
  const std::string trimmed = Trim(text);
  double number = 0;
  if (TryStrToFloat(trimmed, number)) return number != 0;
  return !trimmed.empty();
}

}  // namespace vq
