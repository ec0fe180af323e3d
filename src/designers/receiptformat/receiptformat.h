// The receipt-format designer without its window: the format panel of one
// receipt kind with a line per named line kind, the elements inserted into
// lines and cycles with their names and geometry, the width that pulls
// elements back inside, frame and alignment tools over the selection, Data
// Mode, files, and the change test of OK. Lines are never deleted, moved or
// pasted. A format text creates only format elements. GUI thread only: Data
// Mode and the line table are process-wide.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checkview/formatpanel.h"
#include "designers/forms/designalign.h"
#include "designers/forms/formdesign.h"
#include "domain/halls/screenforms.h"

namespace vq {

class TCheckItemList;
class TCheckView;
class TUserDialogs;
struct tErrorDescr;

extern tErrorDescr eReceiptFormatLoad;  // 604

// The receipt kind of a check view's format type: 54, 74, 101, else 7.
std::int32_t ReceiptKindOfFormType(TVQ7FormType type);

// A line's caption beside the design area.
struct TReceiptLineCaption {
  std::string Name;  // "lbl" + the line's name
  std::string Text;  // the line kind's translated caption
  std::int32_t Top = 0;
  std::int32_t Height = 0;
};

// What the frame and alignment tools show for the selection.
struct TReceiptToolStates {
  bool FramesEnabled = false;
  std::array<bool, 4> Sides{};  // left, right, top, bottom
  bool AlignEnabled = false;
  std::array<bool, 3> HorAlign{};  // left, centre, right
  std::array<bool, 3> VerAlign{};  // top, centre, bottom
};

class TReceiptFormatModel {
 public:
  static constexpr std::int32_t kEmptyWidth = 300;
  static constexpr std::int32_t kLineHeight = 20;
  static constexpr std::int32_t kLineGap = 9;
  static constexpr std::int32_t kFirstLineTop = 4;
  // Sample items for a purpose: 1 for the designer, 15 for the preview.
  static constexpr std::int32_t kDesignerSamples = 1;
  static constexpr std::int32_t kPreviewSamples = 15;

  // Fills list (made when null) with the sample items of a receipt kind and
  // purpose; the items stay the sample set's.
  using TSampleSource = std::function<void(TCheckItemList*& list, std::int32_t kind, std::int32_t purpose)>;
  // The program's sample checks.
  static TSampleSource ProgramSamples();

  // Fills the line table of the kind. view (not owned, may be null) is the
  // check view whose format is designed. No samples without a source.
  // dialogs show what ShowError does not take.
  TReceiptFormatModel(TUserDialogs& dialogs, std::int32_t receiptKind, TCheckView* view = nullptr,
                      TSampleSource samples = {});
  ~TReceiptFormatModel();
  TReceiptFormatModel(const TReceiptFormatModel&) = delete;
  TReceiptFormatModel& operator=(const TReceiptFormatModel&) = delete;

  std::int32_t ReceiptKind() const { return kind_; }
  TUserDialogs& Dialogs() const { return dialogs_; }
  TCheckView* View() const { return view_; }
  TFormatPanel* Panel() const { return panel_.get(); }
  TFormDesignSurface& Surface() { return *surface_; }
  // The text as opened, the baseline of the change test and the result.
  const std::string& FormatText() const { return formatText_; }
  // -1 until a format is loaded.
  std::int32_t FormatWidth() const { return formatWidth_; }
  const std::vector<TReceiptLineCaption>& Captions() const { return captions_; }
  bool DataModeChecked() const { return dataMode_; }
  TCheckItemList* SampleItems() const { return samples_; }

