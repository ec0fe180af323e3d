#include "designers/printlayout/pdfieldlists.h"

#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <utility>

namespace vq {

std::vector<std::string> SplitFieldList(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string JoinFieldList(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ";" : "") + names[i];
  return text;
}

void TFieldListPair::Move(int from) {
  TList& source = lists_[from];
  if (source.Selected < 0 || source.Selected >= static_cast<int>(source.Lines.size())) return;
  TList& target = lists_[1 - from];
  target.Lines.push_back(source.Lines[static_cast<size_t>(source.Selected)]);
  target.Selected = static_cast<int>(target.Lines.size()) - 1;
  source.Lines.erase(source.Lines.begin() + source.Selected);
  if (source.Selected >= static_cast<int>(source.Lines.size()))
    source.Selected = static_cast<int>(source.Lines.size()) - 1;
}

void TFieldListPair::MoveAll(int from) {
  TList& source = lists_[from];
  TList& target = lists_[1 - from];
  target.Lines.insert(target.Lines.end(), source.Lines.begin(), source.Lines.end());
  source.Lines.clear();
  source.Selected = -1;
  if (target.Selected < 0 && !target.Lines.empty()) target.Selected = 0;
}

void TFieldListPair::Drop(int from, int fromIndex, int to, int toIndex) {
  TList& source = lists_[from];
  TList& target = lists_[to];
  if (fromIndex < 0 || fromIndex >= static_cast<int>(source.Lines.size())) return;
  if (toIndex < 0 || toIndex >= static_cast<int>(target.Lines.size()))
    toIndex = static_cast<int>(target.Lines.size()) - 1;
  if (from == to) {
    if (toIndex >= 0)
      std::swap(source.Lines[static_cast<size_t>(fromIndex)], source.Lines[static_cast<size_t>(toIndex)]);
    return;
  }
  const std::string text = source.Lines[static_cast<size_t>(fromIndex)];
  target.Lines.insert(target.Lines.begin() + std::max(toIndex, 0), text);
  source.Lines.erase(source.Lines.begin() + fromIndex);
  if (source.Selected >= static_cast<int>(source.Lines.size()))
    source.Selected = static_cast<int>(source.Lines.size()) - 1;
}

void TFieldListPair::SelectFirst() {
  for (TList& list : lists_) list.Selected = list.Lines.empty() ? -1 : 0;
}

TFieldListsPanel::TFieldListsPanel(const std::string& leftTitle, const std::string& rightTitle, QWidget* parent)
    : QWidget(parent) {
  const std::string titles[2]{leftTitle, rightTitle};
  for (int i = 0; i < 2; ++i) {
    labels_[i] = new QLabel(QString::fromStdString(titles[i]), this);
    lists_[i] = new QListWidget(this);
    lists_[i]->setObjectName(i == 0 ? QStringLiteral("ListBox1") : QStringLiteral("ListBox2"));
    lists_[i]->setDragDropMode(QAbstractItemView::DragDrop);
    lists_[i]->setDefaultDropAction(Qt::MoveAction);
    lists_[i]->viewport()->installEventFilter(this);
    connect(lists_[i], &QListWidget::currentRowChanged, this, [this, i](int row) {
      if (!filling_ && OnSelect) OnSelect(i, row);
    });
  }
  const char* captions[4]{"<", "<<", ">>", ">"};
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
    buttons_[i]->setAutoDefault(false);
  }
  setMinimumSize(300, 160);
}

void TFieldListsPanel::Show(const TFieldListPair& pair) {
  filling_ = true;
  for (int i = 0; i < 2; ++i) {
    lists_[i]->clear();
    for (const std::string& line : pair.List(i).Lines) lists_[i]->addItem(QString::fromStdString(line));
    lists_[i]->setCurrentRow(pair.List(i).Selected);
  }
  filling_ = false;
}

bool TFieldListsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Drop) return QWidget::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  const int to = watched == lists_[0]->viewport() ? 0 : 1;
  const int from = drop->source() == lists_[0] ? 0 : drop->source() == lists_[1] ? 1 : -1;
  // The lists show the model: the dialog moves the entry, the list is refilled.
  drop->setDropAction(Qt::IgnoreAction);
  drop->accept();
  if (from >= 0 && OnDrop) {
    const QModelIndex target = lists_[to]->indexAt(drop->position().toPoint());
    OnDrop(from, lists_[from]->currentRow(), to, target.isValid() ? target.row() : -1);
  }
  return true;
}

void TFieldListsPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both lists share the width but for the button column.
  const int w = (width() - 60) / 2;
  const int labelHeight = 18;
  const int listHeight = height() - labelHeight - 4;
  labels_[0]->setGeometry(0, 0, w, labelHeight);
  lists_[0]->setGeometry(0, labelHeight + 2, w, listHeight);
  labels_[1]->setGeometry(w + 55, 0, w, labelHeight);
  lists_[1]->setGeometry(w + 55, labelHeight + 2, w, listHeight);
  for (int i = 0; i < 4; ++i) buttons_[i]->setGeometry(w + 5, labelHeight + 10 + i * 32, 45, 28);
}

}  // namespace vq
