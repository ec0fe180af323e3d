#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>
#include <thread>

#include "http/httplogv1.h"
#include "http/xmlexec.h"
#include "http/xmllogger.h"
#include "kernel/errorkernel.h"
#include "rtl/clock.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// A fresh log folder per test.
class XmlLogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = fs::temp_directory_path() / ("vq_xmllog_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    FlushXmlLog();
    fs::remove_all(dir_);
  }
  // Files with increasing modification times, oldest first.
  void Put(std::initializer_list<const char*> names) {
    auto time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : names) {
      std::ofstream(dir_ / name) << "old";
      fs::last_write_time(dir_ / name, time);
      time += std::chrono::seconds(1);
    }
  }
  std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TXmlLogParams Params(const std::string& prefix, int max = 0) {
    TXmlLogParams p;
    p.LogDir = dir_.string();
    p.LogFilePref = prefix;
    p.MaxLogFiles = max;
    return p;
  }
  fs::path dir_;
};

TEST_F(XmlLogFolder, NumberingContinuesAfterTheNewestFileAndSkipsTakenNames) {
  Put({"P3_in.xml", "P3_out.xml", "P7_in.xml", "P7_out.xml"});
  TXmlLogger logger(Params("P"));
  TXmlLogRequest first, second;
  logger.LogInput("<a/>", first);
  EXPECT_EQ(fs::path(first.FileName).filename(), "P8_in.xml");
  std::ofstream(dir_ / "P9_in.xml") << "taken";
  logger.LogInput("<b/>", second);
  EXPECT_EQ(fs::path(second.FileName).filename(), "P10_in.xml");
  logger.LogOutput("<answer/>", second);
  FlushXmlLog();
  EXPECT_EQ(Read(second.FileName), "<b/>");
  EXPECT_EQ(Read((dir_ / "P10_out.xml").string()), "<answer/>");
}

TEST_F(XmlLogFolder, APrefixWithAnUnderscoreStartsCountingAtZero) {
  Put({"Q_1_in.xml", "Q_2_in.xml"});
  TXmlLogger logger(Params("Q_"));
  TXmlLogRequest log;
  logger.LogInput("<a/>", log);
  EXPECT_EQ(fs::path(log.FileName).filename(), "Q_3_in.xml");
}

TEST_F(XmlLogFolder, TrimmingDeletesTheOldestRequestWithItsAnswer) {
  Put({"T1_in.xml", "T1_out.xml", "T2_in.xml", "T2_out.xml"});
  TXmlLogger logger(Params("T", 4));
  TXmlLogRequest log;
  logger.LogInput("<a/>", log);
  logger.LogOutput("<b/>", log);
  FlushXmlLog();
  EXPECT_FALSE(fs::exists(dir_ / "T1_in.xml"));
  EXPECT_FALSE(fs::exists(dir_ / "T1_out.xml"));
  for (const char* kept : {"T2_in.xml", "T2_out.xml", "T3_in.xml", "T3_out.xml"})
    EXPECT_TRUE(fs::exists(dir_ / kept)) << kept;
}

