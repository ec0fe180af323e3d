#include "shell/frame/styleseditor.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/text/localize.h"
#include "rtl/sysutils.h"
#include "shell/frame/datamodule.h"
#include "shell/frame/mainframe.h"
#include "ui/dialogs.h"
#include "ui/messageform.h"

namespace vq {

namespace {

constexpr const char* kCubeFonts[] = {"DefaultFont",  "FormFont",       "DataFont",    "DimFilterFont", "DimFont",
                                      "DimTitleFont", "GrandTotalFont", "HeadingFont", "TitleFont",     "TotalFont"};

TvqStyle* StyleNamed(const std::string& name) {
  for (TvqStyle& s : CommonData().Styles)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

}  // namespace

const std::vector<TStyleRecord>& InitStyleTable() {
  static const std::vector<TStyleRecord> table = [] {
    std::vector<TStyleRecord> t = {
        {0, "", "VQ7 Login Form"},
        {1, "fmEnter.esMain.Style", "View Controls"},
        {1, "fmEnter.esEdit.Style", "Input Controls"},
        {0, "", "Main VQ7 Form"},
        {1, "dmCommon.stMainFormMainMenu", "Main Menu"},
        {1, "dmCommon.stMDIWindowsList", "MDI Windows Panel"},
        {0, "", "Object Inspector"},
        {1, "dmCommon.stBackground", "Background"},
        {1, "dmCommon.stCategory", "Category"},
        {1, "dmCommon.stContent", "Content"},
        {1, "dmCommon.stHeader", "Header"},
        {1, "dmCommon.stInactive", "Inactive"},
        {1, "dmCommon.stReadOnlyHeader", "Read Only Header"},
        {1, "dmCommon.stReadOnlyContent", "Read Only Content"},
        {1, "dmCommon.stFooter", "Footer"},
        {1, "dmCommon.stGroup", "Group"},
        {1, "dmCommon.stGroupBox", "Group Box"},
        {1, "dmCommon.stIncSearch", "Inc Search"},
        {1, "dmCommon.stIndicator", "Indicator"},
        {1, "dmCommon.stPreview", "Preview"},
        {1, "dmCommon.stInvalidValueHeader", "Invalid Value Header"},
        {1, "dmCommon.TabImages", "Tab Images"},
        {1, "dmCommon.stSelection", "Selection"},
        {0, "", "References Editor"},
        {1, "dmCommon.stRefEditMain", "Main (Tool Bar, Menu, etc"},
        {1, "dmCommon.stRefEditList", "List View"},
        {1, "dmCommon.stRefEditTree", "Tree View"},
        {0, "", "Cube DLL"},
    };
    for (const char* font : kCubeFonts) {
      const std::string name = std::string("stCubeDLL") + font;
      if (StyleNamed(name) == nullptr) {
        TvqStyle style;
        style.Name = name;
        style.HasFont = true;
        CommonData().Styles.push_back(style);
      }
      StyleNamed(name)->FontName = "Arial";
      t.push_back({1, "dmCommon.Styles." + name, font});
    }
    return t;
  }();
  return table;
}

TvqStyle* FindStyleByPath(const std::string& path) {
  for (const char* prefix : {"dmCommon.Styles.", "dmCommon."}) {
    const std::string p = prefix;
    if (path.size() > p.size() && path.compare(0, p.size(), p) == 0 && path.find('.', p.size()) == std::string::npos)
      return StyleNamed(path.substr(p.size()));
  }
  return nullptr;
}

std::vector<std::string> StyleProperties() {
  return {"Color", "TextColor", "Font.Name", "Font.Height", "Font.Size", "Font.Color", "Font.Pitch", "Font.Style"};
}

namespace {

constexpr const char* kPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr const char* kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
// The height in pixels of a point size, and back, at the screen's 96 pixels per inch.
constexpr int kPixelsPerInch = 96;

std::string FontStyleText(std::uint8_t style) {
  std::string text;
  for (int bit = 0; bit < 4; ++bit)
    if (style & (1 << bit)) text += std::string(text.empty() ? "" : ",") + kStyleNames[bit];
  return "[" + text + "]";
}

// "[fsBold, fsItalic]" or "fsBold,fsItalic"; an unknown name raises.
std::uint8_t ParseFontStyle(std::string text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '[') text.erase(0, 1);
  if (!text.empty() && text.back() == ']') text.pop_back();
  std::uint8_t style = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string name = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    int bit = 0;
    while (bit < 4 && !SameText(name, kStyleNames[bit])) ++bit;
    if (bit == 4) throw EConvertError("'" + name + "' is not a font style");
    style |= std::uint8_t(1 << bit);
  }
  return style;
}

}  // namespace

std::string StyleValue(const TvqStyle& style, const std::string& property) {
  if (property == "Color") return std::to_string(style.Color);
  if (property == "TextColor") return std::to_string(style.TextColor);
  if (property == "Font.Name") return style.FontName;
  if (property == "Font.Height") return std::to_string(style.FontHeight);
  if (property == "Font.Size") return std::to_string(MulDiv(-style.FontHeight, 72, kPixelsPerInch));
  if (property == "Font.Color") return std::to_string(style.FontColor);
  if (property == "Font.Pitch") return kPitchNames[style.FontPitch < 3 ? style.FontPitch : 0];
  if (property == "Font.Style") return FontStyleText(style.FontStyle);
  return {};
}

