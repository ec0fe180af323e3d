// The graphic layout editor's window: the document's datasets and fields in
// the user's names, the document text, "ATTR" that appends a picked
// attribute to the memo at the caret when it lies on a data band, the
// preview and OK/Cancel. It shows TdmGraphMaket and forwards input to it.
// GUI thread only.
#pragma once

#include <QDialog>

class QToolButton;
class QTreeWidget;
class QsciScintilla;

namespace vq {

class TdmGraphMaket;

class TfmGraphMaket : public QDialog {
  Q_OBJECT

 public:
  explicit TfmGraphMaket(TdmGraphMaket& module, QWidget* parent = nullptr);
  TdmGraphMaket& Module() { return module_; }
  QsciScintilla* Editor() const { return editor_; }
  QTreeWidget* DataTree() const { return tree_; }
  QToolButton* AttrButton() const { return attr_; }
  QToolButton* PreviewButton() const { return preview_; }

  // The editor's caret line (from 0).
  int CaretLine() const;
  void SetCaretLine(int line);
  // "ATTR": the picker for the memo at the caret; nothing off a data band.
  void InsertAttribute();
  // The current text run over the document's data into the preview; an
  // error is shown.
  void ShowPreview();
  // OK: a text that is no graphic document is shown and keeps the window open.
  void accept() override;
  bool RunModal() { return exec() == QDialog::Accepted; }

 private:
  void ReloadText();

  TdmGraphMaket& module_;
  QTreeWidget* tree_;
  QsciScintilla* editor_;
  QToolButton* attr_;
  QToolButton* preview_;
};

}  // namespace vq
