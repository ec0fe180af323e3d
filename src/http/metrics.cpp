#include "http/metrics.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <pugixml.hpp>
#include <sstream>

#include "core/values/version.h"
#include "refs/sync/versionstr.h"

namespace vq {

namespace {

bool ValidMetricName(std::string_view name) {
  if (name.empty()) return false;
  auto first = [](char c) { return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!first(name[0])) return false;
  for (char c : name.substr(1))
    if (!first(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void LabelCountMismatch() {
  AssertFailed("label values do not match the label names", __FILE__, __LINE__);
}

}  // namespace

namespace {

void AppendEscapedLabelValue(std::string& out, std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
      out += "\\n";
      ++i;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

// name="value",... as the exposition writes a label set; also the key of a child.
std::string LabelsText(const TUTF8StringArray& names, const TUTF8StringArray& values) {
  std::string out;
  std::size_t size = 0;
  for (std::size_t i = 0; i < names.size(); ++i) size += names[i].size() + values[i].size() + 4;
  out.reserve(size);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out.append(names[i]).append("=\"");
    AppendEscapedLabelValue(out, values[i]);
    out += '"';
  }
  return out;
}

}  // namespace

std::string EscapeLabelValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  AppendEscapedLabelValue(out, value);
  return out;
}

std::string TLabels::Text() const { return LabelsText(Names, Values); }

std::string FormatBucketBound(double bound) {
  if (std::isinf(bound) && bound > 0) return "+Inf";
  char buf[64];
  if (bound >= 0.001 && bound <= 100000) {
    std::snprintf(buf, sizeof buf, "%.3f", bound);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.14E", bound);
  // The exponent as sign and four digits.
  std::string text = buf;
  const auto e = text.find('E');
  const char sign = text[e + 1];
  const int exponent = std::abs(std::atoi(text.c_str() + e + 2));
  std::snprintf(buf, sizeof buf, "%c%04d", sign, exponent);
  return text.substr(0, e + 1) + buf;
}

void AppendMetricValue(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "INF" : "-INF";
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  // d.dddddddddddddde±x: 15 significant digits, as printf's %.14e writes them.
  char buf[48];
  const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  const char* e = std::find(p, end, 'e');
  char digits[24];
  std::size_t count = 0;
  digits[count++] = p[0];
  for (const char* d = p + 2; d < e; ++d) digits[count++] = *d;
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  while (count > 1 && digits[count - 1] == '0') --count;
  if (exponent >= -4 && exponent <= 14) {
    if (exponent >= 0) {
      const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
      if (count <= intDigits) {
        out.append(digits, count).append(intDigits - count, '0');
      } else {
        out.append(digits, intDigits).append(1, '.').append(digits + intDigits, count - intDigits);
      }
    } else {
      out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits, count);
    }
    return;
  }
  out += digits[0];
  if (count > 1) out.append(1, '.').append(digits + 1, count - 1);
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "E%s%03d", exponent < 0 ? "-" : "", std::abs(exponent));
  out += exponentText;
}

std::string FormatMetricValue(double value) {
  std::string out;
  AppendMetricValue(out, value);
  return out;
}

std::string FormatMetricHeader(std::string_view name, std::string_view help, std::string_view typeWord) {
  std::string out;
  out.reserve(name.size() * 2 + help.size() + typeWord.size() + 16);
  out.append("# HELP ").append(name).append(" ").append(help).append("\n# TYPE ");
  out.append(name).append(" ").append(typeWord).append("\n");
  return out;
}

// -- children -----------------------------------------------------------------

TPrometheusCollectorChild::TPrometheusCollectorChild(const TPrometheusCollector& metric, TLabels labels)
    : labels_(std::move(labels)), metricName_(metric.GetName()) {
  sampleName_ = GetSampleName();
}

std::string TPrometheusCollectorChild::GetSampleName(std::string_view suffix, std::string_view labelName,
                                                     std::string_view labelValue) const {
  std::string name = metricName_;
  if (!suffix.empty()) name.append("_").append(suffix);
  const TLabels* labels = &labels_;
  TLabels extended;
  if (!labelName.empty()) {
    extended = labels_;
    extended.Names.emplace_back(labelName);
    extended.Values.emplace_back(labelValue);
    labels = &extended;
  }
  if (labels->Empty()) return name;
  return name + "{" + labels->Text() + "}";
}

TPrometheusTimer::TPrometheusTimer(std::function<void(double)> finish)
    : start_(SteadyNanoseconds()), finish_(std::move(finish)) {}

TPrometheusTimer::~TPrometheusTimer() {
  try {
    Stop();
  } catch (...) {
  }
}

void TPrometheusTimer::Stop() {
  if (stopped_) return;
  stopped_ = true;
  if (finish_) finish_(ElapsedSeconds());
}

double TPrometheusTimer::ElapsedSeconds() const { return static_cast<double>(SteadyNanoseconds() - start_) / 1e9; }

void TPrometheusCounterChild::Inc(double value) {
  std::lock_guard g(lock_);
  value_ += value;
}

void TPrometheusCounterChild::IncTo(double value) {
  std::lock_guard g(lock_);
  if (value > value_) value_ = value;
}

double TPrometheusCounterChild::GetValue() const {
  std::lock_guard g(lock_);
  return value_;
}

std::unique_ptr<TPrometheusTimer> TPrometheusCounterChild::StartTimer() {
  return std::make_unique<TPrometheusTimer>([this](double s) { Inc(s); });
}

void TPrometheusCounterChild::Collect(IPrometheusWriter& writer) { writer.WriteSample(sampleName_, GetValue()); }

void TPrometheusGaugeChild::Inc(double value) {
  std::lock_guard g(lock_);
  value_ += value;
}

void TPrometheusGaugeChild::Dec(double value) {
  std::lock_guard g(lock_);
  value_ -= value;
}

void TPrometheusGaugeChild::SetValue(double value) {
  std::lock_guard g(lock_);
  value_ = value;
}

double TPrometheusGaugeChild::GetValue() const {
  std::lock_guard g(lock_);
  return value_;
}

std::unique_ptr<TPrometheusTimer> TPrometheusGaugeChild::StartTimer() {
  return std::make_unique<TPrometheusTimer>([this](double s) { SetValue(s); });
}

void TPrometheusGaugeChild::Collect(IPrometheusWriter& writer) { writer.WriteSample(sampleName_, GetValue()); }

TPrometheusHistogramChild::TPrometheusHistogramChild(const TPrometheusCollector& metric, TLabels labels,
                                                     const TDoubleArray& upperBounds)
    : TPrometheusCollectorChild(metric, std::move(labels)), upperBounds_(upperBounds), counts_(upperBounds.size()) {
  sumName_ = GetSampleName("sum");
  countName_ = GetSampleName("count");
  for (double bound : upperBounds_) bucketNames_.push_back(GetSampleName("bucket", "le", FormatBucketBound(bound)));
}

void TPrometheusHistogramChild::ObserveMany(std::int64_t count, double value) {
  if (std::isnan(value) || (std::isinf(value) && value > 0)) return;
  std::lock_guard g(lock_);
  for (std::size_t i = 0; i < upperBounds_.size(); ++i) {
    if (upperBounds_[i] >= value) {
      counts_[i] += count;
      break;
    }
  }
  sum_ += value * static_cast<double>(count);
}

double TPrometheusHistogramChild::GetSum() const {
  std::lock_guard g(lock_);
  return sum_;
}

std::int64_t TPrometheusHistogramChild::GetCount() const {
  std::lock_guard g(lock_);
  std::int64_t total = 0;
  for (auto c : counts_) total += c;
  return total;
}

std::unique_ptr<TPrometheusTimer> TPrometheusHistogramChild::StartTimer() {
  return std::make_unique<TPrometheusTimer>([this](double s) { Observe(s); });
}

void TPrometheusHistogramChild::Collect(IPrometheusWriter& writer) {
  std::lock_guard g(lock_);
  writer.WriteSample(sumName_, sum_);
  writer.WriteSample(countName_, static_cast<double>(GetCount()));
  std::int64_t running = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    running += counts_[i];
    writer.WriteSample(bucketNames_[i], static_cast<double>(running));
  }
}

// -- metrics ------------------------------------------------------------------

TPrometheusCollector::TPrometheusCollector(std::string name, int capacity, TUTF8StringArray labelNames,
                                           std::string_view help, std::string_view typeWord)
    : name_(std::move(name)), labelNames_(std::move(labelNames)) {
  if (!ValidMetricName(name_)) throw EPrometheusException("Bad metric name \"" + name_ + "\"");
  for (const auto& label : labelNames_)
    if (!ValidMetricName(label)) throw EPrometheusException("Bad label name \"" + label + "\"");
  if (!labelNames_.empty() && capacity > 0) {
    children_.reserve(static_cast<std::size_t>(capacity));
    childIndex_.reserve(static_cast<std::size_t>(capacity));
  }
  header_ = FormatMetricHeader(name_, help, typeWord);
}

std::shared_ptr<TPrometheusCollectorChild> TPrometheusCollector::FindOrCreate(const TUTF8StringArray& values) {
  if (values.size() != labelNames_.size()) LabelCountMismatch();
  std::string key = LabelsText(labelNames_, values);
  std::lock_guard g(childrenLock_);
  if (auto it = childIndex_.find(key); it != childIndex_.end()) return children_[it->second].second;
  auto child = MakeChild(TLabels{labelNames_, values});
  childIndex_.emplace(key, children_.size());
  children_.emplace_back(std::move(key), child);
  return child;
}

void TPrometheusCollector::RemoveLabels(const TUTF8StringArray& values) {
  if (labelNames_.empty()) return;
  if (values.size() != labelNames_.size()) LabelCountMismatch();
  const std::string key = LabelsText(labelNames_, values);
  std::lock_guard g(childrenLock_);
  auto it = childIndex_.find(key);
  if (it == childIndex_.end()) return;
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(it->second));
  childIndex_.clear();
  for (std::size_t i = 0; i < children_.size(); ++i) childIndex_.emplace(children_[i].first, i);
}

