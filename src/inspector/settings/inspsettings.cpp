#include "inspector/settings/inspsettings.h"

#include <algorithm>

#include "core/text/localize.h"
#include "domain/staff/access.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

void TvqInspectorSettingsModel::Load(const TvqAliases& reference, const TvqAliases& edited, bool anyObjectType,
                                     std::vector<std::string> hidden) {
  reference_.Assign(reference);
  edited_.Assign(edited);
  loaded_.Assign(edited);
  anyObjectType_ = anyObjectType;
  hidden_ = std::move(hidden);
  modified_ = false;
}

bool TvqInspectorSettingsModel::Hidden(const std::string& name) const {
  return std::any_of(hidden_.begin(), hidden_.end(), [&](const std::string& h) { return SameText(h, name); });
}

TvqAliasItem* TvqInspectorSettingsModel::Item(bool group, const std::string& name) const {
  return group ? static_cast<TvqAliasItem*>(edited_.FindBand(name)) : edited_.FindProp(name);
}

const TvqAliasItem* TvqInspectorSettingsModel::RefItem(bool group, const std::string& name) const {
  return group ? static_cast<TvqAliasItem*>(reference_.FindBand(name)) : reference_.FindProp(name);
}

std::vector<TvqInspectorSettingsModel::TTextRow> TvqInspectorSettingsModel::TextRows() const {
  std::vector<TTextRow> rows;
  for (int b = 0; b < edited_.BandCount(); ++b) {
    const TvqBandItem& band = edited_.Band(b);
    rows.push_back({true, band.Name, band.Caption, band.AuxHelp, ""});
    for (int p = 0; p < edited_.PropertyCount(); ++p) {
      const TvqPropItem& prop = edited_.Property(p);
      if (prop.Band == band.Name && !Hidden(prop.Name))
        rows.push_back({false, prop.Name, prop.Caption, prop.AuxHelp, prop.Band});
    }
  }
  return rows;
}

bool TvqInspectorSettingsModel::CanEdit(const std::string& name, TColumn column) const {
  if (!UserHasPrivilege(5)) return false;
  if (name.find('^') != std::string::npos) return column == colDescription;
  return column == colDescription || UserHasPrivilege(1);
}

void TvqInspectorSettingsModel::SetText(bool group, const std::string& name, TColumn column, const std::string& text) {
  TvqAliasItem* item = Item(group, name);
  if (!item) return;
  std::string value = text;
  if (value.empty())
    if (const TvqAliasItem* ref = RefItem(group, name)) value = column == colCaption ? ref->Caption : ref->AuxHelp;
  (column == colCaption ? item->Caption : item->AuxHelp) = value;
  modified_ = true;
}

bool TvqInspectorSettingsModel::Differs(bool group, const std::string& name, TColumn column) const {
  const TvqAliasItem* item = Item(group, name);
  const TvqAliasItem* ref = RefItem(group, name);
  if (!item) return false;
  const std::string& mine = column == colCaption ? item->Caption : item->AuxHelp;
  const std::string theirs = ref ? (column == colCaption ? ref->Caption : ref->AuxHelp) : std::string();
  return mine != theirs;
}

bool TvqInspectorSettingsModel::MoveProperty(const std::string& prop, const std::string& group) {
  TvqPropItem* item = edited_.FindProp(prop);
  TvqBandItem* band = edited_.FindBand(group);
  if (!item || !band || item->Band == band->Name) return false;
  item->Band = band->Name;
  modified_ = true;
  return true;
}

std::string TvqInspectorSettingsModel::NewGroup() {
  const std::string prefix = std::string("UserDefined.") + (anyObjectType_ ? "2" : "3") + ".";
  int n = 1;
  while (edited_.FindBand(prefix + std::to_string(n))) ++n;
  const std::string name = prefix + std::to_string(n);
  edited_.AddBand(name, "", false, true, TvqAliasOptions{}, "");
  modified_ = true;
  return name;
}

