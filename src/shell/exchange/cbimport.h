// "Import Cost From &Cellarby" as the menu and the reference editor reach
// it; the settings item, its editors and the runs are in cbimportsettings.h.
#pragma once

namespace vq {

// The reference-book menu's command.
inline constexpr const char* kCmdImportCostCB = "!ImportCostCB";

// The menu command: the import for a category list item with ident 0.
void RunCostImportCommand();
// Registers the reference-editor action and the settings item's editors, once.
void RegisterCostImportAction();

}  // namespace vq
