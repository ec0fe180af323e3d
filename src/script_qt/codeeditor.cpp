#include "script_qt/codeeditor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <map>
#include <optional>
#include <sstream>
#include <vector>

// Resources of a static library are registered by hand, outside any namespace.
static void InitSchemeResources() { Q_INIT_RESOURCE(schemes); }

namespace vq {

namespace {

constexpr const char* kPopupName = "SynEditPopup";
constexpr const char* kTargetProperty = "vqSynEditTarget";

// The form an editor belongs to: its top-level window.
QWidget* FormOf(QWidget* widget) { return widget != nullptr ? widget->window() : nullptr; }

QsciScintilla* TargetOf(QMenu* popup) {
  return qobject_cast<QsciScintilla*>(popup->property(kTargetProperty).value<QObject*>());
}

QMenu* MakePopup(QWidget* form) {
  auto* popup = new QMenu(form);
  popup->setObjectName(kPopupName);
  struct TButton {
    const char* Name;
    const char* Caption;
    bool GroupStart;
    void (*Act)(QsciScintilla*);
  };
  static const TButton buttons[] = {
      {"SynEditUndo", "Undo", false, [](QsciScintilla* e) { e->undo(); }},
      {"SynEditCut", "Cut", true, [](QsciScintilla* e) { e->cut(); }},
      {"SynEditCopy", "Copy", false, [](QsciScintilla* e) { e->copy(); }},
      {"SynEditPaste", "Paste", false, [](QsciScintilla* e) { e->paste(); }},
      {"SynEditDelete", "Delete", false, [](QsciScintilla* e) { e->removeSelectedText(); }},
      {"SynEditSelectAll", "Select All", true, [](QsciScintilla* e) { e->selectAll(); }},
  };
  for (const TButton& b : buttons) {
    if (b.GroupStart && !popup->actions().isEmpty()) popup->addSeparator();
    QAction* action = popup->addAction(QString::fromUtf8(b.Caption));
    action->setObjectName(b.Name);
    auto act = b.Act;
    QObject::connect(action, &QAction::triggered, popup, [popup, act] {
      if (QsciScintilla* editor = TargetOf(popup)) act(editor);
    });
  }
  return popup;
}

// The one object that takes the right-button release over every code editor.
class TSynEditMouseUp : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
      return false;
    auto* editor = qobject_cast<QsciScintilla*>(watched->parent());
    QMenu* popup = editor != nullptr ? SynEditPopupOf(editor) : nullptr;
    if (popup == nullptr) return false;
    popup->setProperty(kTargetProperty, QVariant::fromValue<QObject*>(editor));
    popup->popup(QCursor::pos());
    return true;
  }
};

TSynEditMouseUp& MouseUp() {
  static auto* handler = new TSynEditMouseUp;
  return *handler;
}

struct TStyleLine {
  int Style;
  QColor Color;
  bool Bold = false;
  bool Italic = false;
};

std::string TrimmedCopy(std::string s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The styles of a scheme text; nothing when any line is bad.
std::optional<std::vector<TStyleLine>> ParseScheme(QsciLexer* lexer, const std::string& text) {
  std::map<std::string, int> styles;
  for (int style = 0; style < 128; ++style) {
    const QString d = lexer->description(style);
    if (!d.isEmpty()) styles.emplace(d.toLower().toStdString(), style);
  }
  std::vector<TStyleLine> result;
  std::istringstream in(text);
  std::string line;
  bool headed = false;
  while (std::getline(in, line)) {
    line = TrimmedCopy(line);
    if (line.empty() || line[0] == ';') continue;
    if (!headed) {
      if (line != "[Highlighter Scheme]") return std::nullopt;
      headed = true;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const auto style = styles.find(QString::fromStdString(TrimmedCopy(line.substr(0, eq))).toLower().toStdString());
    if (style == styles.end()) return std::nullopt;
    TStyleLine s{style->second, {}};
    std::istringstream parts(line.substr(eq + 1));
    std::string part;
    bool first = true;
    while (std::getline(parts, part, ',')) {
      part = TrimmedCopy(part);
      if (first) {
        s.Color = QColor(QString::fromStdString(part));
        if (part.size() != 7 || part[0] != '#' || !s.Color.isValid()) return std::nullopt;
        first = false;
      } else if (part == "bold") {
        s.Bold = true;
      } else if (part == "italic") {
        s.Italic = true;
      } else {
        return std::nullopt;
      }
    }
    if (first) return std::nullopt;
    result.push_back(s);
  }
  if (!headed) return std::nullopt;
  return result;
}

}  // namespace

void SetUpCodeEditor(QsciScintilla* editor) {
  auto* lexer = new QsciLexerPascal(editor);
  lexer->setColor(QColor(0x00, 0x80, 0x00), QsciLexerPascal::SingleQuotedString);
  for (int comment : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine})
    lexer->setColor(QColor(0x80, 0x80, 0x80), comment);
  lexer->setColor(QColor(0x00, 0x00, 0x80), QsciLexerPascal::Keyword);
  editor->setLexer(lexer);
  editor->setMarginType(0, QsciScintilla::NumberMargin);
  editor->setMarginLineNumbers(0, true);
  editor->setMarginWidth(0, QStringLiteral("00000"));
  editor->setTabWidth(2);
  editor->setIndentationsUseTabs(true);
  editor->setTabIndents(true);
  editor->setAutoIndent(true);
  // The horizontal bar only when a line is wider than the editor.
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
}

QMenu* SynEditPopupOf(QWidget* widget) {
  QWidget* form = FormOf(widget);
  return form != nullptr ? form->findChild<QMenu*>(kPopupName, Qt::FindDirectChildrenOnly) : nullptr;
}

void AttachSynEditPopup(QsciScintilla* editor) {
  if (QWidget* form = FormOf(editor); form != nullptr && SynEditPopupOf(form) == nullptr) MakePopup(form);
  // Our popup, not the editor's own one.
  editor->setContextMenuPolicy(Qt::PreventContextMenu);
  editor->viewport()->installEventFilter(&MouseUp());
}

bool LoadHighlighterSchemeText(QsciLexer* lexer, const std::string& text) {
  const auto styles = ParseScheme(lexer, text);
  if (!styles) return false;
  for (const TStyleLine& s : *styles) {
    lexer->setColor(s.Color, s.Style);
    QFont font = lexer->font(s.Style);
    font.setBold(s.Bold);
    font.setItalic(s.Italic);
    lexer->setFont(font, s.Style);
  }
  return true;
}

bool LoadHighlighterScheme(QsciLexer* lexer, const std::string& name) {
  InitSchemeResources();
  QFile file(QStringLiteral(":/highlighter/") + QString::fromStdString(name));
  if (name.empty() || name.find('/') != std::string::npos || !file.open(QIODevice::ReadOnly)) return false;
  return LoadHighlighterSchemeText(lexer, file.readAll().toStdString());
}

}  // namespace vq
