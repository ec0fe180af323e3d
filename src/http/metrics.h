// The process's metrics client: counters, gauges and histograms (each
// optionally split into labelled children), the registry that orders them and
// the text exposition that /metrics answers with. All objects are safe for
// concurrent use; values live in memory only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

using TUTF8StringArray = std::vector<std::string>;
using TDoubleArray = std::vector<double>;
using TInt64Array = std::vector<std::int64_t>;

VQ_DECLARE_EXCEPTION(EPrometheusException, Exception);

// Receives the exposition: header text and one sample line at a time.
class IPrometheusWriter {
 public:
  virtual ~IPrometheusWriter() = default;
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteSample(std::string_view name, double value) = 0;
};

// Names and escaped values of a child's labels, in declared order.
struct TLabels {
  TUTF8StringArray Names;
  TUTF8StringArray Values;
  bool Empty() const { return Names.empty(); }
  // name="value",... without sorting; values escaped for the exposition.
  std::string Text() const;
};

// The exposition's escaping of a label value.
std::string EscapeLabelValue(std::string_view value);
// The "le" text of a bucket bound.
std::string FormatBucketBound(double bound);
// The sample value as the exposition writes it (15 digits, three-digit exponents, INF, NAN).
std::string FormatMetricValue(double value);
// The same, appended to out.
void AppendMetricValue(std::string& out, double value);
// "# HELP name help\n# TYPE name type\n".
std::string FormatMetricHeader(std::string_view name, std::string_view help, std::string_view typeWord);

class TPrometheusCollector;

// One child of a metric: the values of one label set.
class TPrometheusCollectorChild {
 public:
  TPrometheusCollectorChild(const TPrometheusCollector& metric, TLabels labels);
  virtual ~TPrometheusCollectorChild() = default;
  std::string GetSampleName(std::string_view suffix = {}, std::string_view labelName = {},
                            std::string_view labelValue = {}) const;
  const TUTF8StringArray& GetLabelValues() const { return labels_.Values; }
  virtual void Collect(IPrometheusWriter& writer) = 0;

 protected:
  TLabels labels_;
  std::string metricName_;
  std::string sampleName_;
  mutable std::recursive_mutex lock_;
};

// Measures from its creation; Stop (or destruction) feeds the elapsed seconds once.
class TPrometheusTimer {
 public:
  explicit TPrometheusTimer(std::function<void(double)> finish = {});
  ~TPrometheusTimer();
  TPrometheusTimer(const TPrometheusTimer&) = delete;
  TPrometheusTimer& operator=(const TPrometheusTimer&) = delete;
  void Stop();
  double ElapsedSeconds() const;

 private:
  std::int64_t start_;
  bool stopped_ = false;
  std::function<void(double)> finish_;
};

class TPrometheusCounterChild : public TPrometheusCollectorChild {
 public:
  using TPrometheusCollectorChild::TPrometheusCollectorChild;
  void Inc(double value = 1);
  // Raises the value to value when that is greater.
  void IncTo(double value);
  double GetValue() const;
  std::unique_ptr<TPrometheusTimer> StartTimer();
  void Collect(IPrometheusWriter& writer) override;

 private:
  double value_ = 0;
};

class TPrometheusGaugeChild : public TPrometheusCollectorChild {
 public:
  using TPrometheusCollectorChild::TPrometheusCollectorChild;
  void Inc(double value = 1);
  void Dec(double value = 1);
  void SetValue(double value);
  double GetValue() const;
  std::unique_ptr<TPrometheusTimer> StartTimer();
  void Collect(IPrometheusWriter& writer) override;

 private:
  double value_ = 0;
};

class TPrometheusHistogramChild : public TPrometheusCollectorChild {
 public:
  TPrometheusHistogramChild(const TPrometheusCollector& metric, TLabels labels, const TDoubleArray& upperBounds);
  void Observe(double value) { ObserveMany(1, value); }
  // +Inf and NaN are ignored entirely.
  void ObserveMany(std::int64_t count, double value);
  double GetSum() const;
  std::int64_t GetCount() const;
  std::unique_ptr<TPrometheusTimer> StartTimer();
  // _sum, _count, then the cumulative buckets.
  void Collect(IPrometheusWriter& writer) override;

 private:
  TDoubleArray upperBounds_;
  TInt64Array counts_;
  std::string sumName_, countName_;
  TUTF8StringArray bucketNames_;
  double sum_ = 0;
};

