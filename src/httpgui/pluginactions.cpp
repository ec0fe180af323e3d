#include "httpgui/pluginactions.h"

#include "domain/meta/classinfos.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

TClassInfoItem* ClassInfoByGUID(const std::string& guid) {
  TReferentCollection* infos = CollectionByRefNo(kClassInfosRefNo);
  if (infos == nullptr) return nullptr;
  for (int32_t i = 0; i < infos->GetCount(); ++i)
    if (auto* info = ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->Item(i)));
        info && SameText(info->GetGUIDString(), guid))
      return info;
  return nullptr;
}

}  // namespace

TVariousItemsPluginsActions::TVariousItemsPluginsActions(std::string formGUID,
                                                         const std::vector<std::string>& itemTypeGUIDs,
                                                         std::string caption, TOpenPluginForm open)
    : formGUID_(std::move(formGUID)), caption_(std::move(caption)), open_(std::move(open)) {
  for (const std::string& guid : itemTypeGUIDs)
    if (TClassInfoItem* info = ClassInfoByGUID(guid))
      if (TClass cls = GetClass(info->FNameOfClass.Value())) classes_.push_back(cls);
}

void TVariousItemsPluginsActions::UpdateInfo(TRefEditActionInfo& info) {
  info.Caption = info.Hint = caption_;
  info.Enabled = info.Visible = true;
}

void TVariousItemsPluginsActions::Execute(TRefEditActionInfo& info) {
  open_(formGUID_, caption_, ItemLines(info.Items));
}

std::vector<std::pair<std::string, std::string>> TVariousItemsPluginsActions::ItemLines(
    const std::vector<TReferentItem*>& items) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (TReferentItem* item : items)
    if (TClassInfoItem* info = FindClassInfo(static_cast<const TObject*>(item)))
      lines.emplace_back(info->GetGUIDString(), item->GetGUIDString());
  return lines;
}

}  // namespace vq