std::shared_ptr<TPrometheusCollectorChild> TPrometheusCollector::Default() {
  std::lock_guard g(childrenLock_);
  if (!default_) default_ = MakeChild(TLabels{});
  return default_;
}

std::shared_ptr<TPrometheusCollectorChild> TPrometheusCollector::PeekDefault() const {
  std::lock_guard g(childrenLock_);
  return default_;
}

void TPrometheusCollector::Collect(IPrometheusWriter& writer) {
  if (labelNames_.empty()) Default();
  std::shared_ptr<TPrometheusCollectorChild> first;
  std::vector<std::shared_ptr<TPrometheusCollectorChild>> children;
  {
    std::lock_guard g(childrenLock_);
    first = default_;
    children.reserve(children_.size());
    for (auto& entry : children_) children.push_back(entry.second);
  }
  writer.WriteText(header_);
  if (first) first->Collect(writer);
  for (auto& child : children) child->Collect(writer);
}

TPrometheusCounter::TPrometheusCounter(std::string name, int capacity, TUTF8StringArray labelNames,
                                       std::string_view help)
    : TPrometheusMetric(std::move(name), capacity, std::move(labelNames), help, "counter") {}

std::shared_ptr<TPrometheusCollectorChild> TPrometheusCounter::MakeChild(TLabels labels) const {
  return std::make_shared<TPrometheusCounterChild>(*this, std::move(labels));
}

