#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <thread>

#include "core/values/version.h"
#include "http/metrics.h"

namespace vq {
namespace {

std::string Exposition(TPrometheusCollector& metric) {
  std::string out;
  TPrometheusTextSerializer writer(out);
  metric.Collect(writer);
  return out;
}

TEST(MetricFormats, SampleValuesUseFifteenDigitsAndThreeDigitExponents) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {3, "3"},
               {0.5, "0.5"},
               {0.0001, "0.0001"},
               {0.00001, "1E-005"},
               {1.5e-7, "1.5E-007"},
               {1e20, "1E020"},
               {2.5e20, "2.5E020"},
               {1e15, "1E015"},
               {123456789012345, "123456789012345"},
               {1234.5, "1234.5"},
               {1.0 / 3, "0.333333333333333"},
               {-2.25, "-2.25"},
               {inf, "INF"},
               {-inf, "-INF"},
               {std::nan(""), "NAN"}};
  for (const auto& c : cases) EXPECT_EQ(FormatMetricValue(c.value), c.text) << c.value;
}

TEST(MetricFormats, BucketBoundsAreFixedInRangeAndScientificOutside) {
  const struct {
    double bound;
    const char* text;
  } cases[] = {{0.005, "0.005"},
               {0.1, "0.100"},
               {10, "10.000"},
               {0.001, "0.001"},
               {0.0011, "0.001"},
               {0.0012, "0.001"},
               {100000, "100000.000"},
               {0.0005, "5.00000000000000E-0004"},
               {1e6, "1.00000000000000E+0006"},
               {-5, "-5.00000000000000E+0000"},
               {std::numeric_limits<double>::infinity(), "+Inf"}};
  for (const auto& c : cases) EXPECT_EQ(FormatBucketBound(c.bound), c.text) << c.bound;
}

TEST(MetricFormats, LabelValuesAreEscaped) {
  EXPECT_EQ(EscapeLabelValue("a\"b\\c\n"), "a\\\"b\\\\c\\n");
  EXPECT_EQ(EscapeLabelValue("x\r\ny"), "x\\ny");
  EXPECT_EQ(EscapeLabelValue("lone\rcr"), "lone\rcr");
}

TEST(MetricKinds, NamesAreChecked) {
  EXPECT_THROW(TPrometheusCounter("", 0, {}, "h"), EPrometheusException);
  EXPECT_THROW(TPrometheusCounter("9lives", 0, {}, "h"), EPrometheusException);
  EXPECT_THROW(TPrometheusCounter("a-b", 0, {}, "h"), EPrometheusException);
  EXPECT_THROW(TPrometheusCounter("ok", 0, {"bad label"}, "h"), EPrometheusException);
  try {
    TPrometheusGauge("x y", 0, {}, "h");
    FAIL();
  } catch (const EPrometheusException& e) {
    EXPECT_STREQ(e.what(), "Bad metric name \"x y\"");
  }
  EXPECT_NO_THROW(TPrometheusCounter(":a_b:9", 0, {"le:x"}, "h"));
}

TEST(MetricKinds, UnlabelledMetricShowsZeroAndLabelledOneOnlyItsHeader) {
  TPrometheusCounter plain("c", 0, {}, "help text");
  EXPECT_EQ(Exposition(plain), "# HELP c help text\n# TYPE c counter\nc 0\n");
  TPrometheusGauge labelled("g", 64, {"a", "b"}, "h");
  EXPECT_EQ(Exposition(labelled), "# HELP g h\n# TYPE g gauge\n");
  labelled.Labels({"x", "q\""})->SetValue(2);
  EXPECT_EQ(Exposition(labelled), "# HELP g h\n# TYPE g gauge\ng{a=\"x\",b=\"q\\\"\"} 2\n");
}

TEST(MetricKinds, CounterIncToKeepsTheMaximum) {
  TPrometheusCounter c("c", 0, {}, "h");
  c.Inc(5);
  c.IncTo(3);
  EXPECT_EQ(c.GetValue(), 5);
  c.IncTo(7);
  EXPECT_EQ(c.GetValue(), 7);
  c.Inc(-1);
  EXPECT_EQ(c.GetValue(), 6);
}

