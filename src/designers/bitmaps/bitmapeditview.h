// The bitmap editor's window "V-Adavo" (TMForm): menus and tool bar bound to
// TBitmapEditModel, the 1:1 and the magnified view, the colour boxes and the
// palette strip, the status bar and, in modal use, OK and Cancel. The window
// holds no rules of its own. GUI thread only.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>

#include "designers/bitmaps/bitmapeditmodel.h"

class QAction;
class QPrinter;
class QLabel;
class QWidget;

namespace vq {

class TfmText;

class TMForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMForm(QWidget* parent = nullptr);
  ~TMForm() override;

  TBitmapEditModel& Model() { return model_; }
  // Modal use: shows OK and Cancel and hides "Exit".
  void SetPicture(const TIndexedRaster& picture);
  const TIndexedRaster& GetPicture() const { return model_.Picture(); }
  // Supplies a picture for "Paste Image..."; the action shows only while set.
  void SetPastePicture(std::function<bool(TIndexedRaster& floating)> paste);
  // Opens the file without the save question; an unreadable one shows the
  // bitmap error and leaves the picture as it was.
  void OpenFile(const std::string& fileName);
  // Menu actions by name; the drawing tools as "Tool" + their button's caption.
  QAction* Action(const std::string& name) const { return actions_.at(name); }
  // The text tool's window.
  TfmText* TextWindow() const { return text_; }
  // Re-reads the model into the window after a change made outside it.
  void Changed();
  // OK or Cancel of the modal panel; -1 while open.
  int Result() const { return result_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class TBitmapViewWidget;
  void BuildActions();
  void BuildPanels();
  void ChooseMagnification();
  void Print();
  void ChooseTool(TBitmapTool tool);
  void ShowOptionBars();
  void ViewPress(QPoint point, Qt::MouseButton button, int32_t corner);
  void ViewMove(QPoint point, bool shift, bool over);
  void ViewRelease(Qt::MouseButton button);

  TBitmapEditModel model_;
  std::map<std::string, QAction*> actions_;
  QWidget* small_ = nullptr;
  QWidget* large_ = nullptr;
  QWidget* modalPanel_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* penBox_ = nullptr;
  QWidget* brushBox_ = nullptr;
  QLabel* statusPoint_ = nullptr;
  QLabel* statusPoints_ = nullptr;
  QAction* exit_ = nullptr;
  TfmText* text_ = nullptr;
  // The option bars' actions on the options tool bar.
  QAction* fillBar_ = nullptr;
  QAction* widthBar_ = nullptr;
  QAction* sprayBar_ = nullptr;
  std::function<bool(TIndexedRaster&)> pastePicture_;
  int result_ = -1;
};

// The picture scale dialog ("Picture Scale"), 1 to 20; 0 for Cancel.
int32_t ShowPictureScale(int32_t scale);

// The print options dialog ("Print Options"): scale 1, 2, 5 or 10, margins 0 to 100.
struct TPrintOptions {
  int32_t Scale = 0;  // 0: cancelled
  int32_t Left = 0, Top = 0;
};
TPrintOptions ShowPrintOptions();

// The print placement of a picture: margins and the scale in 0.1 mm units, as
// the print options give them; the rectangle in millimetres.
QRectF PrintRectMillimetres(QSize picture, int32_t scale, int32_t leftMargin, int32_t topMargin);
// The printer's own dialog; true when the user prints.
bool ShowPrinterDialog(QPrinter& printer);
// Prints the picture on one page of printer, placed as the options say.
void PrintPicture(QPrinter& printer, const TIndexedRaster& picture, const TPrintOptions& options);

}  // namespace vq