TPrometheusGauge::TPrometheusGauge(std::string name, int capacity, TUTF8StringArray labelNames, std::string_view help)
    : TPrometheusMetric(std::move(name), capacity, std::move(labelNames), help, "gauge") {}

std::shared_ptr<TPrometheusCollectorChild> TPrometheusGauge::MakeChild(TLabels labels) const {
  return std::make_shared<TPrometheusGaugeChild>(*this, std::move(labels));
}

TPrometheusHistogram::TPrometheusHistogram(std::string name, TDoubleArray buckets, int capacity,
                                           TUTF8StringArray labelNames, std::string_view help)
    : TPrometheusMetric(std::move(name), capacity, std::move(labelNames), help, "histogram"),
      buckets_(std::move(buckets)) {
  if (buckets_.empty()) throw EPrometheusException("Histogram must have at least one bucket");
  for (std::size_t i = 1; i < buckets_.size(); ++i)
    if (!(buckets_[i] > buckets_[i - 1])) throw EPrometheusException("Bucket values must be increasing");
  if (!(std::isinf(buckets_.back()) && buckets_.back() > 0))
    buckets_.push_back(std::numeric_limits<double>::infinity());
}

std::shared_ptr<TPrometheusCollectorChild> TPrometheusHistogram::MakeChild(TLabels labels) const {
  return std::make_shared<TPrometheusHistogramChild>(*this, std::move(labels), buckets_);
}

