// Item actions made from plug-in menu entries that name item types: shown
// in the reference editor's item menu for items of those classes, they open
// the entry's plug-in form with the selected items. Made and registered on
// the GUI thread after the plug-ins load; they live until the program ends.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refedit/window/refeditreg.h"

namespace vq {

// Opens a plug-in form (form GUID, caption, item lines: class-info GUID and item GUID).
using TOpenPluginForm = std::function<void(const std::string& formGUID, const std::string& caption,
                                           const std::vector<std::pair<std::string, std::string>>& items)>;

class TVariousItemsPluginsActions : public TRefEditActionCommon {
 public:
  // The item classes are those the class infos (collection 96) with the
  // given GUIDs describe; a GUID without a class info adds none.
  TVariousItemsPluginsActions(std::string formGUID, const std::vector<std::string>& itemTypeGUIDs, std::string caption,
                              TOpenPluginForm open);

  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return classes_; }
  std::string_view ActionClassName() const override { return "TVariousItemsPluginsActions"; }
  void UpdateInfo(TRefEditActionInfo& info) override;
  void Execute(TRefEditActionInfo& info) override;

  // The item lines of a selection: for each item whose class has a class
  // info, that info's GUID and the item's GUID.
  static std::vector<std::pair<std::string, std::string>> ItemLines(const std::vector<TReferentItem*>& items);

 private:
  std::string formGUID_;
  std::string caption_;
  std::vector<TClass> classes_;
  TOpenPluginForm open_;
};

}  // namespace vq
