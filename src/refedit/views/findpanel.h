// The find panel and the browse modes of a reference editor window,
// headless: which items the search text admits (the caption first, then the
// searchable fields the item's class publishes), the find edit's colour,
// the browse-mode commands' states, and the question before a command that
// needs the whole list. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vq {

class TObject;

enum TBrowseMode : uint8_t { bmUsual = 0, bmSubtrees = 1, bmOverview = 2 };

// "Name", "AltName", "Code", "ExtCode", "BarCodes", "ItemIdent".
inline constexpr const char* kSearchableFields[] = {"Name", "AltName", "Code", "ExtCode", "BarCodes", "ItemIdent"};

// Whether a published searchable field of object holds the text (upper-cased
// both); integer fields compare as decimal text.
bool MatchesSearchFields(TObject* object, const std::string& upperText);
// The same over the named fields only.
bool MatchesSearchFields(TObject* object, const std::string& upperText, const std::vector<std::string>& fields);

// The find state: whether the panel is active and the search text.
class TFindPanel {
 public:
  bool Active() const { return active_; }
  void SetActive(bool on) { active_ = on; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // MatchesSearchText: inactive or empty text admits everything; else the
  // caption, then the searchable fields.
  bool Matches(const std::string& caption, TObject* item) const;
  // The fields searched after the caption; empty: kSearchableFields.
  void SetFields(std::vector<std::string> fields) { fields_ = std::move(fields); }
  // The edit's background: 6711039 with text and no rows, else the window colour (-1).
  int Colour(bool rowsEmpty) const { return !text_.empty() && rowsEmpty ? 6711039 : -1; }

 private:
  bool active_ = false;
  std::string text_;
  std::string upper_;
  std::vector<std::string> fields_;
};

// The browse-mode commands: (visible, enabled, checked).
struct TModeCommand {
  bool Visible = false;
  bool Enabled = false;
  bool Checked = false;
};
TModeCommand UsualModeCommand(TBrowseMode mode);
TModeCommand GroupModeCommand(TBrowseMode mode, bool noTree);
TModeCommand ScanModeCommand(TBrowseMode mode, bool noTree, bool overviewAllowed);
// The mode a command sets from the current one.
TBrowseMode GroupModeTarget(TBrowseMode mode);
TBrowseMode ScanModeTarget(TBrowseMode mode);
// The mode the list is rebuilt in when the find panel closes.
TBrowseMode ModeAfterFindClosed(TBrowseMode mode);

// Before paste and add: with an active filter, asks (through ask) whether
// to reset it; true to go on. A reset clears the text and closes the panel.
bool ConfirmSearchReset(TFindPanel& find, const std::function<bool(const std::string& question)>& ask);
inline constexpr const char* kSearchResetQuestion =
    "Can not execute requested action: search filter is active, reset filter criteria and continue?";

}  // namespace vq
