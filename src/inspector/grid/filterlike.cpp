#include "inspector/grid/filterlike.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "core/text/localize.h"
#include "inspector/grid/filterlikeform.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"

namespace vq {

bool RunLikeFilterDialog(const std::string& caption, std::string& text) {
  TfmFilterLike form(caption, text);
  if (form.exec() != QDialog::Accepted) return false;
  text = form.Fragment();
  return true;
}

bool SupportsLikeFilter(TvqEditPropertiesClass properties, TvqGridValueType valueType) {
  if (!properties) return false;
  if (valueType != TvqGridValueType::Text && valueType != TvqGridValueType::WideText) return false;
  switch (properties->Kind) {
    case TvqEditKind::Text:
    case TvqEditKind::Button:
    case TvqEditKind::Combo:
    case TvqEditKind::MRU:
    case TvqEditKind::Memo:
    case TvqEditKind::Mask:
    case TvqEditKind::MultiStringsSelect:
    case TvqEditKind::CheckCombo:
      return true;
    default:
      return false;
  }
}

std::string LikeFilterFragment(const TvqFilterCriteria& criteria, const TvqPropertyColumn* column) {
  for (const TvqFilterCondition& c : criteria.Conditions) {
    if (c.Column != column || c.Value.VarType() != varString) continue;
    std::string text = c.Value.AsString();
    if (!text.empty() && text.front() == '%') text.erase(0, 1);
    if (!text.empty() && text.back() == '%') text.pop_back();
    return text;
  }
  return {};
}

void SetLikeFilterCondition(TvqFilterCriteria& criteria, TvqPropertyColumn* column, const std::string& fragment) {
  criteria.RootOperator = "and";
  std::erase_if(criteria.Conditions, [&](const TvqFilterCondition& c) { return c.Column == column; });
  TvqFilterCondition condition;
  condition.Column = column;
  condition.Operator = "like";
  const std::string value = "%" + fragment + "%";
  condition.Value = Variant(value);
  condition.DisplayText = value.empty() ? Translate("blank") : value;
  criteria.Conditions.push_back(std::move(condition));
}

bool ShowLikeFilter(TUserDialogs& dialogs, TvqFilterCriteria& criteria, TvqPropertyColumn* column,
                    const std::string& columnCaption) {
  if (!column || !SupportsLikeFilter(column->Properties, column->ValueType)) return false;
  std::string fragment = LikeFilterFragment(criteria, column);
  if (!dialogs.RunModal(&RunLikeFilterDialog, columnCaption, fragment)) return false;
  SetLikeFilterCondition(criteria, column, fragment);
  return true;
}

bool LikeMatches(std::string_view text, std::string_view pattern) {
  // Iterative matching with one backtrack point per "%": linear in practice.
  size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '%') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '_' || same(pattern[p], text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '%') ++p;
  return p == pattern.size();
}

// --- the dialog ------------------------------------------------------------------

QWidget* LikeFilterParentWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) return nullptr;
  return QApplication::activeWindow();
}

TfmFilterLike::TfmFilterLike(const std::string& columnCaption, const std::string& fragment)
    : QDialog(LikeFilterParentWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("fmFilterLike");
  setWindowTitle(QString::fromStdString(Translate("Fragment Filter")));
  lblTitle = new QLabel(QString::fromStdString(Format(Translate("Show rows where %s contains:"), {columnCaption})));
  FEdit = new QLineEdit(QString::fromStdString(fragment));
  btnOK = new QPushButton(QString::fromStdString(Translate("OK")));
  btnCancel = new QPushButton(QString::fromStdString(Translate("Cancel")));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle);
  layout->addWidget(FEdit);
  layout->addLayout(buttons);
  resize(279, 99);
}

std::string TfmFilterLike::Fragment() const { return FEdit->text().toStdString(); }

}  // namespace vq
