#include "refedit/forms/periodsview.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/text/charsets.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/model/basetypes.h"
#include "domain/settings/periods.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "ui/iconutils.h"

namespace vq {

namespace {

// A period's colour (stored as 0x00BBGGRR), white for free time or none set.
QColor PeriodColor(TReferentItem* period) {
  auto* visual = dynamic_cast<TCustomVisualNamedClassifierItem*>(period);
  if (visual == nullptr) return Qt::white;
  const int32_t c = static_cast<int32_t>(visual->GetBColor());
  if (c == clNoColor || c < 0) return QColor(0xC0, 0xC0, 0xC0);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::string CaptionOf(TReferentItem* period) { return period ? period->GetName() : std::string(); }

}  // namespace

// --- timelines

void TDayTimeline::Reset() { entries_ = {{0, nullptr}, {kDaySeconds, nullptr}}; }

void TDayTimeline::Insert(int start, int end, TReferentItem* period) {
  // The last entry not after the start.
  int at = -1;
  for (int i = 0; i < static_cast<int>(entries_.size()) && entries_[size_t(i)].Seconds <= start; ++i) at = i;
  if (at < 0) {
    entries_.insert(entries_.begin(), {start, period});
    at = 0;
  } else if (entries_[size_t(at)].Period == nullptr) {
    if (entries_[size_t(at)].Seconds == start) {
      entries_[size_t(at)].Period = period;
    } else {
      entries_.insert(entries_.begin() + at + 1, {start, period});
      ++at;
    }
  }
  // Free stretches up to the end become the period's.
  int next = at + 1;
  for (; next < static_cast<int>(entries_.size()) && entries_[size_t(next)].Seconds < end; ++next)
    if (entries_[size_t(next)].Period == nullptr) entries_[size_t(next)].Period = period;
  if (next >= static_cast<int>(entries_.size())) {
    entries_.push_back({end, period});
  } else if (next == static_cast<int>(entries_.size()) - 1 && end == kDaySeconds) {
    entries_[size_t(next)].Period = period;
  } else if (entries_[size_t(next - 1)].Period == period && end < entries_[size_t(next)].Seconds) {
    entries_.insert(entries_.begin() + next, {end, nullptr});
  }
}

std::vector<TDayTimeline::TRun> TDayTimeline::Runs() const {
  std::vector<TRun> runs;
  const std::size_t n = entries_.size();
  for (std::size_t k = 0; k < n;) {
    std::size_t m = k + 1;
    while (m < n && entries_[m].Period == entries_[k].Period) ++m;
    const int end = m < n ? entries_[m].Seconds : entries_[n - 1].Seconds;
    if (end > entries_[k].Seconds) runs.push_back({entries_[k].Seconds, end, entries_[k].Period});
    k = m;
  }
  return runs;
}

std::vector<TReferentItem*> TDayTimeline::Objects() const {
  std::vector<TReferentItem*> objects;
  for (const TEntry& e : entries_)
    if (std::find(objects.begin(), objects.end(), e.Period) == objects.end()) objects.push_back(e.Period);
  std::stable_sort(objects.begin(), objects.end(), [](TReferentItem* a, TReferentItem* b) {
    if ((a == nullptr) != (b == nullptr)) return a == nullptr;
    return CompareText(CaptionOf(a), CaptionOf(b)) < 0;
  });
  return objects;
}

std::string TimeText(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void TMonthInfo::Build(TPeriod* period, int year, int month) {
  for (TDayTimeline& day : days_) day.Reset();
  if (period == nullptr) return;
  const int length = QDate(year, month, 1).daysInMonth();
  for (int d = 1; d <= length; ++d) {
    const double from = EncodeDate(year, month, d).Value();
    TIntervalArr intervals;
    if (!period->GetIntervals(TDateTime(from), TDateTime(from + 1), intervals)) continue;
    auto seconds = [from](TDateTime t) {
      return std::clamp(static_cast<int>(std::lround((t.Value() - from) * kDaySeconds)), 0, kDaySeconds);
    };
    for (const TInterval& i : intervals) days_[size_t(d - 1)].Insert(seconds(i.first), seconds(i.second), period);
  }
}

QDate MoveMonths(const QDate& date, int months) {
  const QDate first = QDate(date.year(), date.month(), 1).addMonths(months);
  return QDate(first.year(), first.month(), std::min(date.day(), first.daysInMonth()));
}

// --- detail icons

std::string PeriodDetailImageKey(const TPeriodDetail& detail) {
  std::string key = "PRD_";
  for (int bit = 0; bit <= dfExcPeriod; ++bit)
    if (detail.GetDateFlag(bit)) key += std::to_string(bit);
  if (detail.GetDateFlag(dfDayOfWeek) && detail.FDaysOfWeek.Bits() == 0) key += "edw";
  return key;
}

std::vector<std::string> PeriodDetailIconLayers(const TPeriodDetail& detail) {
  if (detail.GetDateFlag(dfExcPeriod)) return {"PRD_REMOVED"};
  std::vector<std::string> layers{"PRD_EMPTY"};
  const uint32_t flags = detail.FDateFlags.Bits();
  const bool noDays = detail.GetDateFlag(dfDayOfWeek) && detail.FDaysOfWeek.Bits() == 0;
  if (flags == (1u << dfTime))
    layers.push_back("PRD_CLOCK");
  else if (flags != 0 && !noDays)
    layers.push_back("PRD_CALENDAR");
  if (!detail.GetDateFlag(dfYear)) layers.push_back("PRD_EXCLUDEYEAR");
  if (!detail.GetDateFlag(dfMonth)) layers.push_back("PRD_EXCLUDEMONTH");
  const bool start = detail.GetDateFlag(dfStartDate), end = detail.GetDateFlag(dfEndDate);
  if (start && end)
    layers.push_back("PRD_STARTEND");
  else if (start)
    layers.push_back("PRD_START");
  else if (end)
    layers.push_back("PRD_END");
  if (detail.GetDateFlag(dfDayOfWeek)) layers.push_back("PRD_DAYOFWEEK");
  return layers;
}

namespace {
std::map<std::string, int>& LocalImages() {
  static std::map<std::string, int> images;
  return images;
}
}  // namespace

int DefaultFindPeriodImage(const std::string& key) {
  auto it = LocalImages().find(key);
  return it == LocalImages().end() ? -1 : it->second;
}

int DefaultAddPeriodImage(const std::string& key, const QImage&, const QImage&) {
  const int index = static_cast<int>(LocalImages().size());
  LocalImages()[key] = index;
  return index;
}

int PeriodDetailImageIndex(const TPeriodDetail& detail) {
  const std::string key = PeriodDetailImageKey(detail);
  if (const int found = FindPeriodImageHook(key); found >= 0) return found;
  QImage icons[2];
  const int sizes[2] = {16, 32};
  for (int s = 0; s < 2; ++s) {
    icons[s] = QImage(sizes[s], sizes[s], QImage::Format_ARGB32);
    icons[s].fill(Qt::transparent);
    for (const std::string& layer : PeriodDetailIconLayers(detail)) {
      const QImage overlay = LoadBestResIcon(layer, sizes[s], 32, sizes[s]);
      if (!overlay.isNull()) ImposeIcon(icons[s], overlay);
    }
  }
  return AddPeriodImageHook(key, icons[0], icons[1]);
}

// --- the visualizer

// The calendar whose day cells carry the stripes of the day's periods.
class TPeriodsCalendar : public QCalendarWidget {
 public:
  TPeriodsCalendar(TMonthInfo& month, QWidget* parent) : QCalendarWidget(parent), month_(month) {}

 protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override {
    if (date.month() != monthShown() || date.year() != yearShown()) {
      painter->fillRect(rect, palette().color(QPalette::Button));
      return;
    }
    painter->setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter->drawRect(rect.adjusted(2, 2, -2, -2));
    const QRect cell = rect.adjusted(3, 3, -3, -3);
    const std::vector<TReferentItem*> objects = month_.Day(date.day()).Objects();
    if (objects.size() > 5) {
      painter->setPen(palette().color(QPalette::Link));
      painter->drawText(cell, Qt::AlignBottom | Qt::AlignRight, QString::number(objects.size()));
    } else {
      const int n = static_cast<int>(objects.size());
      for (int i = 0; i < n; ++i) {
        const int left = static_cast<int>(std::lround(cell.left() + double(i) * cell.width() / n));
        const int right = static_cast<int>(std::lround(cell.left() + double(i + 1) * cell.width() / n));
        painter->fillRect(QRect(left, cell.top(), right - left, cell.height()), PeriodColor(objects[size_t(i)]));
      }
    }
    const QFontMetrics metrics(painter->font());
    const int tw = metrics.horizontalAdvance("00"), th = metrics.height();
    const QRect box(cell.left() + (cell.width() - tw) / 2 - 2, cell.top() + (cell.height() - th) / 2 - 1, tw + 6,
                    th + 3);
    const bool selected = date == selectedDate();
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->setBrush(selected ? palette().color(QPalette::Highlight) : QColor(Qt::white));
    painter->drawRect(box);
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->drawText(box, Qt::AlignCenter, QString::number(date.day()));
    painter->setBrush(Qt::NoBrush);
  }

 private:
  TMonthInfo& month_;
};

// The 24-hour bar of the selected day: the runs in their colours, the hours beneath.
class TPeriodDayBar : public QWidget {
 public:
  TPeriodDayBar(TfmVisualizer& form, QWidget* parent) : QWidget(parent), form_(form) { setMinimumHeight(110); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int left = 7 + 4, right = width() - 7 - 4;
    const int top = height() - 55 - fontMetrics().height(), bottom = top + 35;
    auto x = [&](int seconds) { return left + static_cast<int>(std::lround(seconds / 60.0 * (right - left) / 1439)); };
    const TDayTimeline& day = form_.Month().Day(form_.Calendar()->selectedDate().day());
    int row = 0;
    for (const TDayTimeline::TRun& run : day.Runs()) {
      p.fillRect(QRect(QPoint(x(run.Start), top), QPoint(x(run.End), bottom)), PeriodColor(run.Period));
      if (run.Period == nullptr) continue;
      const QString label = QString::fromStdString(run.Period->GetName() + " ( " + TimeText(run.Start) + " - " +
                                                   TimeText(run.End) + " )");
      const int labelLeft = std::min(x(run.Start) + 4, (x(run.Start) + x(run.End)) / 2);
      const int labelTop = top - (row + 1) * (fontMetrics().height() + 8);
      p.fillRect(QRect(labelLeft, labelTop, fontMetrics().horizontalAdvance(label) + 4, fontMetrics().height()),
                 palette().color(QPalette::ToolTipBase));
      p.drawText(labelLeft + 2, labelTop + fontMetrics().ascent(), label);
      p.setPen(Qt::DotLine);
      p.drawLine(labelLeft, labelTop + fontMetrics().height(), labelLeft, top);
      p.setPen(Qt::SolidLine);
      ++row;
    }
    p.drawRect(QRect(QPoint(left - 4, top - 4), QPoint(right + 4, bottom + 4)));
    for (int k = 0; k <= 144; ++k) {
      const int tx = left + static_cast<int>(std::lround(double(k) * (right - left) / 144));
      p.drawLine(tx, bottom + 6, tx, bottom + 6 + (k % 3 == 0 ? 4 : 2));
    }
    for (int h = 0; h <= 24; ++h) {
      const int tx = left + static_cast<int>(std::lround(double(h) * (right - left) / 24));
      p.drawLine(tx, bottom + 6, tx, bottom + 11);
      p.drawText(QRect(tx - 10, bottom + 12, 20, fontMetrics().height()), Qt::AlignHCenter, QString::number(h));
    }
  }

 private:
  TfmVisualizer& form_;
};

Qt::DayOfWeek VisualizerFirstDayOfWeek() {
  const uint32_t language = DataLanguageId(IsAltLanguageActive() ? 1 : 0, true) & 0xFFFF;
  if ((language & 0x3FF) == 0) return QLocale().firstDayOfWeek();
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", unsigned(language));
  return QLocale(QString::fromStdString(LcidToLanguageTag(hex))).firstDayOfWeek();
}

TfmVisualizer::TfmVisualizer(TPeriod* period, QWidget* parent) : TvqUnicodeForm(parent), chosen_(period) {
  setObjectName("TfmVisualizer");
  SetCaption(Translate("Periods Visualizer"));
  auto* layout = new QVBoxLayout(this);
  auto* bottomSplit = new QSplitter(Qt::Vertical, this);
  auto* mainSplit = new QSplitter(Qt::Horizontal, bottomSplit);
  auto* calendarPanel = new QWidget(mainSplit);
  auto* calendarLayout = new QVBoxLayout(calendarPanel);
  auto* moves = new QHBoxLayout();
  const std::pair<const char*, int> buttons[] = {
      {"Previous year", -12}, {"Previous month", -1}, {"Next month", 1}, {"Next year", 12}};
  for (const auto& [hint, months] : buttons) {
    auto* b = new QPushButton(QString::fromStdString(Translate(hint)), calendarPanel);
    connect(b, &QPushButton::clicked, this, [this, m = months] { Move(m); });
    moves->addWidget(b);
  }
  calendarLayout->addLayout(moves);
  header_ = new QLabel(calendarPanel);
  header_->setObjectName("CHeader");
  header_->setAlignment(Qt::AlignCenter);
  calendarLayout->addWidget(header_);
  calendar_ = new TPeriodsCalendar(month_, calendarPanel);
  calendar_->setFirstDayOfWeek(VisualizerFirstDayOfWeek());
  calendar_->setSelectedDate(QDate::currentDate());
  calendarLayout->addWidget(calendar_);
  auto* legendPanel = new QWidget(mainSplit);
  auto* legendLayout = new QVBoxLayout(legendPanel);
  legendLayout->addWidget(new QLabel(QString::fromStdString(Translate("Legend")), legendPanel));
  legend_ = new QTreeWidget(legendPanel);
  legendLayout->addWidget(legend_);
  legend_->setRootIsDecorated(false);
  legend_->setHeaderLabels({QString::fromStdString(Translate("Code")), QString::fromStdString(Translate("Color")),
                            QString::fromStdString(Translate("Name"))});
  if (TReferentCollection* periods = CollectionByRefNo(kPeriodsRefNo))
    for (int32_t i = 0; i < periods->GetCount(); ++i) {
      auto* p = dynamic_cast<TPeriod*>(periods->Item(i));
      if (p == nullptr || !p->GetActiveHierarchy()) continue;
      auto* row = new QTreeWidgetItem(
          legend_, QStringList{QString::number(p->GetCode()), "", QString::fromStdString(p->GetName())});
      row->setBackground(1, PeriodColor(p));
      row->setData(0, Qt::UserRole, QVariant::fromValue<void*>(static_cast<TReferentItem*>(p)));
      if (p == period) legend_->setCurrentItem(row);
    }
  bar_ = new TPeriodDayBar(*this, bottomSplit);
  layout->addWidget(bottomSplit);
  connect(calendar_, &QCalendarWidget::currentPageChanged, this, [this] { Rebuild(); });
  connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] { bar_->update(); });
  connect(legend_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    auto* p = item ? static_cast<TReferentItem*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    if (p == nullptr || p == chosen_) return;
    chosen_ = p;
    Rebuild();
  });
  Rebuild();
  resize(720, 520);
}