TEST(MetricKinds, HistogramBucketsAreValidatedAndCumulative) {
  EXPECT_THROW(TPrometheusHistogram("h", {}, 0, {}, "h"), EPrometheusException);
  EXPECT_THROW(TPrometheusHistogram("h", {1, 1}, 0, {}, "h"), EPrometheusException);
  EXPECT_THROW(TPrometheusHistogram("h", {2, 1}, 0, {}, "h"), EPrometheusException);
  TPrometheusHistogram h("h", {1, 2}, 0, {"m"}, "help");
  ASSERT_EQ(h.Buckets().size(), 3u);
  EXPECT_TRUE(std::isinf(h.Buckets()[2]));
  auto child = h.Labels({"x"});
  child->Observe(0.5);
  child->Observe(1.5);
  child->ObserveMany(2, 7);
  child->Observe(std::numeric_limits<double>::infinity());
  child->Observe(std::nan(""));
  EXPECT_EQ(child->GetCount(), 4);
  EXPECT_EQ(child->GetSum(), 16);
  EXPECT_EQ(Exposition(h),
            "# HELP h help\n# TYPE h histogram\n"
            "h_sum{m=\"x\"} 16\nh_count{m=\"x\"} 4\n"
            "h_bucket{m=\"x\",le=\"1.000\"} 1\nh_bucket{m=\"x\",le=\"2.000\"} 2\nh_bucket{m=\"x\",le=\"+Inf\"} 4\n");
}

TEST(MetricKinds, DefaultBucketsCountASmallObservationInTheFirstBucket) {
  TPrometheusHistogram h("d", DefaultHistogramBuckets(), 0, {}, "h");
  h.Observe(0.003);
  const std::string text = Exposition(h);
  EXPECT_NE(text.find("d_bucket{le=\"0.005\"} 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("d_bucket{le=\"100.000\"} 1\n"), std::string::npos) << text;
}

TEST(MetricKinds, TimerFeedsItsChildOnce) {
  TPrometheusHistogram h("t", {1}, 0, {}, "h");
  { auto timer = h.DefaultChild()->StartTimer(); }
  EXPECT_EQ(h.GetCount(), 1);
  auto timer = h.DefaultChild()->StartTimer();
  timer->Stop();
  timer->Stop();
  timer.reset();
  EXPECT_EQ(h.GetCount(), 2);
}

TEST(MetricKinds, LabelsWithTheWrongCountFailAndCreateNothing) {
  TPrometheusCounter c("c", 0, {"a", "b", "c"}, "h");
  EXPECT_THROW(c.Labels({"1", "2"}), EAssertionFailed);
  EXPECT_EQ(Exposition(c), "# HELP c h\n# TYPE c counter\n");
}

TEST(MetricKinds, ConcurrentFirstUseOfALabelSetGivesOneChild) {
  TPrometheusCounter c("c", 64, {"k"}, "h");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) c.Labels({std::to_string(i % 50)})->Inc();
    });
  for (auto& t : threads) t.join();
  double total = 0;
  for (int i = 0; i < 50; ++i) total += c.Labels({std::to_string(i)})->GetValue();
  EXPECT_EQ(total, 8000);
}

TEST(MetricsRegistry, ProcessFiguresComeFirstAndAReplacementKeepsItsPlace) {
  TPrometheusRegistry registry;
  TPrometheusFactory factory(registry);
  factory.NewCounter("first", "one")->Inc(1);
  factory.NewGauge("second", "two");
  factory.NewCounter("first", "again")->Inc(3);
  std::string out;
  TPrometheusTextSerializer writer(out);
  registry.Collect(writer);
  EXPECT_EQ(out,
            "# HELP first again\n# TYPE first counter\nfirst 3\n# HELP second two\n# TYPE second gauge\nsecond 0\n");

  const std::string text = TPrometheusMetrics::Serialize();
  EXPECT_EQ(text.rfind("# HELP process_heap_bytes Process heap size in bytes.\n# TYPE process_heap_bytes gauge\n", 0),
            0u);
  for (const char* name : {"process_virtual_memory_bytes ", "process_resident_memory_bytes ",
                           "process_total_page_fault_count ", "process_actual_page_fault_count ",
                           "process_cpu_seconds_total ", "process_start_time_seconds ", "process_open_fds "})
    EXPECT_NE(text.find(std::string("\n") + name), std::string::npos) << name;
  auto startLine = [](const std::string& t) {
    const auto p = t.find("\nprocess_start_time_seconds ");
    return t.substr(p, t.find('\n', p + 1) - p);
  };
  EXPECT_EQ(startLine(text), startLine(TPrometheusMetrics::Serialize()));
}

