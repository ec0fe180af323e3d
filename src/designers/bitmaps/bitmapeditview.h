// The bitmap editor's window "V-Adavo" (TMForm): menus and tool bar bound to
// TBitmapEditModel, the 1:1 and the magnified view, the colour boxes and the
// palette strip, the status bar and, in modal use, OK and Cancel. The window
// holds no rules of its own. GUI thread only.
#pragma once

#include <QCursor>
#include <QMainWindow>
#include <functional>
#include <map>

#include "designers/bitmaps/bitmapeditmodel.h"

class QAction;
class QMenu;
class QPrinter;
class QLabel;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolBar;
class QWidget;

namespace vq {

class TfmText;
class TMFormSettings;
class TvqFormComponent;
class TvqPropertiesStore;

class TMForm : public QMainWindow {
  Q_OBJECT

 public:
  // The program's dialogs and random numbers: the editor as a window of its own.
  explicit TMForm(QWidget* parent = nullptr);
  // Opened from another window: asks through that window's dialogs.
  TMForm(TUserDialogs& dialogs, TRandomSource& random, QWidget* parent = nullptr);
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
  // Menu actions by name; the drawing tools as "Tool" + their button's
  // caption; the option bars' buttons by name ("OverXor", "FillSolid",
  // "Spray2", "Width3", ...).
  QAction* Action(const std::string& name) const { return actions_.at(name); }
  // The text tool's window.
  TfmText* TextWindow() const { return text_; }
  // Re-reads the model into the window after a change made outside it.
  void Changed();
  // OK or Cancel of the modal panel; -1 while open.
  int Result() const { return result_; }

  // The colour groups, shown by the picture's depth: black and white always,
  // the sixteen colours and the transparent one above 1 bit per pixel, the
  // palette strip at 8 bits per pixel.
  QWidget* Colors2() const { return colors2_; }
  QWidget* Colors16() const { return colors16_; }
  QWidget* ColorTr() const { return colorTr_; }
  QWidget* Colors256() const { return strip_; }
  // The 1:1 view, the scroll box around it (its edges are dragged to resize
  // the picture) and the magnified view.
  QWidget* SmallView() const { return small_; }
  QScrollArea* SmallBox() const { return smallBox_; }
  QWidget* LargeView() const { return large_; }
  // The small view's width, kept with Scale in "./user.ini" (prefix "TMForm").
  int32_t SmallWidth() const;
  void SetSmallWidth(int32_t width);
  // View's "Language": one item per loaded dictionary.
  QMenu* LanguageMenu() const { return language_; }
  // Status panel 0 every 1,000 ms, panel 1 once 5,000 ms after a release;
  // their ticks.
  QTimer* CoordTimer() const { return coordTimer_; }
  QTimer* DrawTimer() const { return drawTimer_; }
  void CoordTick();
  void DrawTick();
  QString PointStatusText() const;
  QString PointsStatusText() const;
  // The cursor of a tool over the views.
  static QCursor ToolCursor(TBitmapTool tool);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TBitmapViewWidget;
  void BuildActions();
  void BuildPanels();
  void BuildStore();
  void FillLanguages();
  // The texts again from the active dictionary.
  void Retranslate();
  // The drag of the small view's edges, from its scroll box.
  bool SmallBoxMouse(QEvent* event);
  void PlaceCornerMark();
  // The cursor of a view at a picture point: over the selection the size
  // cursors (by the corner on the magnified view), else the tool's.
  void UpdateCursors(QWidget* view, bool magnified, QPoint point, int32_t corner);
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
  QScrollArea* smallBox_ = nullptr;
  QSplitter* splitter_ = nullptr;
  // The mark on the picture's bottom-right corner in the small view.
  QWidget* cornerMark_ = nullptr;
  QWidget* colors2_ = nullptr;
  QWidget* colors16_ = nullptr;
  QWidget* colorTr_ = nullptr;
  QMenu* language_ = nullptr;
  QTimer* coordTimer_ = nullptr;
  QTimer* drawTimer_ = nullptr;
  // The mouse is over one of the views.
  bool overView_ = false;
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  QWidget* modalPanel_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* penBox_ = nullptr;
  QWidget* brushBox_ = nullptr;
  QLabel* statusPoint_ = nullptr;
  QLabel* statusPoints_ = nullptr;
  QAction* exit_ = nullptr;
  TfmText* text_ = nullptr;
  // The option bars shown with the tools that use them.
  QToolBar* fillBar_ = nullptr;
  QToolBar* widthBar_ = nullptr;
  QToolBar* sprayBar_ = nullptr;
  std::function<bool(TIndexedRaster&)> pastePicture_;
  int result_ = -1;
};

// The about box ("About V - Adavo"): a picture, what the editor is, OK.
void ShowAboutVAdavo();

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