bool TvqInspectorSettingsModel::DeleteGroup(const std::string& name) {
  TvqBandItem* band = edited_.FindBand(name);
  if (!band || reference_.FindBand(name)) return false;
  for (int p = 0; p < edited_.PropertyCount(); ++p)
    if (edited_.Property(p).Band == band->Name) return false;
  // Rebuild without the band: the alias set keeps its items in order.
  TvqAliases rest;
  for (int b = 0; b < edited_.BandCount(); ++b) {
    const TvqBandItem& other = edited_.Band(b);
    if (&other == band) continue;
    TvqBandItem* copy = rest.AddBand(other.Name, other.Caption, false, true, other.Options, other.AuxHelp);
    copy->Behavior = other.Behavior;
  }
  for (int p = 0; p < edited_.PropertyCount(); ++p) {
    const TvqPropItem& prop = edited_.Property(p);
    TvqPropItem* copy = rest.AddProperty(nullptr, prop.Name, false, true, prop.Options, prop.AuxHelp, prop.Caption);
    copy->Band = prop.Band;
  }
  edited_.Assign(rest);
  modified_ = true;
  return true;
}

void TvqInspectorSettingsModel::ClearLevel() {
  edited_.Assign(reference_);
  modified_ = true;
}

void TvqInspectorSettingsModel::SetOption(bool group, const std::string& name, TvqAliasOption option, bool on) {
  TvqAliasItem* item = Item(group, name);
  if (!item) return;
  if (on) {
    item->Options.Include(option);
    item->Options.Include(aoVisible);
  } else {
    item->Options.Exclude(option);
    item->Options.Exclude(aoEnabled);
  }
  modified_ = true;
}

void TvqInspectorSettingsModel::SetBehavior(const std::string& group, TvqBandBehavior behavior) {
  TvqBandItem* band = edited_.FindBand(group);
  if (!band || band->Behavior == behavior) return;
  band->Behavior = behavior;
  modified_ = true;
}

std::string TvqInspectorSettingsModel::LevelAliasText() const {
  std::vector<std::string> lines;
  auto parts = [&](bool group, const std::string& name, const TvqAliasItem& item) {
    std::string text;
    if (Differs(group, name, colCaption)) text += "=" + item.Caption;
    return text;
  };
  auto help = [&](bool group, const std::string& name, const TvqAliasItem& item) {
    return Differs(group, name, colDescription) ? "//" + item.AuxHelp : std::string();
  };
  for (int b = 0; b < edited_.BandCount(); ++b) {
    const TvqBandItem& band = edited_.Band(b);
    const std::string header = "[" + band.Name + parts(true, band.Name, band) + "]" + help(true, band.Name, band);
    const bool headerWritten = Differs(true, band.Name, colCaption) || Differs(true, band.Name, colDescription);
    if (headerWritten) lines.push_back(header);
    for (int p = 0; p < edited_.PropertyCount(); ++p) {
      const TvqPropItem& prop = edited_.Property(p);
      if (prop.Band != band.Name || Hidden(prop.Name)) continue;
      // A property only this level names is written whole: leaving it out
      // would drop it from the level at every save.
      const TvqPropItem* ref = reference_.FindProp(prop.Name);
      const bool differs = !ref || Differs(false, prop.Name, colCaption) || Differs(false, prop.Name, colDescription) ||
                           ref->Band != prop.Band;
      if (!differs) continue;
      if (!headerWritten) lines.push_back(header);
      lines.push_back(prop.Name + parts(false, prop.Name, prop) + help(false, prop.Name, prop));
    }
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

bool TvqInspectorSettingsModel::Save(const std::function<void(const std::string&)>& store,
                                     const std::function<bool(const std::string&)>& askYesNo) {
  try {
    store(LevelAliasText());
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    const std::string question = Format(Translate("Following errors occured while %s:"), {Translate("sending")}) +
                                 "\n\n" + e.Message() + "\n\n" + Translate("Undo changes and continue?");
    if (!askYesNo(question)) return false;
    edited_.Assign(loaded_);
    modified_ = false;
    return true;
  }
  loaded_.Assign(edited_);
  modified_ = false;
  return true;
}

}  // namespace vq