const TDoubleArray& DefaultHistogramBuckets() {
  static const TDoubleArray buckets{
      0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 25, 50, 100, std::numeric_limits<double>::infinity()};
  return buckets;
}

// -- registry, writer, factory ------------------------------------------------

void TPrometheusRegistry::Register(std::shared_ptr<IPrometheusCollector> collector) {
  const std::string name = collector->GetName();
  std::lock_guard g(lock_);
  for (auto& existing : collectors_) {
    if (existing->GetName() == name) {
      existing = std::move(collector);
      return;
    }
  }
  collectors_.push_back(std::move(collector));
}

void TPrometheusRegistry::Unregister(const IPrometheusCollector* collector) {
  std::lock_guard g(lock_);
  std::erase_if(collectors_, [&](const auto& c) { return c.get() == collector; });
}

void TPrometheusRegistry::Collect(IPrometheusWriter& writer) {
  std::vector<std::shared_ptr<IPrometheusCollector>> snapshot;
  {
    std::lock_guard g(lock_);
    snapshot = collectors_;
  }
  for (auto& c : snapshot) c->Collect(writer);
}

std::size_t TPrometheusRegistry::Count() const {
  std::lock_guard g(lock_);
  return collectors_.size();
}

void TPrometheusTextSerializer::WriteSample(std::string_view name, double value) {
  out_.append(name).append(1, ' ');
  AppendMetricValue(out_, value);
  out_.append(1, '\n');
}

namespace {

// Adapts a metric to the registry's collector interface.
template <class Metric>
class TRegisteredMetric : public IPrometheusCollector {
 public:
  explicit TRegisteredMetric(std::shared_ptr<Metric> metric) : metric_(std::move(metric)) {}
  std::string GetName() const override { return metric_->GetName(); }
  void Collect(IPrometheusWriter& writer) override { metric_->Collect(writer); }

 private:
  std::shared_ptr<Metric> metric_;
};

template <class Metric>
std::shared_ptr<Metric> RegisterMetric(TPrometheusRegistry& registry, std::shared_ptr<Metric> metric) {
  registry.Register(std::make_shared<TRegisteredMetric<Metric>>(metric));
  return metric;
}

}  // namespace

