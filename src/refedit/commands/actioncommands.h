// Item commands of the action menu that open no settings dialog: "&Find In
// Main Hierarchy" (the item, or what a scheme detail, layout detail or
// usage condition names, in the editor registered for it), "Wipe Database"
// on the global shifts window (the reference server's operation),
// "&Modifiers list" / "Combo &ingredients" of a dish, "Allow Shift &Reload"
// and saving or loading a linked-system type's configuration scheme.
// Registered once at start-up. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/hook.h"

namespace vq {

class TObject;
class TReferentItem;
class TUserDialogs;
class TfmRefEdit;

// What "Find In Main Hierarchy" goes to: the modifier group of a scheme
// detail, the layout of a layout-scheme detail, the object of a usage
// condition, else the item itself; null when that is missing.
TReferentItem* MainHierarchyTarget(TReferentItem* item);
// Whether the command is offered for the one selected item in a window over
// classifier: for one of the special classes always, for another named
// item when the window shows it outside its main hierarchy.
bool FindInMainHierarchyOffered(TObject* classifier, TReferentItem* item);
// Opens the item's main editor (mode 2), made with the opener's dialogs, and
// goes to it; false when there is no item or no editor.
bool FindInMainHierarchy(TUserDialogs& dialogs, TReferentItem* item);

// The groups the dish's modifier scheme offers, each followed by its parent
// and its modifiers; empty without a scheme. A missing scheme raises.
std::vector<TReferentItem*> ModifiersListItems(TReferentItem* menuItem);
// Opens the modifiers window ("Modifiers list for '%s'", or "Combo
// ingredients for '%s'" for a combo dish) restricted to items; the default
// opens the modifier groups' editor through OpenRefEditFormHook with dialogs.
void DefaultShowModifiersList(TUserDialogs& dialogs, const std::string& caption,
                              const std::vector<TReferentItem*>& items);

// Clears stDone in the statistics of the shift (made when missing) so the
// cash server delivers it again; nothing for shift number 0.
void AllowShiftReload(TReferentItem* globalShift);

// "WipeDataBase" on the global shifts collection (230) on its reference
// server, behind the wait window; nothing without that collection. The
// server's refusal raises.
void WipeCheckDataBase();

// The configuration scheme text of a linked-system type (blob "configScheme").
std::string GetConfigScheme(TReferentItem* type);
void SetConfigScheme(TReferentItem* type, const std::string& text);
// A configuration file larger than this is refused before it is read.
inline constexpr std::uintmax_t kMaxConfigSchemeBytes = 16u << 20;
// Reads a configuration file; a missing or too large file raises.
std::string ReadConfigSchemeFile(const std::string& fileName);

// Register the commands once each, in three places of the action menu's
// order: Find In Main Hierarchy and Wipe Database first, the modifiers list
// and Allow Shift Reload after Referring Items, the configuration's save
// and load after Copy path to clipboard.
void RegisterMainHierarchyCommands();
void RegisterModifiersAndShiftCommands();
void RegisterLinkedSystemsCommands();

}  // namespace vq
