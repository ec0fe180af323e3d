// "Create &Combo Menu Item": the user lists the combo's components (up to
// 50 ordinary menu items) in the settings dialog; each component becomes a
// combo modifier group with one modifier, a combo modifier scheme gets one
// detail per group, and a combo menu item named after the first component
// takes that scheme, under the first selected tree group. Everything is
// made through the reference layer, item by item. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "inspector/settings/settingsitem.h"

namespace vq {

class TReferentItem;

// The combo's components in order, shown as the properties "MenuItem0000"
// to "MenuItem0049" (one beyond the last component, at most 50).
class TMenuItemComboCompsSettings : public TSettingsItem {
  VQ_OBJECT(TMenuItemComboCompsSettings, TSettingsItem)

 public:
  static constexpr int kMaxComponents = 50;

  TMenuItemComboCompsSettings();
  // The idents of the first components (integers).
  void SetArgs(const TArrayOfConst& args) override;
  uint8_t GetFormOptions() override { return TSettingsItem::GetFormOptions() | foNoBands; }
  void StoreProperty(const std::string& name, bool& store) override { store = false; }

  const std::vector<TReferentItem*>& Components() const { return components_; }
  // Component index's ident; 0 outside the list.
  int32_t GetComponent(int index) const;
  // At or past the end appends the menu item (raising when it is missing);
  // inside, a non-zero ident replaces the component and 0 removes it.
  void SetComponent(int index, int32_t ident);

 private:
  std::vector<TReferentItem*> components_;
};

// Registers the components' properties with the custom-property registry, once.
void RegisterComboCompsProperties();

// Builds the combo from the components under parent (a tree group of the
// menu): the system containers (found by their GUID, made on first use),
// a group and a modifier per component, the scheme with its details, and
// the combo menu item, which it answers. A failure ends it; what was made
// before stays.
TReferentItem* CreateComboMenuItem(const std::vector<TReferentItem*>& components, TReferentItem* parent);

// Registers the "Create &Combo Menu Item" command on ordinary menu items, once.
void RegisterCreateComboCommand();

}  // namespace vq