  // Reads text into a new panel (unreadable: error 604 shown, an empty panel
  // 300 wide), drops the lines "ltReserved", "ltDishDiscount" and unnamed
  // ones, then lays out the lines and binds the samples.
  void LoadFormat(const std::string& text);
  // A new width for panel and lines; elements whose left edge lies at or
  // beyond it move in, the k-th moved one to w - its width - 2k.
  void SetFormatWidth(std::int32_t width);
  // A line per named line kind, kLineGap apart from kFirstLineTop, and the captions.
  void BuildLines();
  TLineFormat* Line(int kind) const;
  // Selects the line of the kind when there is one.
  void SelectLine(int kind);
  // The process-wide Data Mode and the panel's Tag follow the check box.
  void SetDataModeChecked(bool on);

  // The one selected line or cycle, else null.
  TFormatContainer* TargetContainer() const;
  // Inserts an element of cls into the target container; null without one
  // (and for a cycle where a line already has one or into a cycle).
  TxFormat* InsertElement(TClass cls);
  // Whether the surface may insert a component of the class: never a line or
  // a cycle it brings itself (a paste).
  bool InsertAllowed(const std::string& className) const;
  // The action check of the surface: lines refuse deleting and moving.
  static bool ActionAllowed(TComponent* component, TDesignAction action);

  TReceiptToolStates ToolStates() const;
  void SetSide(TBorderType side, bool on);
  void SetAllSides(bool on);
  void SetHorAlign(TextHorAlign align);
  void SetVerAlign(TextVerAlign align);

  // The alignment palette: lines the selection up with its first component
  // (left, centre, right, top, middle, bottom); lines do not move.
  using TAlignMode = TDesignAlign;
  void AlignSelection(TAlignMode mode);

  // The designer's steps, taken back one by one with Ctrl+Z: inserted and
  // deleted elements, moves and resizes by the mouse, the alignment palette.
  // Loading a format forgets them.
  void MouseDown(std::int32_t x, std::int32_t y, bool addToSelection);
  void MouseUp(std::int32_t x, std::int32_t y);
  // Deletes the selected elements (never a line); false when none went.
  bool DeleteSelection();
  bool CanUndo() const { return !undo_.empty(); }
  bool Undo();

  // The panel's text.
  std::string PanelText() const;
  void SaveToFile(const std::string& fileName) const;
  // Loads a file's text; OK then returns it even when it equals the opened text.
  void LoadFromFile(const std::string& fileName);
  // OK: true and FormatText the panel's text when it differs; false otherwise.
  bool Accept();
  // After a preview: the element of that name becomes the selection; false when there is none.
  bool SelectElement(const std::string& name);
  // Binds the sample items of the designer to the lines again.
  void FillSampleData();
  // Previews the panel's text on the preview samples of the kind; show
  // answers the double-clicked element's name, which becomes the selection.
  // The designer's samples are built anew afterwards.
  void Preview(const std::function<std::string(const std::string& text, TCheckItemList& samples)>& show);

  // Shows an error box with its number; none shows it through the program's dialogs.
  std::function<void(int number, const std::string& text)> ShowError;
  // The panel was replaced, resized or repainted; the window follows.
  std::function<void()> OnChanged;
  std::function<void()> OnSelectionChanged;

 private:
  void ResetPanel();
  void ReadPanel(const std::string& text);
  void ConnectSurface();
  void SizeChanged(TVisualComponent* component);
  std::vector<TxFormat*> SelectedElements() const;
  void Changed() const;
  void FreeSamples();
  // Reads a step's text back into a new panel (selection empty).
  void RestoreText(const std::string& text);

  TUserDialogs& dialogs_;
  std::int32_t kind_;
  TCheckView* view_;
  TSampleSource sampleSource_;
  TCheckItemList* samples_ = nullptr;
  std::unique_ptr<TFormatPanel> panel_;
  std::unique_ptr<TFormDesignSurface> surface_;
  std::string formatText_;
  std::int32_t formatWidth_ = -1;
  std::vector<TReceiptLineCaption> captions_;
  bool dataMode_ = false;
  bool ownInsert_ = false;
  bool sizing_ = false;
  // The panel's text before each step, the last step last.
  std::vector<std::string> undo_;
  // The text when the mouse went down; a changed one at release is a step.
  std::string beforeMouse_;
};

}  // namespace vq
