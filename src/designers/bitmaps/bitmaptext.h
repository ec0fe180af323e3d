// The bitmap editor's text window "Text" (TfmText): a tool window that stays
// on top with the memo whose lines the text tool lays out, a font button and
// the three alignment buttons. Every change of the text, the font or the
// alignment calls OnTextChange; its placement is kept when it hides. GUI
// thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "designers/bitmaps/bitmapeditmodel.h"

class QAction;
class QPlainTextEdit;

namespace vq {

class TfmText : public QWidget {
  Q_OBJECT

 public:
  explicit TfmText(QWidget* parent = nullptr);

  std::vector<std::string> Lines() const;
  const TTextFont& Font() const { return font_; }
  TTextAlign Align() const { return align_; }
  // Empties the memo without telling OnTextChange (a new text starts).
  void Clear();
  void SetFont(const TTextFont& font);
  QPlainTextEdit* Memo() const { return memo_; }
  // tbFont, tbLeft, tbCenter, tbRight.
  QAction* Button(const char* name) const;

  std::function<void()> OnTextChange;
  // Where the window keeps its placement between runs: user.ini of the
  // program's store folder, section "TfmText".
  static std::string PlacementFile();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Hiding keeps the placement.
  void hideEvent(QHideEvent* event) override;

 private:
  void Changed();
  void SetAlign(TTextAlign align);

  QPlainTextEdit* memo_ = nullptr;
  TTextFont font_;
  TTextAlign align_ = TTextAlign::Left;
  bool quiet_ = false;
};

// The font dialog of the text window; false when cancelled.
bool ChooseTextFont(TTextFont& font);

}  // namespace vq
