#include "refedit/views/findpanel.h"

#include "core/text/localize.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

bool MatchesSearchFields(TObject* object, const std::string& upperText) {
  return MatchesSearchFields(object, upperText, {std::begin(kSearchableFields), std::end(kSearchableFields)});
}

bool MatchesSearchFields(TObject* object, const std::string& upperText, const std::vector<std::string>& fields) {
  if (object == nullptr) return false;
  TClass cls = object->ClassType();
  for (const std::string& field : fields) {
    const TPropInfo* prop = cls->FindProperty(field);
    if (prop == nullptr || prop->PropType == nullptr || prop->GetAccess == TAccessKind::None) continue;
    std::string value;
    const TTypeKind kind = prop->PropType->Kind;
    if (kind == tkInteger)
      value = std::to_string(GetOrdProp(object, prop));
    else if (kind == tkInt64)
      value = std::to_string(GetInt64Prop(object, prop));
    else if (tkStrings.Contains(kind))
      value = GetStrProp(object, prop);
    else
      continue;
    if (UpperCase(value).find(upperText) != std::string::npos) return true;
  }
  return false;
}

void TFindPanel::SetText(const std::string& text) {
  text_ = text;
  upper_ = UpperCase(text);
}

bool TFindPanel::Matches(const std::string& caption, TObject* item) const {
  if (!active_ || upper_.empty()) return true;
  if (UpperCase(caption).find(upper_) != std::string::npos) return true;
  return fields_.empty() ? MatchesSearchFields(item, upper_) : MatchesSearchFields(item, upper_, fields_);
}

TModeCommand UsualModeCommand(TBrowseMode mode) { return {true, true, mode == bmUsual}; }

TModeCommand GroupModeCommand(TBrowseMode mode, bool noTree) { return {!noTree, !noTree, mode == bmSubtrees}; }

TModeCommand ScanModeCommand(TBrowseMode mode, bool noTree, bool overviewAllowed) {
  const bool visible = !noTree && overviewAllowed;
  return {visible, visible, mode == bmOverview};
}

TBrowseMode GroupModeTarget(TBrowseMode mode) { return mode == bmSubtrees ? bmUsual : bmSubtrees; }
TBrowseMode ScanModeTarget(TBrowseMode mode) { return mode == bmOverview ? bmUsual : bmOverview; }
TBrowseMode ModeAfterFindClosed(TBrowseMode mode) { return mode == bmOverview ? bmOverview : bmUsual; }

bool ConfirmSearchReset(TFindPanel& find, const std::function<bool(const std::string& question)>& ask) {
  if (!find.Active()) return true;
  if (!ask(Translate(kSearchResetQuestion))) return false;
  find.SetText("");
  find.SetActive(false);
  return true;
}

}  // namespace vq
