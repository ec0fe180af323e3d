// The view styles editor ("View Styles Editor"): a tree of style groups and
// styles (the login form's, the main frame's, the inspector's and grids',
// the reference editor's, and the fonts of the cube component) beside the
// properties of the selected style: its colours and its font but the
// character set. Edits change the live style objects at once; Cancel (or
// Escape) gives them back the values they had when the window opened, OK
// keeps them. One window of the main frame's for the whole program.
#pragma once

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "shell/frame/datamodule.h"

class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace vq {

class TfmMain;

struct TStyleRecord {
  int Level = 0;  // 0 a group, 1 a style
  std::string Path;
  std::string Caption;
};

// The fixed records, then "Cube DLL" with its ten fonts, whose styles
// ("stCubeDLL" + font name, font "Arial") are made in the common data
// module when missing. Filled once.
const std::vector<TStyleRecord>& InitStyleTable();
// The style a record's path names ("dmCommon.<style>" or
// "dmCommon.Styles.<style>"); null for groups and for anything else.
TvqStyle* FindStyleByPath(const std::string& path);

// The property rows of a style: "Color", "TextColor" and the font's
// "Font.Name", "Font.Height", "Font.Size" (points, the height at 96 pixels
// per inch), "Font.Color", "Font.Pitch" (fpDefault, fpVariable, fpFixed) and
// "Font.Style" ("[fsBold,fsItalic]"); the character set is not edited.
std::vector<std::string> StyleProperties();
std::string StyleValue(const TvqStyle& style, const std::string& property);
// Sets a row; a colour takes a number (-1: none), the height and size a
// number; a text that is no value of the row raises EConvertError.
void SetStyleValue(TvqStyle& style, const std::string& property, const std::string& text);

class TfmStylesEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TfmStylesEditor(QWidget* parent = nullptr);
  QTreeWidget* Tree() const { return tree_; }
  QTableWidget* Inspector() const { return inspector_; }
  // The style the selected node shows; null for groups and missing objects.
  TvqStyle* Selected() const;
  void Select(int record);
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Closes the window (its MDI frame when it has one), keeping the edits.
  void Accept();
  // Gives every style its value from the opening back, then closes.
  void Cancel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowSelected();
  void CloseWindow();
  QTreeWidget* tree_;
  QTableWidget* inspector_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::vector<std::pair<TvqStyle*, TvqStyle>> opening_;
  bool filling_ = false;
};

// Shows the one editor as a window of the frame, made when there is none
// (closing it frees it); answers it.
TfmStylesEditor& ShowStylesEditor(TfmMain& frame);

}  // namespace vq
