#include "inspector/editors/colourcombo.h"

#include <QCollator>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

#include "core/text/localize.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/fixedlists.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

struct TStandardColour {
  const char* Name;
  std::int32_t Value;  // 00BBGGRR
};
constexpr TStandardColour kStandardColours[] = {
    {"Black", 0x000000},      {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},       {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},     {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},       {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"MoneyGreen", 0xC0DCC0}, {"SkyBlue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"MedGray", 0xA4A0A0}};

// A blank before each capital but the first ("MoneyGreen" reads "Money
// Green"), then the program's translation; a name whose second character is
// a capital already is kept as it is.
std::string SpacedName(const std::string& name) {
  if (name.size() > 1 && name[1] >= 'A' && name[1] <= 'Z') return name;
  std::string spaced;
  for (size_t i = 0; i < name.size(); ++i) {
    if (i > 0 && name[i] >= 'A' && name[i] <= 'Z') spaced += ' ';
    spaced += name[i];
  }
  return Translate(spaced);
}

std::string HexName(std::int32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<std::uint32_t>(colour));
  return text;
}

QWidget* MakeColourCombo(QWidget* parent, TvqPropertyEditor*, const std::function<void(int)>& buttonClick) {
  return new TvqColorComboBox(parent, buttonClick);
}

QVariant ColourDecoration(const std::string& value) {
  std::int32_t colour = 0;
  if (SameText(Trim(value), EmptyColourText())) return ColourSwatch(kEmptyColour);
  if (!TryStrToInt(Trim(value), colour)) return {};
  return ColourSwatch(colour);
}

}  // namespace

std::vector<std::pair<std::string, std::int32_t>> ColourList() {
  std::vector<std::pair<std::string, std::int32_t>> list;
  for (const TStandardColour& c : kStandardColours) list.emplace_back(SpacedName(c.Name), c.Value);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(list.begin(), list.end(), [&collator](const auto& a, const auto& b) {
    return collator.compare(QString::fromStdString(a.first), QString::fromStdString(b.first)) < 0;
  });
  list.insert(list.begin(), {EmptyColourText(), kEmptyColour});
  // The mappings are reference items: a designer run without the references
  // lists the colours alone.
  if (AllReferences() == nullptr) return list;
  for (const auto& [caption, value] : ColourMappingEntries())
    list.emplace_back(caption, static_cast<std::int32_t>(value));
  return list;
}

std::string ColourValueText(const std::string& value) {
  std::int32_t colour = 0;
  if (!TryStrToInt(Trim(value), colour)) return value;
  for (const auto& [name, listed] : ColourList())
    if (listed == colour) return name;
  return HexName(colour);
}

QPixmap ColourSwatch(std::int32_t colour) {
  QPixmap swatch(16, 12);
  QPainter painter(&swatch);
  const QColor frame(0x80, 0x80, 0x80);
  if (colour == kEmptyColour || (static_cast<std::uint32_t>(colour) & 0xFF000000u) != 0) {
    // No colour, a system colour or a mapping: no swatch of its own.
    swatch.fill(Qt::white);
    QFont bold = painter.font();
    bold.setBold(true);
    bold.setPixelSize(10);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(swatch.rect(), Qt::AlignCenter, QStringLiteral("?"));
  } else {
    const auto bgr = static_cast<std::uint32_t>(colour);
    swatch.fill(QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
  }
  painter.setPen(frame);
  painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  return swatch;
}

TvqColorComboBox::TvqColorComboBox(QWidget* parent, const std::function<void(int button)>& buttonClick)
    : QComboBox(parent) {
  setObjectName("TvqColorComboBox");
  // A typed whole number is a colour too.
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setProperty(kComboValueData, true);
  setIconSize(QSize(16, 12));
  for (const auto& [name, colour] : ColourList())
    addItem(QIcon(ColourSwatch(colour)), QString::fromStdString(name), QString::number(colour));
  if (!buttonClick) return;
  auto* layout = new QHBoxLayout(this);
  // Clear of the drop-down arrow.
  layout->setContentsMargins(0, 0, 20, 0);
  layout->addStretch();
  auto* dialog = new QToolButton(this);
  dialog->setObjectName("btnColourDialog");
  dialog->setText(QStringLiteral("…"));
  dialog->setCursor(Qt::ArrowCursor);
  layout->addWidget(dialog);
  connect(dialog, &QToolButton::clicked, this, [buttonClick] { buttonClick(1); });
}

void RegisterColourEditProperties() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterInPlaceEditor(TvqColorComboBoxProperties(), &MakeColourCombo);
  RegisterValueDecoration(TvqColorComboBoxProperties(), &ColourDecoration);
  RegisterValueText(TvqColorComboBoxProperties(), &ColourValueText);
}

}  // namespace vq