TfmVisualizer::~TfmVisualizer() { Unsubscribe(); }

void TfmVisualizer::showEvent(QShowEvent* event) {
  TvqUnicodeForm::showEvent(event);
  Subscribe();
}

void TfmVisualizer::hideEvent(QHideEvent* event) {
  Unsubscribe();
  TvqUnicodeForm::hideEvent(event);
}

void TfmVisualizer::Subscribe() {
  if (subscribed_) return;
  subscribed_ = true;
  for (const int32_t refNo : {kPeriodsRefNo, kPeriodDetailsRefNo})
    if (TReferentCollection* collection = CollectionByRefNo(refNo))
      collection->Notifications().AddToList(kNotifySync, NotifyMethod<&TfmVisualizer::CollectionChanged>(this));
}

void TfmVisualizer::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  for (const int32_t refNo : {kPeriodsRefNo, kPeriodDetailsRefNo})
    if (TReferentCollection* collection = CollectionByRefNo(refNo)) collection->Notifications().RemoveAllOf(this);
}

void TfmVisualizer::CollectionChanged(const TNotifyArgs&) { Rebuild(); }

void TfmVisualizer::Move(int months) {
  calendar_->setSelectedDate(MoveMonths(calendar_->selectedDate(), months));
  Rebuild();
}

void TfmVisualizer::Rebuild() {
  header_->setText(QLocale().toString(QDate(calendar_->yearShown(), calendar_->monthShown(), 1), "MMMM, yyyy"));
  month_.Build(dynamic_cast<TPeriod*>(chosen_), calendar_->yearShown(), calendar_->monthShown());
  calendar_->update();
  bar_->update();
}

}  // namespace vq