TEST_F(XmlLogFolder, WithoutAFolderNothingIsLogged) {
  TXmlLogger logger(TXmlLogParams{});
  pugi::xml_document doc;
  doc.load_string(R"(<Q><VQ7Command CMD="GetRefData"/></Q>)");
  EXPECT_FALSE(logger.NeedLog(doc));
  TXmlLogRequest log;
  logger.LogInput("<a/>", log);
  EXPECT_TRUE(log.FileName.empty());
  logger.LogOutput("<b/>", log);
  FlushXmlLog();
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(XmlLogFolder, NoLogQueriesKeepCommandsOutIgnoringCase) {
  static const bool registered = [] {
    RegisterXMLFunction(
        "HiddenFromTheLog", [](auto&&...) {}, xfHidden);
    return true;
  }();
  (void)registered;
  TXmlLogParams params = Params("N");
  params.NoLogQueries = "getrefdata;GetRefList";
  TXmlLogger logger(params);
  const struct {
    const char* request;
    bool logged;
  } cases[] = {{R"(<Q><VQ7Command CMD="GETREFDATA"/></Q>)", false},
               {R"(<Q><vq7cmd CMD="getreflist"/></Q>)", false},
               {R"(<Q><VQ7Command CMD="GetRefData"/><VQ7Command2 CMD="SaveItem"/></Q>)", true},
               {R"(<Q><Other CMD="SaveItem"/></Q>)", false},
               {R"(<Q><VQ7Command CMD="GetRefDataX"/></Q>)", true},
               // A hidden command is never logged, whatever the list.
               {R"(<Q><VQ7Command CMD="hiddenfromthelog"/></Q>)", false},
               {R"(<Q><VQ7Command CMD="HiddenFromTheLog"/><VQ7Command CMD="SaveItem"/></Q>)", true}};
  for (const auto& c : cases) {
    pugi::xml_document doc;
    doc.load_string(c.request);
    EXPECT_EQ(logger.NeedLog(doc), c.logged) << c.request;
  }
}

TEST_F(XmlLogFolder, MaskedValuesAreReplacedInEveryCaseByRunsOfX) {
  EXPECT_EQ(MaskLogText("pw=Secret;SECRET secret", {"secret"}), "pw=XXXXXX;XXXXXX XXXXXX");
  EXPECT_EQ(MaskLogText("abc", {""}), "abc");
  RegisterMaskedLogAttribute("MaskLogin", "Password");
  TXmlLogger logger(Params("M"));
  pugi::xml_document doc;
  doc.load_string(R"(<Q><MaskLogin Password="first"/><X><MaskLogin Password="Hunter2"/></X></Q>)");
  TXmlLogRequest log = logger.CollectMaskedValues(doc);
  ASSERT_EQ(log.MaskedValues, std::vector<std::string>{"Hunter2"});
  logger.LogInput(R"(<Q Password="Hunter2">hunter2 HUNTER2</Q>)", log);
  logger.LogOutput("answer for hunter2", log);
  FlushXmlLog();
  EXPECT_EQ(Read(log.FileName), R"(<Q Password="XXXXXXX">XXXXXXX XXXXXXX</Q>)");
  EXPECT_EQ(Read((dir_ / "M1_out.xml").string()), "answer for XXXXXXX");
}

TEST_F(XmlLogFolder, ConcurrentRequestsKeepTheirOwnMasks) {
  RegisterMaskedLogAttribute("ConcurrentLogin", "Key");
  TXmlLogger logger(Params("C"));
  const int kRequests = 40;
  std::vector<std::thread> threads;
  std::vector<TXmlLogRequest> logs(kRequests);
  for (int i = 0; i < kRequests; ++i)
    threads.emplace_back([&, i] {
      const std::string secret = "secret" + std::to_string(1000 + i);
      pugi::xml_document doc;
      doc.load_string(("<Q><ConcurrentLogin Key=\"" + secret + "\"/></Q>").c_str());
      logs[i] = logger.CollectMaskedValues(doc);
      logger.LogInput("<Q Key=\"" + secret + "\"/>", logs[i]);
      logger.LogOutput("token " + secret, logs[i]);
    });
  for (auto& t : threads) t.join();
  FlushXmlLog();
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string text = Read(entry.path().string());
    EXPECT_EQ(text.find("secret"), std::string::npos) << entry.path() << ": " << text;
    EXPECT_NE(text.find("XXXXXXXXXX"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2 * kRequests);
}

TEST_F(XmlLogFolder, GuidNamesAndTheAnswerDocumentOfTheRequestLog) {
  TXmlLogParams params = Params("G_");
  params.FilesNumRule = TXmlLogFileNumRule::nrGuid;
  TXmlLogger logger(params);
  TXmlLogRequest log;
  logger.LogInput("<a/>", log);
  const std::string name = fs::path(log.FileName).filename().string();
  EXPECT_EQ(name.size(), 2u + 32u + 7u) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 2), 34u) << name;

  THTTPResponse empty;
  const std::string answer = Tvq7HTTPLogv1::AnswerDocument(empty);
  EXPECT_EQ(answer.rfind("Empty response\r<!-- DateTime: ", 0), 0u) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 4), " -->");
  THTTPRequest request;
  request.URI = "/vq7api/v1/x.xml?a=1";
  request.Params = {{"a", "1"}};
  const std::string doc = Tvq7HTTPLogv1::RequestDocument(request);
  EXPECT_NE(doc.find("<URI>/vq7api/v1/x.xml?a=1</URI>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("a=1"), std::string::npos) << doc;
}

TEST_F(XmlLogFolder, TheStationsRequestLogWritesNothing) {
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  Tvq7HTTPLogv1 log(false, 0, dir_.string());
  THTTPRequest request;
  request.URI = "/vq7api/v1/serverstatus.xml";
  THTTPResponse response;
  response.ContentText = "<x/>";
  log.LogExchange(request, response);
  FlushXmlLog();
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A clock on which every reading is a second after the one before: each log
// task takes a second, as on a stalled disk.
class SecondPerReadingClock final : public Clock {
 public:
  int64_t NowMs() const override { return now_ += 1000; }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t,
                 const std::function<bool()>& ready) override {
    cv.wait(lock, ready);
    return true;
  }

 private:
  mutable std::atomic<int64_t> now_{0};
};

class ErrorLogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard g(m_);
    text_ += std::string(line) + "\n";
  }
  std::string Text() const {
    std::lock_guard g(m_);
    return text_;
  }

 private:
  mutable std::mutex m_;
  std::string text_;
};

