// Item commands of the action menu that need no dialog of their own:
// "Copy path to &clipboard" puts the path of the one selected item in the
// window's classifier on the clipboard, as "[Menu] - [Drinks] - [Tea]".
// Registered once at start-up. GUI thread only.
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

class TClassifier;
class TReferentItem;

// The item and its ancestors in classifier, top down (the root too, whatever
// its ident), each name in brackets, joined by " - "; the item's own name
// alone outside a classifier.
std::string ItemPathText(TClassifier* classifier, TReferentItem* item);

// Registers "Copy path to &clipboard" for every reference item, once.
void RegisterCopyPathAction();

}  // namespace vq
