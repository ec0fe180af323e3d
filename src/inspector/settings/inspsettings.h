// The headless core of the Inspector Settings window: one level of the
// alias settings (an object type in a language, for a role) edited against
// the reference of the levels around it. Captions and descriptions fall
// back to the reference when emptied and differing cells are marked; groups
// are added as "UserDefined.<level>.<n>"; options keep "editable implies
// viewable"; the level's alias text holds only the lines that differ.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "inspector/base/propaliases.h"

namespace vq {

class TvqInspectorSettingsModel {
 public:
  // One row of the text page: a group, or a property under its group.
  struct TTextRow {
    bool Group = false;
    std::string Name;
    std::string Caption;
    std::string Description;
    std::string GroupName;  // properties: their group
  };
  enum TColumn { colCaption, colDescription };

  // reference: the merge of the levels around the edited one; edited: the
  // merge with it. anyObjectType: the level of every object type (new groups
  // are numbered under level 2, else 3). hidden: properties never listed.
  void Load(const TvqAliases& reference, const TvqAliases& edited, bool anyObjectType,
            std::vector<std::string> hidden = {});
  const TvqAliases& Edited() const { return edited_; }
  const TvqAliases& Reference() const { return reference_; }
  bool Modified() const { return modified_; }

  std::vector<TTextRow> TextRows() const;
  // Privilege 5 edits; captions also need privilege 1; item-bound names
  // ("name^ident") edit their description only.
  bool CanEdit(const std::string& name, TColumn column) const;
  // An empty text takes the reference's text back.
  void SetText(bool group, const std::string& name, TColumn column, const std::string& text);
  // Whether a cell differs from the reference (drawn bold).
  bool Differs(bool group, const std::string& name, TColumn column) const;
  // Moves a property into another group.
  bool MoveProperty(const std::string& prop, const std::string& group);
  // Adds "UserDefined.<level>.<n>" with the smallest unused n; answers its name.
  std::string NewGroup();
  // Deletes a group without properties that the reference does not hold.
  bool DeleteGroup(const std::string& name);
  // Restores the reference's texts for the whole level.
  void ClearLevel();

  // Rights: switching an option on also switches "Viewable" on; switching
  // one off also switches "Editable" off.
  void SetOption(bool group, const std::string& name, TvqAliasOption option, bool on);
  // A group's expand / collapse state in the inspectors.
  void SetBehavior(const std::string& group, TvqBandBehavior behavior);

  // The level's alias text: only lines that differ from the reference.
  std::string LevelAliasText() const;
  // Saves through store. When it raises, asks whether to undo the edits and
  // go on: Yes reloads the level (the edits go) and answers true; No keeps
  // the edits and the modified mark and answers false, so the caller
  // (selector change, page change, close) stops.
  bool Save(const std::function<void(const std::string& aliasText)>& store,
            const std::function<bool(const std::string& question)>& askYesNo);

 private:
  TvqAliasItem* Item(bool group, const std::string& name) const;
  const TvqAliasItem* RefItem(bool group, const std::string& name) const;
  bool Hidden(const std::string& name) const;

  TvqAliases reference_, edited_, loaded_;
  std::vector<std::string> hidden_;
  bool anyObjectType_ = false;
  bool modified_ = false;
};

}  // namespace vq