// Writing and deleting a log file leave a slow-step line from a second on,
// and nothing when they are quick.
TEST_F(XmlLogFolder, SlowWritesAndDeletesAreLogged) {
  struct Case {
    const char* prefix;  // a file list of its own per case
    bool slow;
  };
  for (const Case c : {Case{"Q", false}, Case{"W", true}}) {
    SCOPED_TRACE(c.prefix);
    const std::string p = c.prefix;
    Put({(p + "1_in.xml").c_str(), (p + "1_out.xml").c_str()});
    auto lines = std::make_shared<ErrorLogLines>();
    ErrorKernel().SetLogFileInterface(0, lines);
    SecondPerReadingClock slowClock;
    ManualClock quickClock;
    {
      ScopedClock scoped(c.slow ? static_cast<Clock&>(slowClock) : static_cast<Clock&>(quickClock));
      TXmlLogger logger(Params(p, 2));
      TXmlLogRequest log;
      logger.LogInput("<a/>", log);
      logger.LogOutput("<b/>", log);
      FlushXmlLog();
    }
    ErrorKernel().SetLogFileInterface(0, nullptr);
    const std::string text = lines->Text();
    const std::string written = (dir_ / (p + "2_in.xml")).string(), answer = (dir_ / (p + "2_out.xml")).string();
    const std::string deleted = (dir_ / (p + "1_in.xml")).string();
    for (const std::string& line : {"<< TXmlLogWriteFileTask.RunTask: " + written + " (1000 msecs)",
                                    "<< TXmlLogWriteFileTask.RunTask: " + answer + " (1000 msecs)",
                                    "<< TXmlLogDeleteFileTask.RunTask: " + deleted + " (1000 msecs)"})
      EXPECT_EQ(text.find(line) != std::string::npos, c.slow) << line << "\n" << text;
    if (!c.slow) {
      EXPECT_EQ(text.find("<<"), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(dir_ / (p + "1_out.xml")));
  }
}

}  // namespace
}  // namespace vq