// A metric: its header, its child without labels and its labelled children.
class TPrometheusCollector {
 public:
  // Raises EPrometheusException "Bad metric name "%s"" / "Bad label name "%s"".
  TPrometheusCollector(std::string name, int capacity, TUTF8StringArray labelNames, std::string_view help,
                       std::string_view typeWord);
  virtual ~TPrometheusCollector() = default;
  const std::string& GetName() const { return name_; }
  const TUTF8StringArray& GetLabelNames() const { return labelNames_; }
  void Collect(IPrometheusWriter& writer);
  void RemoveLabels(const TUTF8StringArray& values);

 protected:
  // Finds or creates the child of values under one lock, so two threads asking
  // for the same new label values get the same child.
  std::shared_ptr<TPrometheusCollectorChild> FindOrCreate(const TUTF8StringArray& values);
  std::shared_ptr<TPrometheusCollectorChild> Default();
  std::shared_ptr<TPrometheusCollectorChild> PeekDefault() const;
  virtual std::shared_ptr<TPrometheusCollectorChild> MakeChild(TLabels labels) const = 0;

 private:
  std::string name_;
  TUTF8StringArray labelNames_;
  std::string header_;
  mutable std::mutex childrenLock_;
  // Insertion order is the writing order: stable between two writes.
  std::vector<std::pair<std::string, std::shared_ptr<TPrometheusCollectorChild>>> children_;
  std::unordered_map<std::string, std::size_t> childIndex_;
  std::shared_ptr<TPrometheusCollectorChild> default_;
};

// Raised by Labels on a labelled child ("It is not possible to create labeled
// metric from labeled metric") lives with the child-level API: children offer no Labels.
template <class Child>
class TPrometheusMetric : public TPrometheusCollector {
 public:
  using TPrometheusCollector::TPrometheusCollector;
  // The child of values; their count must equal the label names' (assertion).
  std::shared_ptr<Child> Labels(const TUTF8StringArray& values) {
    return std::static_pointer_cast<Child>(FindOrCreate(values));
  }
  std::shared_ptr<Child> DefaultChild() { return std::static_pointer_cast<Child>(Default()); }
  std::shared_ptr<Child> PeekDefaultChild() const { return std::static_pointer_cast<Child>(PeekDefault()); }
};

class TPrometheusCounter : public TPrometheusMetric<TPrometheusCounterChild> {
 public:
  TPrometheusCounter(std::string name, int capacity, TUTF8StringArray labelNames, std::string_view help);
  void Inc(double value = 1) { DefaultChild()->Inc(value); }
  void IncTo(double value) { DefaultChild()->IncTo(value); }
  double GetValue() { return DefaultChild()->GetValue(); }

 protected:
  std::shared_ptr<TPrometheusCollectorChild> MakeChild(TLabels labels) const override;
};

class TPrometheusGauge : public TPrometheusMetric<TPrometheusGaugeChild> {
 public:
  TPrometheusGauge(std::string name, int capacity, TUTF8StringArray labelNames, std::string_view help);
  void Inc(double value = 1) { DefaultChild()->Inc(value); }
  void Dec(double value = 1) { DefaultChild()->Dec(value); }
  void SetValue(double value) { DefaultChild()->SetValue(value); }
  double GetValue() { return DefaultChild()->GetValue(); }

 protected:
  std::shared_ptr<TPrometheusCollectorChild> MakeChild(TLabels labels) const override;
};

class TPrometheusHistogram : public TPrometheusMetric<TPrometheusHistogramChild> {
 public:
  // Raises "Histogram must have at least one bucket" / "Bucket values must be
  // increasing"; appends +Inf when the last bound is finite.
  TPrometheusHistogram(std::string name, TDoubleArray buckets, int capacity, TUTF8StringArray labelNames,
                       std::string_view help);
  void Observe(double value) { DefaultChild()->Observe(value); }
  void ObserveMany(std::int64_t count, double value) { DefaultChild()->ObserveMany(count, value); }
  double GetSum() { return DefaultChild()->GetSum(); }
  std::int64_t GetCount() { return DefaultChild()->GetCount(); }
  const TDoubleArray& Buckets() const { return buckets_; }

 protected:
  std::shared_ptr<TPrometheusCollectorChild> MakeChild(TLabels labels) const override;

 private:
  TDoubleArray buckets_;
};

// 0.005 ... 100, +Inf.
const TDoubleArray& DefaultHistogramBuckets();

