// The chooser: an editor form run modally to pick one item or several, with
// OK enabled only for a selection of the right class and count that the
// filter admits; and the link editors' chooser hook filled with it. The
// modal run itself is a hook, so the program shows a window while tests
// and the edit station pick rows themselves. GUI thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "refedit/window/refeditreg.h"

namespace vq {

class TfmRefEdit;
class TReferentItem;
class TUserDialogs;

using TChooseFilter = std::function<bool(TReferentItem* item)>;

// OK of a chooser: exactly one (single) or at least one (several) selected
// item, each of the chooser class (or declaring it) and admitted by filter.
bool ChooserOkEnabled(bool single, TClass chooserClass, const std::vector<TReferentItem*>& selected,
                      const TChooseFilter& filter);

// Shows the prepared chooser's Qt view in a modal dialog; true for OK. The
// choosers run it as the chooser window's modal window (TUserDialogs::RunModal
// of its Dialogs).
bool ShowChooserModal(TfmRefEdit& form);

// Runs formClass as a chooser for itemClass. A null list gives false. In
// single mode a first entry of the list is preselected. On OK the list
// receives the chooser's selection (rows, or groups of the tree when the
// class is the groups'). The chooser window is made with dialogs (the
// opener's), runs as their modal window and asks through them.
bool ChooseItems(TUserDialogs& dialogs, TRefEditFormClass formClass, TClass itemClass,
                 std::vector<TReferentItem*>* items, const TChooseFilter& filter, bool single);
// One item, or null when cancelled.
TReferentItem* ChooseItem(TUserDialogs& dialogs, TRefEditFormClass formClass, TClass itemClass,
                          const TChooseFilter& filter, TReferentItem* current = nullptr);

// The string-choice dialog: the index of the chosen line, none when
// cancelled. One line is taken without showing.
std::optional<int> ChooseStringModal(const std::string& caption, const std::vector<std::string>& lines);
// The string choice as a modal window of dialogs (ChooseStringModal run
// through TUserDialogs::RunModal): the chosen line's index, -1 when cancelled
// or when nobody attends.
int ChooseString(TUserDialogs& dialogs, const std::string& caption, const std::vector<std::string>& lines);

// Fills the link editors' hooks: the form for an item class (mode 4) and
// the chooser, which asks through dialogs (the program's; they outlive the hooks).
void InstallLinkChooser(TUserDialogs& dialogs);

}  // namespace vq
