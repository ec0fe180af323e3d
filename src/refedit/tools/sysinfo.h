// The settings analysis: the reference data checked for known problems,
// one warning group each (collection 141): 1 links to items that do not
// exist, 2 employee card codes, 3 discount codes above 99, 4 screen-form
// instances older than their form, 5 links to deleted items. Each group gets
// a state (1 unknown, 2 okay, 3 warning, 4 information, 5 error) and one
// finding per offending item. TSettingsAnalysis is the headless model,
// TfmSysInfo ("Settings Information") its dialog; the analysis runs after
// login when "Analyze settings on start" is on, and on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refedit/tools/findingssetting.h"
#include "rtl/hook.h"
#include "ui/vqform.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace vq {

class TReferentItem;
class TUserDialogs;

enum TWarnState : int { wsUnknown = 1, wsOkay = 2, wsWarning = 3, wsInformation = 4, wsError = 5 };
// "TWARNGROUPUNKN" ... "TWARNGROUPERRR".
std::string WarnStateImage(int state);

struct TWarnFinding {
  enum TKind { fkGeneric, fkBrokenLink, fkBadCardCode };
  int32_t RefNo = 0;
  int32_t Ident = 0;
  TKind Kind = fkGeneric;
  std::string Text;  // the property of a broken link, else the generic text
};

struct TWarnGroupResult {
  int32_t Ident = 0;
  std::string Name;
  std::string Description;
  int State = wsUnknown;
  std::vector<TWarnFinding> Findings;
};

// The link checks: every item of every collection with reference links
// whose link value (not 0, -1 nor the smallest integer) names no item
// (deletedTargets false) or a deleted item (true); deleted items pass.
void CheckLinks(bool deletedTargets, std::vector<TWarnFinding>& findings);
// Whether a card code is a standard one: four digits, not beginning with 9.
bool IsStandardCardCode(const std::string& code);
// An employee's card code from the server; empty when the call fails.
std::string DefaultEmployeeCardCode(TReferentItem* employee);

class TSettingsAnalysis {
 public:
  // The employees' card codes; a test reads its own table.
  using TCardCodeReader = std::function<std::string(TReferentItem* employee)>;
  explicit TSettingsAnalysis(TCardCodeReader cardCode = &DefaultEmployeeCardCode) : cardCode_(std::move(cardCode)) {}
  // Runs the checks of the listed groups (all but 6) of collection 141.
  void Run();
  const std::vector<TWarnGroupResult>& Groups() const { return groups_; }
  const TWarnGroupResult* Group(int32_t ident) const;
  // Any group in state 3, 4 or 5.
  bool HasFindings() const;
  // A digest of every finding of the run: equal runs give equal keys.
  std::string FindingsKey() const;
  // The explanation of a finding, translated.
  static std::string Explanation(const TWarnFinding& finding);

 private:
  void CheckCardCodes(TWarnGroupResult& group);
  TCardCodeReader cardCode_;
  std::vector<TWarnGroupResult> groups_;
};

// "Analyze settings on start": the option and whether Shift is held (both injectable).
inline Hook<bool()> AnalyzeOnStartHook{[] { return true; }};
inline Hook<void(bool on)> SetAnalyzeOnStartHook{[](bool) {}};
bool ShiftKeyHeld();
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<bool()> ShiftHeldHook{&ShiftKeyHeld};
// The first step of every run: the program fetches the server's settings
// files and makes the stored option current before it is read.
inline Hook<void()> FetchSettingsFilesHook{[] {}};

class TfmSysInfo : public TvqUnicodeForm {
  Q_OBJECT
 public:
  explicit TfmSysInfo(TSettingsAnalysis& analysis, QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return tree_; }
  QCheckBox* OnStart() const { return onStart_; }
  // The description of the selection: a finding's explanation, a group's
  // description, else "Please, select item to view description".
  std::string Description() const;

 private:
  TSettingsAnalysis& analysis_;
  QTreeWidget* tree_;
  QLabel* description_;
  QCheckBox* onStart_;
};

// Runs the analysis; shows the dialog when forced or when a group has
// findings other than those last shown at a login; the dialog runs through
// dialogs. True when it was shown.
bool RunSettingsAnalysis(TUserDialogs& dialogs, bool forced);
// Shows the dialog modally; the default runs it.
void ShowSysInfo(TfmSysInfo& form);
// At login: for users with privilege 102 unless Shift is held; false when skipped or nothing shown.
bool SettingsAnalysisAtLogin(TUserDialogs& dialogs);

}  // namespace vq