std::shared_ptr<TPrometheusCounter> TPrometheusFactory::NewCounter(std::string name, std::string_view help,
                                                                   const TMetricConfiguration* configuration) {
  auto metric = configuration ? std::make_shared<TPrometheusCounter>(std::move(name), configuration->Capacity,
                                                                     configuration->LabelNames, help)
                              : std::make_shared<TPrometheusCounter>(std::move(name), 0, TUTF8StringArray{}, help);
  return RegisterMetric(registry_, std::move(metric));
}

std::shared_ptr<TPrometheusGauge> TPrometheusFactory::NewGauge(std::string name, std::string_view help,
                                                               const TMetricConfiguration* configuration) {
  auto metric = configuration ? std::make_shared<TPrometheusGauge>(std::move(name), configuration->Capacity,
                                                                   configuration->LabelNames, help)
                              : std::make_shared<TPrometheusGauge>(std::move(name), 0, TUTF8StringArray{}, help);
  return RegisterMetric(registry_, std::move(metric));
}

std::shared_ptr<TPrometheusHistogram> TPrometheusFactory::NewHistogram(std::string name, std::string_view help,
                                                                       const TMetricConfiguration* configuration) {
  std::shared_ptr<TPrometheusHistogram> metric;
  if (configuration) {
    metric = std::make_shared<TPrometheusHistogram>(
        std::move(name), configuration->Buckets.empty() ? DefaultHistogramBuckets() : configuration->Buckets,
        configuration->Capacity, configuration->LabelNames, help);
  } else {
    metric =
        std::make_shared<TPrometheusHistogram>(std::move(name), DefaultHistogramBuckets(), 0, TUTF8StringArray{}, help);
  }
  return RegisterMetric(registry_, std::move(metric));
}

namespace TPrometheusMetrics {

TPrometheusRegistry& Registry() {
  static TPrometheusRegistry* registry = [] {
    auto* r = new TPrometheusRegistry;  // lives to the end of the process: metrics update from any thread
    r->Register(std::make_shared<tProcessMetrics>());
    return r;
  }();
  return *registry;
}

TPrometheusFactory& Factory() {
  static TPrometheusFactory* factory = new TPrometheusFactory(Registry());
  return *factory;
}

std::string Serialize() {
  std::string out;
  out.reserve(4096);
  TPrometheusTextSerializer writer(out);
  Registry().Collect(writer);
  return out;
}

}  // namespace TPrometheusMetrics

// -- process figures ----------------------------------------------------------

