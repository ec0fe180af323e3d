// The keyboard-layout editor without its window: a working copy of one
// layout shown on the keyboard picture built from the keyboard's driver, the
// key or layout under inspection, assigning objects and special inputs to
// keys, clearing, moving and swapping them, save and undo into the layout
// item, other stations' changes, and the export and import of the keys. The
// user is asked through the program context's dialogs. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/system/errors.h"
#include "designers/keyboard/kbdpanel.h"
#include "refs/items/refnotify.h"

namespace vq {

class TKbdLayout;
class TKbdLayoutKey;
class TKBDType;
class TReferentItem;
class TWModDescList;
class TObject;
class TUserDialogs;

extern tErrorDescr eKbdLayoutFileError;  // 710

// A question with Yes, No and Cancel, a choice of the program's dialogs; the
// answer is one of these (Cancel when nobody attends).
enum { kAnswerYes, kAnswerNo, kAnswerCancel };
int AskYesNoCancel(TUserDialogs& dialogs, const std::string& question);

class TKbdLayoutEditor {
 public:
  // startFolder holds "KBDDLL"; descriptions are the known work modules
  // (copied; null: none known); dialogs ask before clearing, saving and
  // reloading.
  TKbdLayoutEditor(std::string startFolder, TWModDescList* descriptions, TUserDialogs& dialogs);
  ~TKbdLayoutEditor();
  TKbdLayoutEditor(const TKbdLayoutEditor&) = delete;
  TKbdLayoutEditor& operator=(const TKbdLayoutEditor&) = delete;

  // The user's choice of an object for a key (a kind, then an item); null
  // when cancelled. kitchen offers employees only. Defaults to the
  // reference editor's choice dialogs.
  std::function<TReferentItem*(bool kitchen)> ChooseObject;
  // The window comes to the front before a question.
  std::function<void()> OnBringToFront;
  // What the inspector shows changed (the key, the layout or nothing).
  std::function<void()> OnInspect;
  // The caption changed.
  std::function<void()> OnCaption;

  TvqKbdPanel& Panel() { return panel_; }
  TKbdLayout& Working() { return *working_; }
  TKbdLayout* Layout() const { return layout_; }
  TKBDType* KbdType() const { return type_; }
  int32_t ZeroKey() const { return zeroKey_; }
  int32_t DoubleZeroKey() const { return doubleZeroKey_; }
  bool CanMakeALT() const { return canMakeALT_; }

  // Starts editing layout: the working copy takes its values, the caption
  // and the keyboard follow and changes of it by others are listened to.
  // The same layout again does nothing.
  void SetLayout(TKbdLayout* layout);
  // The layout's name, then " <" type "(" module ")>" when the type is known;
  // "<Unknown>" without a layout.
  const std::string& Caption() const { return caption_; }
  // The picture's keys from the keyboard's driver (empty when it fails).
  void LoadKeyboard();
  void RefreshAllKeys();
  void RefreshKey(TvqKbdItem* item);

  bool Modified() const { return modified_; }
  void SetModified() { modified_ = true; }

  // The selected key's layout key, else the working layout (null: the
  // selected key has none).
  TObject* Inspected();
  bool InspectedReadOnly();
  // A property of the inspected key or layout changed.
  void PropertyChanged();
  // Whether the inspector may show or edit a property of an object.
  bool PropertyShown(const std::string& propName, TObject* object);
  bool PropertyEditable(const std::string& propName, TObject* object);

  // Action states.
  bool CanAssign();
  bool CanRemove();
  bool CanZoomIn() const { return panel_.Factor() > 1; }
  bool CanZoomOut() const { return panel_.Factor() < 3; }
  void ZoomIn();
  void ZoomOut();

  // Assign Object / Assign Alt. Object: the user chooses the object.
  void AssignChosenObject(bool alternative);
  void CreateEmpty();
  // The key of code takes object (null: none) as its main or alternative
  // object; its look is reset when it had no object before.
  TKbdLayoutKey* Assign(int32_t code, TReferentItem* object, bool alternative);
  // A digit (tag 0-9) or ALT (tag 10) on the selected key.
  void Special(int tag, bool alternative);
  // Clear Assignment of the selected key.
  void RemoveAssignment();
  // After the question, every key that is not preset-protected.
  void ClearKeyboard();

  // Dragging keys: a key with a layout key may be dragged; the drop moves it
  // to an empty key or swaps it with an assigned one.
  bool CanDrag(const TvqKbdItem* item);
  bool CanDrop(int32_t sourceCode, const TvqKbdItem* target);
  void Drop(int32_t sourceCode, TvqKbdItem* target, bool alternative);
  // Whether an item may be dropped on the key (not a fixed or protected one).
  bool CanDropItem(const TvqKbdItem* target);
  // A reference item dropped on a key is assigned to it.
  void DropItem(TReferentItem* item, TvqKbdItem* target, bool alternative);

  // Save (undo false) or Undo; true when done or nothing to do. A failed
  // save offers to undo, a failed undo to end the program.
  bool SaveUndo(bool undo);
  // Whether the window may close, asking to save a modified layout.
  bool CloseQuery();
  // Another station changed the layout item (origin below 2): ask to reload.
  void LayoutChanged(const TNotifyArgs& args);

  // The working copy's keys into a file (net object stream, mask "*").
  void SaveKeysToFile(const std::string& fileName);
  // Keys of this keyboard from a file; 710 when reading fails, the keys as
  // they were. Objects that no longer resolve are cleared with a message.
  void LoadKeysFromFile(const std::string& fileName);
  // The picture as printed at ppi, for "Save As Bitmap".
  QImage Bitmap(int32_t ppi);

 private:
  TKbdLayoutKey* SelectedKey();
  bool IsFixedKey(int32_t code) const { return code == zeroKey_ || code == doubleZeroKey_; }
  void TakeLayoutValues();
  void UpdateCaption();
  bool Reload();
  void Listen(bool on);
  static void Notified(void* self, const TNotifyArgs& args);
  void Inspect();

  std::string startFolder_;
  std::unique_ptr<TWModDescList> descriptions_;
  std::unique_ptr<TKbdLayout> working_;
  // The copy replaced by the last values taken: the window's inspector may
  // still show it (or one of its keys) until the next inspection.
  std::unique_ptr<TKbdLayout> retired_;
  TKbdLayout* layout_ = nullptr;
  TKBDType* type_ = nullptr;
  TvqKbdPanel panel_;
  bool canMakeALT_ = false;
  int32_t zeroKey_ = -1;
  int32_t doubleZeroKey_ = -1;
  bool modified_ = false;
  bool reloading_ = false;
  std::string caption_;
  // The layout item's values as the working copy last took or saved them.
  std::string takenImage_;
  TUserDialogs& dialogs_;
};

}  // namespace vq
