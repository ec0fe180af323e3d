// Small pieces many windows share: the choose-a-string dialog, the display
// name of reference items, the search test over an item's fields, a list view
// that accepts dropped files, and a panel that paints well on any parent.
#pragma once

#include <QFrame>
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

#include "ui/vqform.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

class QMimeData;

namespace vq {

class TObject;

// The dialog that offers a list of values as radio buttons.
class TfmSelStr : public TvqUnicodeForm {
  Q_OBJECT
 public:
  explicit TfmSelStr(QWidget* parent = nullptr);

  // Adds a choice (caption translated); it is selected when it is the only
  // one or its value was chosen last time.
  void AddValue(const std::string& caption, const std::string& value);
  // No items: the information box "There is no items available for
  // choose." and 0. One item: chosen without showing, OK. Otherwise the
  // dialog's modal result; OK remembers the value.
  int Execute(const std::string& caption);
  // The selected choice's value; empty when none.
  std::string GetSelectedValue() const;
  int Count() const { return static_cast<int>(values_.size()); }
  void Select(int index);

  // The value chosen last in this process (empty at start).
  static std::string LastValue();
  static void ResetLastValue();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FitHeight();
  QGroupBox* group_ = nullptr;
  QVBoxLayout* groupLayout_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::vector<std::string> values_;
};

// Lets the user choose one of strings; its index, or -1 when cancelled or
// when there is nothing to choose.
int SelectStringFromList(const std::string& caption, const std::vector<std::string>& strings);

// The item's name in the data language in use ("AltName" when the
// alternative language is active and the name is not empty, else "Name").
QString GetItemWideCaption(const TObject* item);

// The default fields of the search: Name, AltName, Code, ExtCode, BarCodes,
// ItemIdent.
const std::vector<std::string>& DefaultSearchFields();
// True for an empty text, or when the text occurs, without regard to case,
// in the text form of one of the fields the object publishes.
bool ItemMatchesText(const TObject* object, const std::string& text, const std::vector<std::string>& fields);
bool ItemMatchesSearchText(const TObject* object, const std::string& text);

// A list view that takes files dropped from the desktop.
class TvqDropFilesListView : public QListWidget {
  Q_OBJECT
 public:
  explicit TvqDropFilesListView(QWidget* parent = nullptr);
  bool AcceptDropFiles() const { return acceptDropFiles_; }
  void SetAcceptDropFiles(bool accept);
  // The dropped files' paths in drop order.
  std::function<void(TvqDropFilesListView*, const std::vector<std::string>&)> OnDropFiles;
  // What a drop of data does: its local files go to OnDropFiles (nothing
  // while drops are refused or when it holds no local file).
  void DropData(const QMimeData& data);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool acceptDropFiles_ = true;
};

// A panel with bevels and a caption that takes its parent's background.
class TvqPanel : public QFrame {
  Q_OBJECT
 public:
  enum TBevel { bvNone, bvLowered, bvRaised };
  explicit TvqPanel(QWidget* parent = nullptr);
  TBevel BevelOuter = bvRaised;
  TBevel BevelInner = bvNone;
  int BevelWidth = 1;
  int BorderWidth = 0;
  Qt::Alignment Alignment = Qt::AlignHCenter;
  QString Caption;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vq