// Anything the registry can walk: a metric, or the process figures.
class IPrometheusCollector {
 public:
  virtual ~IPrometheusCollector() = default;
  virtual std::string GetName() const = 0;
  virtual void Collect(IPrometheusWriter& writer) = 0;
};

// Ordered collectors; a collector registered under a known name takes that
// one's place. Collect walks a copy of the list taken under the lock, so
// scrapes run side by side and a collector may register others meanwhile.
class TPrometheusRegistry {
 public:
  void Register(std::shared_ptr<IPrometheusCollector> collector);
  void Unregister(const IPrometheusCollector* collector);
  void Collect(IPrometheusWriter& writer);
  std::size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<IPrometheusCollector>> collectors_;
};

// Writes the exposition as text; numbers never depend on the locale.
class TPrometheusTextSerializer : public IPrometheusWriter {
 public:
  explicit TPrometheusTextSerializer(std::string& out) : out_(out) {}
  void WriteText(std::string_view text) override { out_.append(text); }
  void WriteSample(std::string_view name, double value) override;

 private:
  std::string& out_;
};

struct TMetricConfiguration {
  TUTF8StringArray LabelNames;
  int Capacity = 64;
  TDoubleArray Buckets;  // histograms only; empty: the default buckets
};

// Makes metrics and registers them (replacing one of the same name).
class TPrometheusFactory {
 public:
  explicit TPrometheusFactory(TPrometheusRegistry& registry) : registry_(registry) {}
  std::shared_ptr<TPrometheusCounter> NewCounter(std::string name, std::string_view help,
                                                 const TMetricConfiguration* configuration = nullptr);
  std::shared_ptr<TPrometheusGauge> NewGauge(std::string name, std::string_view help,
                                             const TMetricConfiguration* configuration = nullptr);
  std::shared_ptr<TPrometheusHistogram> NewHistogram(std::string name, std::string_view help,
                                                     const TMetricConfiguration* configuration = nullptr);

 private:
  TPrometheusRegistry& registry_;
};

// The process-wide registry (process figures first) and factory, created on
// first use by whichever thread comes first.
namespace TPrometheusMetrics {
TPrometheusRegistry& Registry();
TPrometheusFactory& Factory();
// The exposition of the registry.
std::string Serialize();
}  // namespace TPrometheusMetrics

// The process figures, on Linux: /proc/self/{statm,stat,fd}, btime from
// /proc/stat, the heap from mallinfo2; a figure that cannot be read is left out.
// Scrapes within cacheSeconds of a reading get that reading again: the kernel
// formats the /proc files anew for every read. clock answers steady seconds
// (empty: the system's steady clock).
class tProcessMetrics : public IPrometheusCollector {
 public:
  static constexpr double kCacheSeconds = 1.0;
  explicit tProcessMetrics(double cacheSeconds = kCacheSeconds, std::function<double()> clock = {});
  std::string GetName() const override { return "{036E13A3-C717-4FDF-BF91-FF65F6CFDC3E}"; }
  void Collect(IPrometheusWriter& writer) override;

 private:
  // One written piece: header text, or a sample's name and value.
  struct TRecord {
    std::string Text;
    bool Sample = false;
    double Value = 0;
  };
  void Read(IPrometheusWriter& writer, double now);

  std::function<double()> clock_;
  double cacheSeconds_;
  std::mutex lock_;
  std::shared_ptr<const std::vector<TRecord>> cached_;  // the last reading; null before the first
  double cachedAt_ = 0;
  double startTime_ = 0;
  std::uint64_t lastPageFaults_ = 0;
  double lastTime_;  // seconds, steady
};

// The four metrics of the XML interface, one instance per process.
class IXMLMetrics {
 public:
  virtual ~IXMLMetrics() = default;
  virtual std::unique_ptr<TPrometheusTimer> StartRequest() = 0;
  // Records one answered request from its answer document (XML text).
  virtual void FinishRequest(std::string_view responseDocument, const TPrometheusTimer& timer) = 0;
};
IXMLMetrics& XMLMetrics();
// FinishRequest's recording with the elapsed time given (tests).
void RecordXMLRequest(std::string_view responseDocument, double elapsedSeconds);

namespace TMetricUtils {
// Makes the gauge (replacing any earlier one of that name) and sets the child of values to 1.
void SetLabeledGauge(const std::string& name, std::string_view help, const TUTF8StringArray& labelNames,
                     const TUTF8StringArray& labelValues);
// "vq7_build_info" with the build version text and the executable's file name.
void RegisterBuildInfo();
}  // namespace TMetricUtils

}  // namespace vq