namespace {

double MonotonicSeconds() { return static_cast<double>(SteadyNanoseconds()) / 1e9; }

// A small /proc file in one read: these are formatted by the kernel on each read.
std::string ReadWholeFile(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// Virtual size and resident set in bytes from /proc/self/statm (in pages there).
bool MemoryBytes(double& virt, double& rss) {
  const std::string statm = ReadWholeFile("/proc/self/statm");
  char* end = nullptr;
  const double size = std::strtod(statm.c_str(), &end);
  if (end == statm.c_str()) return false;
  const double resident = std::strtod(end, nullptr);
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  virt = size * page;
  rss = resident * page;
  return true;
}

// The fields of /proc/self/stat after the command name, numbered as in proc(5) from 3.
std::vector<std::string> StatFields() {
  const std::string stat = ReadWholeFile("/proc/self/stat");
  std::vector<std::string> fields;
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream in(stat.substr(close + 1));
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

}  // namespace

tProcessMetrics::tProcessMetrics(double cacheSeconds, std::function<double()> clock)
    : clock_(clock ? std::move(clock) : std::function<double()>(MonotonicSeconds)),
      cacheSeconds_(cacheSeconds),
      lastTime_(clock_() - 1) {}

void tProcessMetrics::Collect(IPrometheusWriter& writer) {
  // Records what a reading writes, so that later scrapes replay it.
  class TRecorder : public IPrometheusWriter {
   public:
    explicit TRecorder(std::vector<TRecord>& records) : records_(records) {}
    void WriteText(std::string_view text) override { records_.push_back({std::string(text), false, 0}); }
    void WriteSample(std::string_view name, double value) override {
      records_.push_back({std::string(name), true, value});
    }

   private:
    std::vector<TRecord>& records_;
  };
  std::shared_ptr<const std::vector<TRecord>> records;
  {
    std::lock_guard g(lock_);
    const double now = clock_();
    if (!cached_ || now < cachedAt_ || now - cachedAt_ >= cacheSeconds_) {
      auto fresh = std::make_shared<std::vector<TRecord>>();
      TRecorder recorder(*fresh);
      Read(recorder, now);
      cached_ = std::move(fresh);
      cachedAt_ = now;
    }
    records = cached_;
  }
  // Replayed outside the lock: scrapes side by side share one reading.
  for (const TRecord& r : *records) {
    if (r.Sample)
      writer.WriteSample(r.Text, r.Value);
    else
      writer.WriteText(r.Text);
  }
}

void tProcessMetrics::Read(IPrometheusWriter& writer, double now) {
  writer.WriteText(FormatMetricHeader("process_heap_bytes", "Process heap size in bytes.", "gauge"));
  const struct mallinfo2 heap = mallinfo2();
  writer.WriteSample("process_heap_bytes", static_cast<double>(heap.uordblks + heap.hblkhd));

  const std::vector<std::string> stat = StatFields();
  double virt = 0, rss = 0;
  // Fields 10 (minflt) and 12 (majflt), 14/15 (utime/stime), 22 (starttime), counted from 3.
  if (MemoryBytes(virt, rss) && stat.size() > 19) {
    const std::uint64_t faults = std::stoull(stat[10 - 3]) + std::stoull(stat[12 - 3]);
    const double span = now - lastTime_;
    const double delta = static_cast<double>(faults - std::min(faults, lastPageFaults_));
    writer.WriteText(FormatMetricHeader("process_virtual_memory_bytes", "Virtual memory size in bytes.", "gauge"));
    writer.WriteSample("process_virtual_memory_bytes", virt);
    writer.WriteText(FormatMetricHeader("process_resident_memory_bytes", "Resident memory size in bytes.", "gauge"));
    writer.WriteSample("process_resident_memory_bytes", rss);
    writer.WriteText(FormatMetricHeader("process_total_page_fault_count", "Page total fault count.", "counter"));
    writer.WriteSample("process_total_page_fault_count", static_cast<double>(faults));
    writer.WriteText(FormatMetricHeader("process_actual_page_fault_count", "Page fault count per second.", "gauge"));
    writer.WriteSample("process_actual_page_fault_count", span < 1e-10 * 86400 ? delta : delta / span);
    lastPageFaults_ = faults;
    lastTime_ = now;
  }
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  if (stat.size() > 19) {
    writer.WriteText(
        FormatMetricHeader("process_cpu_seconds_total", "Total user and system CPU time spent in seconds.", "counter"));
    writer.WriteSample("process_cpu_seconds_total", (std::stod(stat[14 - 3]) + std::stod(stat[15 - 3])) / ticks);
    if (startTime_ == 0) {
      const std::string procStat = ReadWholeFile("/proc/stat");
      const auto p = procStat.find("btime ");
      if (p != std::string::npos)
        startTime_ = std::strtod(procStat.c_str() + p + 6, nullptr) + std::stod(stat[22 - 3]) / ticks;
    }
  }
  if (startTime_ == 0) startTime_ = static_cast<double>(std::time(nullptr));
  writer.WriteText(FormatMetricHeader("process_start_time_seconds",
                                      "Start time of the process since unix epoch in seconds.", "gauge"));
  writer.WriteSample("process_start_time_seconds", startTime_);

  if (DIR* dir = opendir("/proc/self/fd")) {
    int count = 0;
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++count;
    closedir(dir);
    writer.WriteText(FormatMetricHeader("process_open_fds", "Opened handles count for process.", "gauge"));
    writer.WriteSample("process_open_fds", count - 1);  // less the one just opened to count them
  }
}

// -- XML interface metrics ----------------------------------------------------

namespace {

class TXMLMetrics : public IXMLMetrics {
 public:
  TXMLMetrics() {
    auto& factory = TPrometheusMetrics::Factory();
    RequestTotal = factory.NewCounter("vq7_api_xml_request_total", "XML API: request total");
    ErrorsTotal = factory.NewCounter("vq7_api_xml_errors_total", "XML: errors total");
    TimeTotal = factory.NewCounter("vq7_api_xml_time_total", "XML: request time total");
    TMetricConfiguration configuration{
        {"method", "collection", "status"}, 64, {0.01, 0.05, 0.1, 0.2, 0.5, 0.75, 1, 2, 5, 10}};
    Time = factory.NewHistogram("vq7_api_xml_time", "XML: request time", &configuration);
  }
  std::unique_ptr<TPrometheusTimer> StartRequest() override { return std::make_unique<TPrometheusTimer>(); }
  void FinishRequest(std::string_view responseDocument, const TPrometheusTimer& timer) override {
    Record(responseDocument, timer.ElapsedSeconds());
  }

  void Record(std::string_view responseDocument, double elapsed) {
    // What is counted stands in the answer's opening: a large answer is read
    // only that far (up to a tag's end, so no value is cut), never parsed whole.
    constexpr std::size_t kOpening = std::size_t{64} << 10;
    std::string_view opening = responseDocument;
    if (opening.size() > kOpening) opening = opening.substr(0, opening.rfind('>', kOpening) + 1);
    pugi::xml_document doc;
    doc.load_buffer(opening.data(), opening.size());
    pugi::xml_node node = doc.document_element();
    if (node.first_child() && std::string_view(node.first_child().name()) == "CommandResult") node = node.first_child();
    const std::string cmd = node.attribute("CMD").value();
    const std::string error = node.attribute("VQ7ErrorN").value();
    std::string collection;
    if (cmd == "GetRefData") collection = node.child("VQ7Reference").attribute("Name").value();
    for (char& c : collection)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (cmd == "XmlTransport") return;
    Time->Labels({cmd, collection, error})->Observe(elapsed);
    RequestTotal->Inc(1);
    TimeTotal->IncTo(elapsed);  // the longest single request, as the metric has always reported
    if (!error.empty()) ErrorsTotal->Inc(1);
  }

  std::shared_ptr<TPrometheusCounter> RequestTotal, ErrorsTotal, TimeTotal;
  std::shared_ptr<TPrometheusHistogram> Time;
};

TXMLMetrics& TheXMLMetrics() {
  static TXMLMetrics* metrics = new TXMLMetrics;
  return *metrics;
}

}  // namespace

IXMLMetrics& XMLMetrics() { return TheXMLMetrics(); }

void RecordXMLRequest(std::string_view responseDocument, double elapsedSeconds) {
  TheXMLMetrics().Record(responseDocument, elapsedSeconds);
}

namespace TMetricUtils {

void SetLabeledGauge(const std::string& name, std::string_view help, const TUTF8StringArray& labelNames,
                     const TUTF8StringArray& labelValues) {
  TMetricConfiguration configuration{labelNames, 64, {}};
  auto gauge = TPrometheusMetrics::Factory().NewGauge(name, help, &configuration);
  gauge->Labels(labelValues)->Inc(1);
}

void RegisterBuildInfo() {
  std::string version;
  GetBuildVersionText(version);
  // The build text is empty in this system: the program's version stands for it.
  if (version.empty()) version = kProgramVersion;
  std::string module;
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    module.assign(path, static_cast<std::size_t>(n));
    module = module.substr(module.rfind('/') + 1);
  }
  SetLabeledGauge("vq7_build_info", "server build info", {"version", "module_name"}, {version, module});
}

}  // namespace TMetricUtils

}  // namespace vq
