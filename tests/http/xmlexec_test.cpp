// The XML query protocol over commands of the test's own: the answer's
// attributes and their order, the failure table, the batch that takes back
// its reading results, raw bodies, the after-execution step and the log that
// a "No changes" answer deletes.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/system/errors.h"
#include "http/metrics.h"
#include "http/xmlexec.h"
#include "http/xmllogger.h"
#include "http/xmlrefcmds.h"
#include "kernel/taskkernel.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

// Test commands: each does what its name says with the attribute Text.
void RegisterTestCommands() {
  static const bool once = [] {
    RegisterXMLFunction(
        "Echo",
        [](const pugi::xml_node& c, pugi::xml_node& r, std::string&, int, std::string&) {
          r.append_child("Echo").append_attribute("Text") = c.attribute("Text").value();
        },
        0);
    RegisterXMLFunction(
        "Write",  // a changing command: its result stays when a later one fails
        [](const pugi::xml_node&, pugi::xml_node& r, std::string&, int, std::string&) { r.append_child("Written"); },
        0);
    RegisterXMLFunction(
        "Body",
        [](const pugi::xml_node& c, pugi::xml_node&, std::string& body, int, std::string&) {
          body = c.attribute("Text").value();
        },
        xfReadOnly);
    RegisterXMLFunction(
        "BodyBeside",  // a body beside output of its own: Out elements
        [](const pugi::xml_node& c, pugi::xml_node& r, std::string& body, int, std::string&) {
          body = c.attribute("Text").value();
          for (int i = 0; i < c.attribute("Out").as_int(); ++i) r.append_child("Out");
        },
        xfReadOnly);
    RegisterXMLFunction(
        "ErrorText",
        [](const pugi::xml_node& c, pugi::xml_node&, std::string&, int, std::string& error) {
          error = c.attribute("Text").value();
        },
        0);
    RegisterXMLFunction(
        "RaiseProcess",
        [](const pugi::xml_node&, pugi::xml_node&, std::string&, int, std::string&) {
          throw ProcessErrorException(777, "\x01went wrong");
        },
        0);
    RegisterXMLFunction(
        "RaiseXML",
        [](const pugi::xml_node&, pugi::xml_node&, std::string&, int, std::string&) {
          throw XMLException("bad parameter");
        },
        0);
    RegisterXMLFunction(
        "RaiseOther",
        [](const pugi::xml_node&, pugi::xml_node&, std::string&, int, std::string&) {
          throw EConvertError("not a number");
        },
        0);
    RegisterXMLFunction(
        "OnMain",
        [](const pugi::xml_node&, pugi::xml_node& r, std::string& body, int, std::string& error) {
          r.append_attribute("Thread") = "main";
          body = "<Main/>";
          error = "OvalisERR(55):refused on main";
        },
        xfSynchronized);
    RegisterXMLFunction(
        "Secret", [](const pugi::xml_node&, pugi::xml_node&, std::string&, int, std::string&) {}, xfHidden);
    RegisterXMLFunction(
        "Tree",  // a reading command with a large result: N elements
        [](const pugi::xml_node& c, pugi::xml_node& r, std::string&, int, std::string&) {
          pugi::xml_node tree = r.append_child("Tree");
          for (int i = 0; i < c.attribute("N").as_int(); ++i)
            tree.append_child("Leaf").append_attribute("Value") = std::to_string(i).c_str();
        },
        xfReadOnly);
    RegisterXMLFunction(
        "WriteBody",  // a changing command with a body
        [](const pugi::xml_node& c, pugi::xml_node&, std::string& body, int, std::string&) {
          body = c.attribute("Text").value();
        },
        0);
    return true;
  }();
  (void)once;
}

class TTestExecutor : public TXMLExecutor {
 public:
  std::function<void()> AfterExecution = [] {};
  int AfterCalls = 0;
  void LogTo(const std::string& folder) {
    TXmlLogParams p;
    p.LogDir = folder;
    p.LogFilePref = "q";
    SetLogParams(p);
  }

 protected:
  void DoAfterExecution(TXMLTransaction&, const pugi::xml_node&, pugi::xml_node&) override {
    ++AfterCalls;
    AfterExecution();
  }
};