void SetStyleValue(TvqStyle& style, const std::string& property, const std::string& text) {
  if (property == "Color") {
    style.Color = StrToInt(Trim(text));
  } else if (property == "TextColor") {
    style.TextColor = StrToInt(Trim(text));
  } else if (property == "Font.Name") {
    style.FontName = Trim(text);
  } else if (property == "Font.Height") {
    style.FontHeight = StrToInt(Trim(text));
  } else if (property == "Font.Size") {
    style.FontHeight = -MulDiv(StrToInt(Trim(text)), kPixelsPerInch, 72);
  } else if (property == "Font.Color") {
    style.FontColor = StrToInt(Trim(text));
  } else if (property == "Font.Pitch") {
    std::uint8_t pitch = 0;
    while (pitch < 3 && !SameText(Trim(text), kPitchNames[pitch])) ++pitch;
    if (pitch == 3) throw EConvertError("'" + Trim(text) + "' is not a font pitch");
    style.FontPitch = pitch;
  } else if (property == "Font.Style") {
    style.FontStyle = ParseFontStyle(text);
  } else {
    return;
  }
  if (property.rfind("Font.", 0) == 0) style.HasFont = true;
}

TfmStylesEditor::TfmStylesEditor(QWidget* parent) : QWidget(parent) {
  setObjectName("TfmStylesEditor");
  setWindowTitle(QString::fromStdString(Translate("View Styles Editor")));
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  tree_ = new QTreeWidget(split);
  tree_->setObjectName("tvEditStyles");
  tree_->setHeaderHidden(true);
  inspector_ = new QTableWidget(0, 2, split);
  inspector_->setObjectName("oiInsp");
  inspector_->horizontalHeader()->setStretchLastSection(true);
  inspector_->verticalHeader()->hide();
  inspector_->setHorizontalHeaderLabels(
      {QString::fromStdString(Translate("Property")), QString::fromStdString(Translate("Value"))});
  layout->addWidget(split);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QString::fromStdString(Translate("OK")), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QString::fromStdString(Translate("Cancel")), QDialogButtonBox::RejectRole);
  ok_->setObjectName("btnOK");
  cancel_->setObjectName("btnCancel");
  layout->addWidget(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  const std::vector<TStyleRecord>& table = InitStyleTable();
  for (const TStyleRecord& r : table)
    if (TvqStyle* style = FindStyleByPath(r.Path)) opening_.emplace_back(style, *style);
  QTreeWidgetItem* group = nullptr;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TStyleRecord& r = table[i];
    auto* node = r.Level == 0 || group == nullptr ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(group);
    if (r.Level == 0) group = node;
    node->setText(0, QString::fromStdString(Translate(r.Caption)));
    node->setData(0, Qt::UserRole, int(i));
  }
  tree_->expandAll();
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowSelected(); });
  connect(inspector_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    TvqStyle* style = Selected();
    if (filling_ || style == nullptr || column != 1) return;
    const std::string property = StyleProperties()[size_t(row)];
    try {
      SetStyleValue(*style, property, inspector_->item(row, 1)->text().toStdString());
    } catch (const Exception&) {
      // The user hears why the value did not take before the style's own comes back.
      ShowErrorMessage(this, std::current_exception(), "", false);
    }
    filling_ = true;
    inspector_->item(row, 1)->setText(QString::fromStdString(StyleValue(*style, property)));
    filling_ = false;
  });
  resize(560, 480);
}

void TfmStylesEditor::Accept() { CloseWindow(); }

void TfmStylesEditor::Cancel() {
  for (auto& [style, value] : opening_) *style = value;
  opening_.clear();
  CloseWindow();
}

void TfmStylesEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfmStylesEditor::CloseWindow() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
}

TvqStyle* TfmStylesEditor::Selected() const {
  QTreeWidgetItem* current = tree_->currentItem();
  if (current == nullptr) return nullptr;
  return FindStyleByPath(InitStyleTable()[size_t(current->data(0, Qt::UserRole).toInt())].Path);
}

void TfmStylesEditor::Select(int record) {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == record) tree_->setCurrentItem(*it);
}

void TfmStylesEditor::ShowSelected() {
  filling_ = true;
  inspector_->setRowCount(0);
  if (TvqStyle* style = Selected()) {
    const std::vector<std::string> props = StyleProperties();
    inspector_->setRowCount(static_cast<int>(props.size()));
    for (std::size_t i = 0; i < props.size(); ++i) {
      auto* name = new QTableWidgetItem(QString::fromStdString(props[i]));
      name->setFlags(name->flags() & ~Qt::ItemIsEditable);
      inspector_->setItem(int(i), 0, name);
      inspector_->setItem(int(i), 1, new QTableWidgetItem(QString::fromStdString(StyleValue(*style, props[i]))));
    }
  }
  filling_ = false;
}

TfmStylesEditor& ShowStylesEditor(TfmMain& frame) {
  // The frame's window closes with WA_DeleteOnClose and frees the editor in it.
  return *frame.openMdiWindow<TfmStylesEditor>(1);
}

}  // namespace vq