// The process figures are read once per cache interval: a scrape inside it
// gets the same lines, the first after it sees the process as it is now.
TEST(MetricsRegistry, ProcessFiguresAreReadAgainOnlyAfterTheCacheInterval) {
  double now = 100;
  tProcessMetrics process(1.0, [&] { return now; });
  auto scrape = [&] {
    std::string out;
    TPrometheusTextSerializer writer(out);
    process.Collect(writer);
    return out;
  };
  auto heapBytes = [](const std::string& text) {
    const auto p = text.find("\nprocess_heap_bytes ");
    return p == std::string::npos ? -1.0 : std::strtod(text.c_str() + p + 20, nullptr);
  };
  const std::string first = scrape();
  ASSERT_GT(heapBytes(first), 0);
  constexpr std::size_t kBlock = 64u << 20;  // mapped by the allocator, counted in the heap figure
  std::unique_ptr<char[]> block(new char[kBlock]);
  std::memset(block.get(), 1, kBlock);
  ASSERT_NE(block.get(), nullptr);
  now += 0.5;
  EXPECT_EQ(scrape(), first);
  now += 0.6;
  EXPECT_GE(heapBytes(scrape()), heapBytes(first) + static_cast<double>(kBlock));
  now -= 10;  // a clock that went back reads again rather than serving a stale text for long
  EXPECT_GE(heapBytes(scrape()), heapBytes(first) + static_cast<double>(kBlock));
  block.reset();
  EXPECT_GE(heapBytes(scrape()), heapBytes(first) + static_cast<double>(kBlock)) << "inside the interval";
  now += 1.0;
  EXPECT_LT(heapBytes(scrape()), heapBytes(first) + static_cast<double>(kBlock));
}

TEST(MetricsRegistry, BuildInfoIsWrittenOnceWithTheProgramVersion) {
  TMetricUtils::RegisterBuildInfo();
  TMetricUtils::RegisterBuildInfo();
  const std::string text = TPrometheusMetrics::Serialize();
  const auto first = text.find("# TYPE vq7_build_info gauge");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("# TYPE vq7_build_info gauge", first + 1), std::string::npos);
  EXPECT_NE(
      text.find("vq7_build_info{version=\"" + std::string(kProgramVersion) + "\",module_name=\"tests_http\"} 1\n"),
      std::string::npos)
      << text;
}

TEST(XMLMetrics, RequestsAreCountedByMethodCollectionAndStatus) {
  XMLMetrics();
  auto value = [](const std::string& prefix) {
    const std::string text = TPrometheusMetrics::Serialize();
    const auto p = text.find("\n" + prefix + " ");
    return p == std::string::npos ? -1.0 : std::stod(text.substr(p + prefix.size() + 2));
  };
  const double requests = value("vq7_api_xml_request_total");
  const double errors = value("vq7_api_xml_errors_total");
  // Children made by an earlier run in this process count on from where they are.
  const std::string menuItems = R"(vq7_api_xml_time_count{method="GetRefData",collection="menuitems",status=""})";
  const std::string refList = R"(vq7_api_xml_time_bucket{method="GetRefList",collection="",status="12",le="0.100"})";
  const double menuItemsBefore = std::max(0.0, value(menuItems)), refListBefore = std::max(0.0, value(refList));
  RecordXMLRequest(
      R"(<R><CommandResult CMD="GetRefData" VQ7ErrorN=""><VQ7Reference Name="MENUITEMS"/></CommandResult></R>)", 0.2);
  RecordXMLRequest(R"(<R><CommandResult CMD="GetRefList" VQ7ErrorN="12"/></R>)", 0.1);
  RecordXMLRequest(R"(<R><CommandResult CMD="XmlTransport"/></R>)", 9);
  EXPECT_EQ(value("vq7_api_xml_request_total"), requests + 2);
  EXPECT_EQ(value("vq7_api_xml_errors_total"), errors + 1);
  EXPECT_GE(value("vq7_api_xml_time_total"), 0.2);
  EXPECT_LT(value("vq7_api_xml_time_total"), 9);
  EXPECT_EQ(value(menuItems), menuItemsBefore + 1);
  EXPECT_EQ(value(refList), refListBefore + 1);
}

}  // namespace
}  // namespace vq
