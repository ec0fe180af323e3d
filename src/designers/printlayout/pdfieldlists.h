// Two lists of field names with an entry moved between them one by one, all
// at once or by dragging, as the sort-key and grouping dialogs of the
// print-layout designer show them, and the window part both dialogs share.
// GUI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace vq {

// The pieces of a ";"-separated list, empty ones skipped, and back.
std::vector<std::string> SplitFieldList(const std::string& text);
std::string JoinFieldList(const std::vector<std::string>& names);

class TFieldListPair {
 public:
  struct TList {
    std::vector<std::string> Lines;
    int Selected = -1;
  };
  // 0 and 1: the two lists.
  TList& List(int which) { return lists_[which]; }
  const TList& List(int which) const { return lists_[which]; }
  // The selected entry of from to the end of the other list.
  void Move(int from);
  void MoveAll(int from);
  // Dragged entry fromIndex of from dropped on entry toIndex of to (-1: the
  // last one): the same list exchanges the two, the other list takes it there.
  void Drop(int from, int fromIndex, int to, int toIndex);
  // Both lists select their first entry.
  void SelectFirst();

 private:
  TList lists_[2];
};

// The two labelled lists with the four move buttons between them; the
// buttons are named by the dialog (sort keys and grouping move the other
// way round).
class TFieldListsPanel : public QWidget {
  Q_OBJECT

 public:
  TFieldListsPanel(const std::string& leftTitle, const std::string& rightTitle, QWidget* parent = nullptr);
  void Show(const TFieldListPair& pair);
  QListWidget* Left() const { return lists_[0]; }
  QListWidget* Right() const { return lists_[1]; }
  // The buttons top to bottom: one right-to-left, all right-to-left,
  // all left-to-right, one left-to-right.
  QPushButton* Button(int index) const { return buttons_[index]; }
  // Called after a list's selection changed by the user (list, row).
  std::function<void(int, int)> OnSelect;
  // An entry dragged and dropped (from list, its row, to list, the row
  // under the mouse or -1); the dialog moves it in its model.
  std::function<void(int, int, int, int)> OnDrop;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* labels_[2];
  QListWidget* lists_[2];
  QPushButton* buttons_[4];
  bool filling_ = false;
};

}  // namespace vq
