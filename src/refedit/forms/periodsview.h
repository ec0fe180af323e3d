// The periods' pictures: the icon of a period detail composed from its date
// flags (once per flag combination), and the visualizer of one period over a
// month: per day a timeline of who is active from when, drawn as stripes in
// the calendar's day cells and as runs on a 24-hour bar. TDayTimeline and
// TMonthInfo are the headless model, TfmVisualizer ("Periods Visualizer")
// the dialog. GUI thread only.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/hook.h"
#include "ui/vqform.h"

class QCalendarWidget;
class QDate;
class QImage;
class QLabel;
class QTreeWidget;

namespace vq {

class TPeriod;
class TPeriodDetail;
class TReferentItem;

inline constexpr int kDaySeconds = 24 * 3600;

// Who is active from when on one day: entries sorted by time (seconds from
// midnight, 86400 being 24:00:00), each with the period active from then on
// or none; every day starts as 00:00:00 and 24:00:00, both free.
class TDayTimeline {
 public:
  struct TEntry {
    int Seconds;
    TReferentItem* Period;
  };
  struct TRun {
    int Start, End;
    TReferentItem* Period;
  };
  TDayTimeline() { Reset(); }
  void Reset();
  // Inserts [start, end) of period; a stretch another period holds already stays its own.
  void Insert(int start, int end, TReferentItem* period);
  const std::vector<TEntry>& Entries() const { return entries_; }
  // Consecutive entries with the same period, from its first time to the change.
  std::vector<TRun> Runs() const;
  // The distinct periods of the day, free time (null) first, then by caption.
  std::vector<TReferentItem*> Objects() const;

 private:
  std::vector<TEntry> entries_;
};

// "hh:mm:ss" of seconds from midnight (24:00:00 at the end of the day).
std::string TimeText(int seconds);

class TMonthInfo {
 public:
  // The timelines of the days of the month with period's intervals (no period: all free).
  void Build(TPeriod* period, int year, int month);
  const TDayTimeline& Day(int day) const { return days_[size_t(day - 1)]; }
  TDayTimeline& Day(int day) { return days_[size_t(day - 1)]; }

 private:
  std::array<TDayTimeline, 31> days_;
};

// The date moved by months, the day reduced to the target month's last day.
QDate MoveMonths(const QDate& date, int months);
// The first day of the week of the data language's locale (the user's
// default locale when no data language is set): the calendar's week start.
Qt::DayOfWeek VisualizerFirstDayOfWeek();

// "PRD_" and the numbers of the set date flags, "edw" for the weekday test
// without a day.
std::string PeriodDetailImageKey(const TPeriodDetail& detail);
// The icons laid over each other for the detail, bottom first.
std::vector<std::string> PeriodDetailIconLayers(const TPeriodDetail& detail);
// The common image list's index of the detail's icon, composed and added
// under its key the first time a key is asked for.
int PeriodDetailImageIndex(const TPeriodDetail& detail);
// The common image list: the index of a key (-1 when absent), and the add
// of a composed icon pair; the shell's image list answers once it is set.
int DefaultFindPeriodImage(const std::string& key);
int DefaultAddPeriodImage(const std::string& key, const QImage& small, const QImage& large);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<int(const std::string& key)> FindPeriodImageHook{&DefaultFindPeriodImage};
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<int(const std::string& key, const QImage& small, const QImage& large)> AddPeriodImageHook{
    &DefaultAddPeriodImage};

class TPeriodDayBar;
struct TNotifyArgs;

class TfmVisualizer : public TvqUnicodeForm {
  Q_OBJECT
 public:
  explicit TfmVisualizer(TPeriod* period, QWidget* parent = nullptr);
  ~TfmVisualizer() override;
  TMonthInfo& Month() { return month_; }
  QCalendarWidget* Calendar() const { return calendar_; }
  QTreeWidget* Legend() const { return legend_; }
  // The month shown, as "MMMM, YYYY".
  QLabel* Header() const { return header_; }
  TReferentItem* Chosen() const { return chosen_; }
  // Moves the calendar by months (12: a year); the day keeps within the month.
  void Move(int months);
  // Builds the month of the calendar's page and redraws.
  void Rebuild();

 protected:
  // While shown, any change of the periods or their details rebuilds the month.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Subscribe();
  void Unsubscribe();
  void CollectionChanged(const TNotifyArgs& args);
  TReferentItem* chosen_;
  TMonthInfo month_;
  QCalendarWidget* calendar_;
  QLabel* header_;
  bool subscribed_ = false;
  QTreeWidget* legend_;
  TPeriodDayBar* bar_;
};

}  // namespace vq