struct TAnswer {
  pugi::xml_document Document;
  std::string Text;
  pugi::xml_node Root() const { return Document.child("VQ7QueryResult"); }
  std::string Attr(const char* name) const { return Root().attribute(name).value(); }
  bool Has(const char* name) const { return static_cast<bool>(Root().attribute(name)); }
};

std::string AttributeNames(const pugi::xml_node& node) {
  std::string names;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    names += std::string(names.empty() ? "" : ",") + a.name();
  return names;
}

class XMLExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestCommands(); }

  TAnswer Ask(const std::string& request) {
    TAnswer a;
    a.Text = executor_.ProcessRequest(nullptr, request, 0);
    EXPECT_TRUE(a.Document.load_string(a.Text.c_str())) << a.Text;
    return a;
  }

  TTestExecutor executor_;
};

TEST_F(XMLExecutorTest, FailuresAnswerWithStatusTextAndNumber) {
  struct Case {
    const char* request;
    const char* status;
    const char* errorText;
    const char* errorNumber;  // "" when the answer has none
    const char* processed;    // "" when the answer has none
  };
  const Case cases[] = {
      {"", "Query Parse Error", "Empty input XML", "", ""},
      {"<?xml version=\"1.0\"?>", "Query Parse Error", "Illegal main tag", "", ""},
      {"<Other><VQ7CMD CMD=\"Echo\"/></Other>", "Query Parse Error", "Illegal main tag", "", ""},
      {"<VQ7Query/>", "Query Parse Error", "Error: child element \"VQ7CMD\" not found", "3486", ""},
      {"<VQ7Query><VQ7Command Text=\"x\"/></VQ7Query>", "Query Parse Error",
       "Attribute \"/VQ7Query/VQ7Command/@CMD\" is not found", "3485", ""},
      {"<VQ7Query><VQ7Command CMD=\"Write\"/><VQ7Command/></VQ7Query>", "Query Executing Error",
       "Attribute \"/VQ7Query/VQ7Command/@CMD\" is not found", "3485", "1"},
      {"<VQ7Query><VQ7CMD CMD=\"NoSuch\"/></VQ7Query>", "Bad Query Parameters", "Unknown command NoSuch", "", "0"},
      {"<VQ7Query><VQ7CMD CMD=\"RaiseProcess\"/></VQ7Query>", "Query Executing Error", "went wrong", "777", "0"},
      {"<VQ7Query><VQ7CMD CMD=\"RaiseXML\"/></VQ7Query>", "Bad Query Parameters", "bad parameter", "", "0"},
      {"<VQ7Query><VQ7CMD CMD=\"RaiseOther\"/></VQ7Query>", "Query Executing Error", "not a number", "", "0"},
      {"<VQ7Query><VQ7CMD CMD=\"ErrorText\" Text=\"OvalisERR(12): a message\"/></VQ7Query>", "Query Executing Error",
       " a message", "12", "0"},
      {"<VQ7Query><VQ7CMD CMD=\"ErrorText\" Text=\"plain failure\"/></VQ7Query>", "Query Executing Error",
       "plain failure", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const TAnswer a = Ask(c.request);
    EXPECT_EQ(a.Attr("Status"), c.status) << a.Text;
    EXPECT_EQ(a.Attr("ErrorText"), c.errorText);
    EXPECT_EQ(a.Attr("VQ7ErrorN"), c.errorNumber);
    EXPECT_EQ(a.Has("VQ7ErrorN"), *c.errorNumber != 0);
    EXPECT_EQ(a.Attr("Processed"), c.processed);
    const std::string first = "ServerVersion,XmlVersion,NetName,Status";
    EXPECT_EQ(AttributeNames(a.Root()).substr(0, first.size()), first);
    EXPECT_EQ(a.Attr("ServerVersion"), "7.6.5.459");
    EXPECT_EQ(a.Attr("XmlVersion"), "248");
  }
}

TEST_F(XMLExecutorTest, SingleFormPutsTheResultOnTheRoot) {
  const TAnswer a = Ask("<VQ7Query><VQ7CMD CMD=\"Echo\" Text=\"hi &amp; bye\"/></VQ7Query>");
  EXPECT_EQ(AttributeNames(a.Root()),
            "ServerVersion,XmlVersion,NetName,Status,CMD,ErrorText,DateTime,WorkTime,Processed");
  EXPECT_EQ(a.Attr("Status"), "Ok");
  EXPECT_EQ(a.Attr("CMD"), "Echo");
  EXPECT_EQ(a.Attr("Processed"), "1");
  EXPECT_EQ(std::string(a.Root().child("Echo").attribute("Text").value()), "hi & bye");
  EXPECT_EQ(a.Attr("DateTime").size(), 19u);
  EXPECT_EQ(a.Attr("DateTime")[10], 'T');
  EXPECT_EQ(a.Text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  EXPECT_EQ(executor_.AfterCalls, 1);
}

TEST_F(XMLExecutorTest, BatchFailureTakesBackReadingResultsOnly) {
  const TAnswer a =
      Ask("<VQ7Query><VQ7Command CMD=\"GetSystemInfo\"/><VQ7Command CMD=\"Write\"/><VQ7Command CMD=\"Echo\"/>"
          "<VQ7Command CMD=\"NoSuch\"/><VQ7Command CMD=\"Echo\"/></VQ7Query>");
  std::string kept;
  for (pugi::xml_node r : a.Root().children("CommandResult")) kept += std::string(r.attribute("CMD").value()) + ";";
  // GetSystemInfo is a reading command by name; the unflagged Echo is not, nor is Write.
  EXPECT_EQ(kept, "Write;Echo;NoSuch;");
  EXPECT_EQ(a.Attr("Processed"), "2");
  EXPECT_EQ(a.Attr("Status"), "Bad Query Parameters");
  EXPECT_EQ(a.Attr("ErrorText"), "Unknown command NoSuch");
  EXPECT_EQ(executor_.AfterCalls, 0);

  const TAnswer b = Ask("<VQ7Query><VQ7Command CMD=\"GetSystemInfo\"/><VQ7Command CMD=\"getsysteminfo\"/></VQ7Query>");
  EXPECT_EQ(b.Attr("Processed"), "0");
  ASSERT_EQ(b.Root().select_nodes("CommandResult").size(), 1u) << b.Text;
  EXPECT_EQ(std::string(b.Root().child("CommandResult").attribute("ErrorText").value()),
            "Unknown command getsysteminfo");
}

TEST_F(XMLExecutorTest, SecondKindOfCommandWinsAndCarriesItsSource) {
  const TAnswer a =
      Ask("<VQ7Query><VQ7Command CMD=\"Write\"/><VQ7Command2 CMD=\"Echo\" Text=\"one\"><Arg N=\"1\"/></VQ7Command2>"
          "<VQ7Command2 CMD=\"GetSystemInfo\"/></VQ7Query>");
  EXPECT_EQ(a.Attr("Processed"), "2");
  pugi::xml_node first = a.Root().child("CommandResult");
  EXPECT_EQ(AttributeNames(first), "CMD,Status,ErrorText,DateTime,WorkTime");
  ASSERT_EQ(std::string(first.first_child().name()), "SourceCommand");
  EXPECT_EQ(std::string(first.first_child().child("VQ7Command2").child("Arg").attribute("N").value()), "1");
  EXPECT_EQ(std::string(first.first_child().next_sibling().name()), "Echo");
  pugi::xml_node info = first.next_sibling("CommandResult").child("SystemInfo");
  EXPECT_EQ(AttributeNames(info), "SystemTime,ReqSysVer,NetName,ProcessID");
  EXPECT_EQ(std::string(info.attribute("ReqSysVer").value()), "2");
  EXPECT_EQ(info.attribute("ProcessID").as_int(), getpid());
}

TEST_F(XMLExecutorTest, BodiesGoVerbatimIntoEmptyResultsOnly) {
  // The second result has content of its own: its body is dropped, and the
  // third still gets its own body, not the second's. The fourth has one empty
  // child, which takes the body in its place.
  const std::string text =
      executor_.ProcessRequest(nullptr,
                               "<VQ7Query><VQ7Command CMD=\"Body\" Text=\"&lt;Raw A='1'/&gt;\"/>"
                               "<VQ7Command CMD=\"BodyBeside\" Out=\"2\" Text=\"&lt;Lost/&gt;\"/>"
                               "<VQ7Command CMD=\"Body\" Text=\"&lt;Third/&gt;\"/>"
                               "<VQ7Command CMD=\"BodyBeside\" Out=\"1\" Text=\"&lt;Inner/&gt;\"/></VQ7Query>",
                               0);
  EXPECT_NE(text.find("\"><Raw A='1'/></CommandResult>"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Lost/>"), std::string::npos) << text;
  EXPECT_NE(text.find("\"><Out/><Out/></CommandResult>"), std::string::npos) << text;
  EXPECT_NE(text.find("\"><Third/></CommandResult>"), std::string::npos) << text;
  EXPECT_NE(text.find("\"><Out><Inner/></Out></CommandResult>"), std::string::npos) << text;

  // Single form: the body goes into the root.
  const std::string single =
      executor_.ProcessRequest(nullptr, "<VQ7Query><VQ7CMD CMD=\"Body\" Text=\"&lt;B/&gt;\"/></VQ7Query>", 0);
  EXPECT_NE(single.find("Processed=\"1\"><B/></VQ7QueryResult>"), std::string::npos) << single;

  // A result that starts with its source command is never empty.
  const std::string sourced =
      executor_.ProcessRequest(nullptr, "<VQ7Query><VQ7Command2 CMD=\"Body\" Text=\"&lt;Gone/&gt;\"/></VQ7Query>", 0);
  EXPECT_EQ(sourced.find("<Gone/>"), std::string::npos) << sourced;
  EXPECT_NE(sourced.find("<SourceCommand>"), std::string::npos) << sourced;
}

TEST_F(XMLExecutorTest, NoChangesFromEveryCommandMarksTheAnswer) {
  TAnswer a =
      Ask("<VQ7Query><VQ7Command CMD=\"Body\" Text=\"No changes\"/><VQ7Command CMD=\"Body\" Text=\"No changes\"/>"
          "</VQ7Query>");
  EXPECT_EQ(a.Attr("Status"), "No changes");
  EXPECT_EQ(std::string(a.Root().child("CommandResult").attribute("Status").value()), "No changes");
  a = Ask("<VQ7Query><VQ7Command CMD=\"Body\" Text=\"No changes\"/><VQ7Command CMD=\"Echo\"/></VQ7Query>");
  EXPECT_EQ(a.Attr("Status"), "Ok");
}

TEST_F(XMLExecutorTest, AfterExecutionFailureFailsTheRequest) {
  executor_.AfterExecution = [] { throw ProcessErrorException(901, "\x01not committed"); };
  TAnswer a = Ask("<VQ7Query><VQ7Command CMD=\"Write\"/><VQ7Command CMD=\"Echo\"/></VQ7Query>");
  EXPECT_EQ(a.Attr("Status"), "Query Executing Error");
  EXPECT_EQ(a.Attr("ErrorText"), "not committed");
  EXPECT_EQ(a.Attr("VQ7ErrorN"), "901");
  EXPECT_EQ(a.Attr("Processed"), "2");

  a = Ask("<VQ7Query><VQ7CMD CMD=\"Echo\"/></VQ7Query>");
  EXPECT_EQ(a.Attr("Processed"), "0");
  EXPECT_EQ(a.Attr("Status"), "Query Executing Error");
}

TEST_F(XMLExecutorTest, SynchronizedCommandReportsItsErrorNumber) {
  // The request runs off the main thread, which runs the command it queues.
  TTask0Scope task0;
  std::atomic<bool> done{false};
  std::string text;
  std::thread request([&] {
    text = executor_.ProcessRequest(nullptr, "<VQ7Query><VQ7CMD CMD=\"OnMain\"/></VQ7Query>", 0);
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    ExecuteSynchroProcs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  request.join();
  TAnswer a;
  ASSERT_TRUE(a.Document.load_string(text.c_str())) << text;
  EXPECT_EQ(a.Attr("Thread"), "main");
  EXPECT_EQ(a.Attr("Status"), "Query Executing Error");
  EXPECT_EQ(a.Attr("ErrorText"), "refused on main");
  EXPECT_EQ(a.Attr("VQ7ErrorN"), "55");
}

TEST_F(XMLExecutorTest, RegistryFlagsAndReadingCommands) {
  EXPECT_EQ(GetXMLFunctionFlags("body"), xfReadOnly);
  EXPECT_EQ(GetXMLFunctionFlags("Secret"), xfHidden);
  EXPECT_EQ(GetXMLFunctionFlags("Anything=9"), 9);
  EXPECT_EQ(GetXMLFunctionFlags("NoSuch"), 0);
  EXPECT_THROW(GetXMLFunctionFlags("Anything=256"), ERangeError);
  for (const char* name :
       {"GetSystemInfo", "GetRefList", "GetRefData", "GetItemBlob", "GetFile", "GetDirectory", "Body"})
    EXPECT_TRUE(executor_.IsReadOnlyCommand(name)) << name;
  for (const char* name : {"getrefdata", "GetRefItemBlob", "Echo"})
    EXPECT_FALSE(executor_.IsReadOnlyCommand(name)) << name;
}

TEST_F(XMLExecutorTest, NoChangesAnswerDeletesTheRequestLog) {
  test::TTempFolder folder("xmlexec");
  executor_.LogTo(folder.Path());
  auto files = [&] {
    FlushXmlLog();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  Ask("<VQ7Query><VQ7CMD CMD=\"Echo\"/></VQ7Query>");
  const auto logged = files();
  EXPECT_EQ(logged, (std::vector<std::string>{"q1_in.xml", "q1_out.xml"}));
  Ask("<VQ7Query><VQ7CMD CMD=\"Body\" Text=\"No changes\"/></VQ7Query>");
  EXPECT_EQ(files(), logged);
}

TEST_F(XMLExecutorTest, EveryAnswerIsCountedInTheXMLMetrics) {
  auto value = [](const std::string& name) {
    const std::string text = TPrometheusMetrics::Serialize();
    const auto p = text.find("\n" + name + " ");
    return p == std::string::npos ? 0.0 : std::stod(text.substr(p + name.size() + 2));
  };
  Ask("<VQ7Query/>");  // makes the metrics, so the counts below start from a number
  const double requests = value("vq7_api_xml_request_total");
  const double errors = value("vq7_api_xml_errors_total");
  Ask("<VQ7Query><VQ7Command CMD=\"Echo\"/></VQ7Query>");
  Ask("<VQ7Query><VQ7CMD CMD=\"RaiseProcess\"/></VQ7Query>");
  Ask("<VQ7Query><VQ7Command CMD=\"RaiseProcess\"/></VQ7Query>");
  EXPECT_EQ(value("vq7_api_xml_request_total"), requests + 3);
  EXPECT_EQ(value("vq7_api_xml_errors_total"), errors + 2);
  const std::string text = TPrometheusMetrics::Serialize();
  EXPECT_NE(text.find(R"(vq7_api_xml_time_count{method="Echo",collection="",status=""})"), std::string::npos);
  EXPECT_NE(text.find(R"(vq7_api_xml_time_count{method="RaiseProcess",collection="",status="777"})"), std::string::npos)
      << text;
}

std::string Nested(const std::string& name, int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<" + name + ">";
    close += "</" + name + ">";
  }
  return open + close;
}

// Requests that would nest without end or ask for too much are refused
// whole, with one clear error, before any command runs.
TEST_F(XMLExecutorTest, DeepOrCrowdedRequestsAreRefusedBeforeAnyCommandRuns) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "<VQ7Command CMD=\"GetRefData\" RefName=\"MENUITEMS\"/>";
  const std::string tooDeep = "The request nests elements deeper than 256 levels";
  struct Case {
    const char* name;
    std::string request;
    const char* status;
    std::string errorText;
  } cases[] = {
      {"100,000 nested children copied into the answer",
       "<VQ7Query><VQ7Command2 CMD=\"Echo\">" + Nested("a", 100000) + "</VQ7Command2></VQ7Query>", "Query Parse Error",
       tooDeep},
      {"a filter nested 40,000 deep",
       "<VQ7Query><VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\">" + Nested("PROPFILTER", 40000) +
           "</VQ7CMD></VQ7Query>",
       "Query Parse Error", tooDeep},
      {"1,000 commands", "<VQ7Query>" + thousand + "</VQ7Query>", "Query Parse Error",
       "The request holds 1000 commands, more than the 256 allowed"},
      {"just as deep as allowed",
       "<VQ7Query><VQ7Command2 CMD=\"Echo\">" + Nested("a", 254) + "</VQ7Command2></VQ7Query>", "Ok", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TAnswer a = Ask(c.request);
    EXPECT_EQ(a.Attr("Status"), c.status);
    EXPECT_EQ(a.Attr("ErrorText"), c.errorText);
  }
  EXPECT_EQ(executor_.AfterCalls, 1) << "only the allowed request ran";
}

// A command that takes the answer past its size fails with what it made
// dropped, and the batch stops there.
TEST_F(XMLExecutorTest, AnAnswerPastItsSizeFailsTheCommandThatGrewIt) {
  TXMLRequestLimits limits;
  limits.MaxAnswerSize = 8192;
  executor_.SetRequestLimits(limits);
  const std::string text(3000, 'x');
  std::string request = "<VQ7Query>";
  for (int i = 0; i < 5; ++i) request += "<VQ7Command CMD=\"Echo\" Text=\"" + text + "\"/>";
  const TAnswer a = Ask(request + "</VQ7Query>");
  EXPECT_EQ(a.Attr("Status"), "Query Executing Error");
  EXPECT_EQ(a.Attr("ErrorText"), "The answer exceeds 8192 bytes");
  EXPECT_EQ(a.Attr("Processed"), "2");
  EXPECT_LT(a.Text.size(), 3 * text.size());
  // The single form is held to the same bound.
  const TAnswer single = Ask("<VQ7Query><VQ7CMD CMD=\"Body\" Text=\"" + std::string(9000, 'y') + "\"/></VQ7Query>");
  EXPECT_EQ(single.Attr("ErrorText"), "The answer exceeds 8192 bytes");
  EXPECT_EQ(single.Text.find("yyyy"), std::string::npos);
}

// Counts the bytes pugixml holds while it lives, and the most it held.
class TTreeMemory {
 public:
  TTreeMemory()
      : allocate_(pugi::get_memory_allocation_function()), deallocate_(pugi::get_memory_deallocation_function()) {
    live_ = peak_ = 0;
    pugi::set_memory_management_functions(Allocate, Deallocate);
  }
  ~TTreeMemory() { pugi::set_memory_management_functions(allocate_, deallocate_); }
  TTreeMemory(const TTreeMemory&) = delete;
  TTreeMemory& operator=(const TTreeMemory&) = delete;
  static int64_t Peak() { return peak_; }

 private:
  static void* Allocate(size_t size) {
    void* p = std::malloc(size);
    if (p != nullptr) {
      const int64_t now = live_ += int64_t(malloc_usable_size(p));
      for (int64_t was = peak_; now > was && !peak_.compare_exchange_weak(was, now);) {
      }
    }
    return p;
  }
  static void Deallocate(void* p) {
    live_ -= int64_t(malloc_usable_size(p));
    std::free(p);
  }

  static inline std::atomic<int64_t> live_{0}, peak_{0};
  pugi::allocation_function allocate_;
  pugi::deallocation_function deallocate_;
};

// A batch of reading commands with large results holds one result's tree at
// a time, whatever the count: 64 results take about what one takes, not 64
// times as much (the answer is text from the start, and counting it in the
// metrics reads only its opening).
TEST_F(XMLExecutorTest, ABatchHoldsOneResultTreeAtATime) {
  auto peakOf = [&](int commands) {
    std::string request = "<VQ7Query>";
    for (int i = 0; i < commands; ++i) request += "<VQ7Command CMD=\"Tree\" N=\"2000\"/>";
    request += "</VQ7Query>";
    std::string text;
    int64_t peak = 0;
    {
      TTreeMemory memory;
      text = executor_.ProcessRequest(nullptr, request, 0);
      peak = TTreeMemory::Peak();
    }
    pugi::xml_document answer;
    EXPECT_TRUE(answer.load_string(text.c_str()));
    EXPECT_EQ(answer.child("VQ7QueryResult").select_nodes("CommandResult/Tree/Leaf").size(), size_t(2000 * commands));
    return peak;
  };
  const int64_t one = peakOf(1);
  const int64_t many = peakOf(64);
  EXPECT_LT(many, 2 * one) << "one result: " << one << " bytes, 64 results: " << many << " bytes";
}

// A changing command's result stays when a later command fails, without its
// body; a reading one before it goes; the same results all stay when nothing fails.
TEST_F(XMLExecutorTest, WrittenResultsKeepTheirPlacesAndBodies) {
  const std::string ok = executor_.ProcessRequest(nullptr,
                                                  "<VQ7Query><VQ7Command CMD=\"Tree\" N=\"1\"/>"
                                                  "<VQ7Command CMD=\"WriteBody\" Text=\"&lt;Kept/&gt;\"/>"
                                                  "<VQ7Command CMD=\"Body\" Text=\"&lt;Read/&gt;\"/></VQ7Query>",
                                                  0);
  EXPECT_NE(ok.find("Processed=\"3\"><CommandResult CMD=\"Tree\""), std::string::npos) << ok;
  EXPECT_NE(ok.find("\"><Kept/></CommandResult><CommandResult CMD=\"Body\""), std::string::npos) << ok;
  EXPECT_NE(ok.find("\"><Read/></CommandResult></VQ7QueryResult>"), std::string::npos) << ok;

  const TAnswer failed =
      Ask("<VQ7Query><VQ7Command CMD=\"Tree\" N=\"1\"/><VQ7Command CMD=\"WriteBody\" Text=\"&lt;Kept/&gt;\"/>"
          "<VQ7Command CMD=\"Body\" Text=\"&lt;Read/&gt;\"/><VQ7Command CMD=\"NoSuch\"/></VQ7Query>");
  std::string kept;
  for (pugi::xml_node r : failed.Root().children("CommandResult"))
    kept += std::string(r.attribute("CMD").value()) + (r.first_child() ? "+;" : ";");
  EXPECT_EQ(kept, "WriteBody;NoSuch;") << failed.Text;
  EXPECT_EQ(failed.Text.find("<Kept/>"), std::string::npos) << failed.Text;
  EXPECT_EQ(failed.Attr("Processed"), "1");
}

TEST(XMLBlobText, Base64BreaksAfterEvery68Characters) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> lines;  // characters per line, each but a shorter last one ending in CR LF
  };
  const Case cases[] = {{0, {}}, {3, {4}}, {50, {68}}, {51, {68, 0}}, {52, {68, 4}}, {102, {68, 68, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string data(c.bytes, '\xAB');
    const std::string text = Base64Lines68(data);
    std::string expected;
    for (std::size_t n : c.lines) {
      if (n == 0) break;
      expected += std::string(n, '?');
      if (n == 68) expected += "\r\n";
    }
    ASSERT_EQ(text.size(), expected.size()) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (expected[i] != '?') {
        EXPECT_EQ(text[i], expected[i]) << i;
      }
    }
  }
  EXPECT_EQ(Base64Lines68("ab"), "YWI=");
}

TEST(XMLExecutorFactory, MakesAnExecutorThatServesRequests) {
  RegisterTestCommands();
  std::unique_ptr<TXMLExecutor> executor = CreateXMLExecutor();
  const std::string answer = executor->ProcessRequest(nullptr, "<VQ7Query><VQ7CMD CMD=\"Echo\"/></VQ7Query>", 0);
  EXPECT_NE(answer.find("Status=\"Ok\""), std::string::npos) << answer;
  // Requests on several threads at once share nothing but the registry.
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 50; ++n)
        if (executor->ProcessRequest(nullptr, "<VQ7Query><VQ7CMD CMD=\"Echo\"/></VQ7Query>", 0).find("\"Ok\"") !=
            std::string::npos)
          ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 200);
}

}  // namespace
}  // namespace vq
