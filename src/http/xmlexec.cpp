#include "http/xmlexec.h"

#include <unistd.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <span>
#include <string_view>

#include "core/system/errors.h"
#include "core/system/profiler.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "core/text/charsets.h"
#include "core/text/datalangs.h"
#include "core/values/fixedfmt.h"
#include "core/values/version.h"
#include "domain/settings/parameters.h"
#include "http/metrics.h"
#include "http/xmllogger.h"
#include "refload/xmlerrors.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

tErrorDescr eChildNotFound{
    .Code = 3486, .Raise = 1, .NoLastError = 1, .Format = "Error: child element \"%s\" not found"};
tErrorDescr eForbiddenCommand{.Code = 2010, .Raise = 1, .NoLastError = 1, .Format = "Forbidden XML-command \"%s\""};
tErrorDescr eExceptionProcessing{.Code = 2059, .NoLastError = 1, .Format = "Exception Processing XML, cmd \"%s\""};

constexpr int32_t kSlowStepMs = 1000;
constexpr std::size_t kMaxLogName = 255;

constexpr const char* kStatusOk = "Ok";
constexpr const char* kStatusParseError = "Query Parse Error";
constexpr const char* kStatusExecutingError = "Query Executing Error";
constexpr const char* kStatusBadParameters = "Bad Query Parameters";
constexpr const char* kNoChanges = "No changes";

struct TRegisteredFunction {
  std::string Name;
  TXMLFunction Function;
  TXMLFunctionFlags Flags = 0;
};

std::vector<TRegisteredFunction>& Registry() {
  static std::vector<TRegisteredFunction> registry;
  return registry;
}

const TRegisteredFunction* FindFunction(std::string_view name) {
  for (const TRegisteredFunction& f : Registry())
    if (SameText(f.Name, name)) return &f;
  return nullptr;
}

// The element's path from the document root, as the attribute errors name it.
std::string NodePath(const pugi::xml_node& node) {
  std::string path;
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
    path = "/" + std::string(n.name()) + path;
  return path;
}

std::string RequiredAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) ProcessErrorDescr(eXMLAttributeNotFound, {TVarRec(NodePath(node) + "/@" + name)});
  return a.value();
}

// The number between "OvalisERR(" and the first "):", -1 when there is none.
// The kernel spells the prefix in capitals, commands as they like.
int32_t ErrorNumberOf(std::string_view text) {
  constexpr std::string_view prefix = "OvalisERR(";
  if (text.size() < prefix.size() || !SameText(text.substr(0, prefix.size()), prefix)) return -1;
  const std::size_t close = text.find("):");
  if (close == std::string_view::npos) return -1;
  const std::string_view digits = text.substr(prefix.size(), close - prefix.size());
  if (digits.empty() || digits.size() > 9) return -1;
  int32_t n = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const char c = digits[i];
    if (c == '-' && i == 0 && digits.size() > 1) continue;
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return digits[0] == '-' ? -n : n;
}

bool HasErrorPrefix(std::string_view text) {
  constexpr std::string_view prefix = "OvalisERR(";
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// ErrorNumber takes the text's number (when not known yet) and the text loses its prefix.
void SplitErrorPrefix(TXMLTransaction& t) {
  if (!HasErrorPrefix(t.ErrorText)) return;
  if (t.ErrorNumber == -1) t.ErrorNumber = ErrorNumberOf(t.ErrorText);
  const std::size_t colon = t.ErrorText.find(':');
  if (colon != std::string::npos) t.ErrorText.erase(0, colon + 1);
}

std::string LocalDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// The deepest nesting of elements under node (node's own level is 1),
// walked without recursion: the request is not trusted yet.
int ElementDepth(const pugi::xml_node& top) {
  int depth = 0, deepest = 0;
  pugi::xml_node n = top;
  while (n) {
    if (n.type() == pugi::node_element) deepest = std::max(deepest, depth);
    if (n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    while (n && n != top && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (!n || n == top) break;
    n = n.next_sibling();
  }
  return deepest;
}

// The bytes the node takes in the answer's text.
std::size_t TextSize(const pugi::xml_node& node) {
  struct TCounter final : pugi::xml_writer {
    std::size_t Bytes = 0;
    void write(const void*, size_t size) override { Bytes += size; }
  } counter;
  node.print(counter, "", pugi::format_raw);
  return counter.Bytes;
}

void SetAttribute(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
}

// The name of the placeholder a result leaves in the answer's tree once it
// is written: a processing instruction whose value is its index.
constexpr const char* kWrittenMark = "vq-written";

}  // namespace

// A processed result as text, so its tree can go: with its body, and without
// it (only when the body was not empty) for an answer that failed.
struct TWrittenResult {
  std::string Text;
  std::string TextWithoutBody;
};

struct TXMLExecutor::TBodyStorage {
  std::vector<std::string> Bodies;
  std::vector<TWrittenResult> Written;
};

namespace {

// The answer as text. Elements named bodyName take the bodies, one each in
// document order: an empty one gets its body verbatim, one with a single
// child hands it to that child (when the child is empty), others drop it, so
// a later command's body never lands in an earlier command's result. A
// placeholder of a written result takes its text (and uses up its body); the
// text is released once copied.
class TAnswerWriter {
 public:
  TAnswerWriter(std::string bodyName, std::span<const std::string> bodies,
                std::vector<TWrittenResult>* written = nullptr)
      : bodyName_(std::move(bodyName)), bodies_(bodies), written_(written) {}

  std::string Write(const pugi::xml_document& document) {
    std::size_t size = 1024;
    if (written_ != nullptr)
      for (const TWrittenResult& w : *written_) size += w.Text.size();
    out_.reserve(size);
    out_ = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    for (pugi::xml_node n = document.first_child(); n; n = n.next_sibling())
      if (n.type() != pugi::node_declaration) WriteNode(n, nullptr);
    out_ += '\n';
    return std::move(out_);
  }

  // One element with what it holds, as Write writes it.
  std::string WriteElement(const pugi::xml_node& element) {
    out_.clear();
    WriteNode(element, nullptr);
    return std::move(out_);
  }

 private:
  void Escape(const char* text, bool attribute) {
    AppendEscaped(out_, text, attribute ? TEscapeMode::XmlAttribute : TEscapeMode::XmlText);
  }

  const std::string* NextBody() {
    if (bodyName_.empty()) return nullptr;
    const std::string* body = cursor_ < bodies_.size() ? &bodies_[cursor_] : nullptr;
    ++cursor_;
    return body;
  }

  void WriteWritten(const pugi::xml_node& mark) {
    const bool withBodies = NextBody() != nullptr;
    const std::size_t index = std::strtoul(mark.value(), nullptr, 10);
    if (written_ == nullptr || index >= written_->size()) return;
    TWrittenResult& w = (*written_)[index];
    std::string& text = withBodies || w.TextWithoutBody.empty() ? w.Text : w.TextWithoutBody;
    out_ += text;
    std::string().swap(w.Text);
    std::string().swap(w.TextWithoutBody);
  }

  // body: the text this element receives when it is empty (handed down by its parent).
  void WriteNode(const pugi::xml_node& node, const std::string* body) {
    switch (node.type()) {
      case pugi::node_pcdata:
        Escape(node.value(), false);
        return;
      case pugi::node_cdata:
        out_ += "<![CDATA[";
        out_ += node.value();
        out_ += "]]>";
        return;
      case pugi::node_comment:
        out_ += "<!--";
        out_ += node.value();
        out_ += "-->";
        return;
      case pugi::node_pi:
        if (std::string_view(node.name()) == kWrittenMark) WriteWritten(node);
        return;
      case pugi::node_element:
        break;
      default:
        return;
    }
    const std::string* own = body;
    bool handDown = false;
    if (!bodyName_.empty() && bodyName_ == node.name()) {
      own = NextBody();
      handDown = own != nullptr && node.first_child() && !node.first_child().next_sibling() &&
                 node.first_child().type() == pugi::node_element;
    }
    out_ += '<';
    out_ += node.name();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      out_ += ' ';
      out_ += a.name();
      out_ += "=\"";
      Escape(a.value(), true);
      out_ += '"';
    }
    if (!node.first_child()) {
      if (own == nullptr || own->empty()) {
        out_ += "/>";
      } else {
        out_ += '>';
        out_ += *own;
        out_ += "</";
        out_ += node.name();
        out_ += '>';
      }
      return;
    }
    out_ += '>';
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      WriteNode(child, handDown ? own : nullptr);
    out_ += "</";
    out_ += node.name();
    out_ += '>';
  }

  std::string out_;
  std::string bodyName_;
  std::span<const std::string> bodies_;
  std::vector<TWrittenResult>* written_;
  std::size_t cursor_ = 0;
};

std::mutex& FactoryLock() {
  static std::mutex m;
  return m;
}

// The executor in-process callers get: the protocol and nothing more.
class TStationXMLExecutor final : public TXMLExecutor {};

TXMLExecutorFactory& Factory() {
  static TXMLExecutorFactory factory = [] { return std::make_unique<TStationXMLExecutor>(); };
  return factory;
}

// Restores the thread's data language when the request ends.
class TMainDataLanguageScope {
 public:
  TMainDataLanguageScope() : was_(IsAltLanguageActive()) { SetAltLanguageActive(false, 1); }
  ~TMainDataLanguageScope() { SetAltLanguageActive(was_, 1); }
  TMainDataLanguageScope(const TMainDataLanguageScope&) = delete;
  TMainDataLanguageScope& operator=(const TMainDataLanguageScope&) = delete;

 private:
  bool was_;
};

}  // namespace

void RegisterXMLFunction(const std::string& name, TXMLFunction function, TXMLFunctionFlags flags) {
  Registry().push_back({name, std::move(function), flags});
}

TXMLFunctionFlags GetXMLFunctionFlags(std::string_view name) {
  const std::size_t eq = name.find('=');
  if (eq != std::string_view::npos) {
    const int value = StrToIntDef(std::string(name.substr(eq + 1)), -1);
    if (value < 0 || value > 255) throw ERangeError("Flags of XML command out of range: " + std::string(name));
    return static_cast<TXMLFunctionFlags>(value);
  }
  const TRegisteredFunction* f = FindFunction(name);
  return f == nullptr ? 0 : f->Flags;
}

std::vector<std::pair<std::string, TXMLFunctionFlags>> RegisteredXMLFunctions() {
  std::vector<std::pair<std::string, TXMLFunctionFlags>> out;
  for (const TRegisteredFunction& f : Registry()) out.emplace_back(f.Name, f.Flags);
  return out;
}

void CheckCommandAllowed(std::string_view name) {
  std::string list = GetParameterStringValue(kForbiddenXMLCommandsParam, "");
  std::erase(list, ' ');
  std::size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (SameText(std::string_view(list).substr(start, end - start), name))
      ProcessErrorDescr(eForbiddenCommand, {TVarRec(std::string(name))});
    start = end + 1;
  }
}

TXMLExecutor::TXMLExecutor()
    : logParams_(std::make_unique<TXmlLogParams>()), logger_(std::make_unique<TXmlLogger>(*logParams_)) {}

TXMLExecutor::~TXMLExecutor() = default;

const TXmlLogParams& TXMLExecutor::LogParams() const { return *logParams_; }

void TXMLExecutor::SetLogParams(const TXmlLogParams& params) {
  *logParams_ = params;
  logger_ = std::make_unique<TXmlLogger>(params);
}

TXmlLogger& TXMLExecutor::Logger() { return *logger_; }

std::unique_ptr<TXMLTransaction> TXMLExecutor::CreateTransaction(void* context) {
  auto t = std::make_unique<TXMLTransaction>();
  t->Context = context;
  t->Executor = this;
  return t;
}

void TXMLExecutor::BeforeParse(void*, std::string_view) {}
void TXMLExecutor::BeforeExecute(TXMLTransaction&, const pugi::xml_node&) {}
void TXMLExecutor::DoAfterExecution(TXMLTransaction&, const pugi::xml_node&, pugi::xml_node&) {}

bool TXMLExecutor::IsReadOnlyCommand(std::string_view name) const {
  for (const char* n : {"GetSystemInfo", "GetRefList", "GetRefData", "GetItemBlob", "GetFile", "GetDirectory"})
    if (name == n) return true;
  return (GetXMLFunctionFlags(name) & xfReadOnly) != 0;
}

bool TXMLExecutor::IsReadOnlyCommandNode(const pugi::xml_node& command) const {
  return IsReadOnlyCommand(command.attribute("CMD").value());
}

void TXMLExecutor::GetSystemInfo(const pugi::xml_node&, pugi::xml_node& result) {
  pugi::xml_node info = result.append_child("SystemInfo");
  info.append_attribute("SystemTime").set_value(std::to_string(DateTimeToMSecs(Now())).c_str());
  info.append_attribute("ReqSysVer").set_value("2");
  info.append_attribute("NetName").set_value(ThisServer().c_str());
  info.append_attribute("ProcessID").set_value(std::to_string(getpid()).c_str());
}

void TXMLExecutor::ExecuteCommand(TXMLTransaction& t, const std::string& name, const pugi::xml_node& command,
                                  pugi::xml_node& result, std::string& body, int param) {
  if (name == "GetSystemInfo") {
    GetSystemInfo(command, result);
    return;
  }
  const TRegisteredFunction* f = FindFunction(name);
  if (f == nullptr) throw XMLException("Unknown command " + name);
  const TXMLFunctionFlags flags = GetXMLFunctionFlags(name);
  if ((flags & xfSynchronized) != 0) {
    // Nothing escapes to the main thread: the outcome travels back as text and code.
    std::string errorText;
    int32_t errorCode = -1;
    RunSynchroMethod({}, true, [&](TTaskParams&) {
      try {
        f->Function(command, result, body, param, errorText);
        errorCode = ErrorNumberOf(errorText);
      } catch (const ProcessErrorException& e) {
        errorText = e.Message();
        errorCode = e.Code;
      } catch (const std::exception& e) {
        errorText = e.what();
      }
    });
    if (!errorText.empty()) {
      const std::size_t close = errorText.find("):");
      if (errorCode != 0 && close != std::string::npos)
        throw ProcessErrorException(errorCode, "\x01" + errorText.substr(close + 2));
      throw EXMLCommonError(errorText);
    }
    return;
  }
  std::string errorText;
  f->Function(command, result, body, param, errorText);
  if (!errorText.empty()) {
    t.ErrorText = CurDataStrToUtf8(errorText);
    throw EXMLCommonError(errorText);
  }
}

bool TXMLExecutor::ExecuteOneCommand(TXMLTransaction& t, const pugi::xml_node& command, pugi::xml_node& result,
                                     std::string& body, int param) {
  std::string status = kStatusOk;
  body.clear();
  const auto start = std::chrono::steady_clock::now();
  std::string name;
  bool ok = true;
  try {
    name = RequiredAttribute(command, "CMD");
    CheckCommandAllowed(name);
    SetAttribute(result, "CMD", name);
    t.ErrorText.clear();
    t.CurrentCommand = &command;
    struct TClearCurrent {
      TXMLTransaction& t;
      ~TClearCurrent() { t.CurrentCommand = nullptr; }
    } clearCurrent{t};
    TProtocolFrame frame("XML command " + name);
    ExecuteCommand(t, name, command, result, body, param);
    if (const pugi::xml_attribute s = result.attribute("Status"); s && *s.value()) status = s.value();
    if (t.ErrorText.empty()) t.ErrorText = result.attribute("ErrorText").value();
  } catch (const std::exception& e) {
    ok = false;
    SaveExceptionErrorInfo(0, false);
    ProcessErrorDescr(eExceptionProcessing, {TVarRec(name)});
    status = kStatusExecutingError;
    if (const auto* pe = dynamic_cast<const ProcessErrorException*>(&e)) {
      t.ErrorNumber = pe->Code;
      if (const TStrings* lines = pe->GetArgsErrorStack())
        for (int i = 0; i < lines->Count(); ++i) t.ErrorLines.push_back(lines->Get(i));
    } else if (dynamic_cast<const XMLException*>(&e) != nullptr) {
      status = kStatusBadParameters;
    }
    t.ErrorText = CurDataStrToUtf8(e.what());
  }
  if (std::string_view(result.attribute("Status").value()) == kNoChanges || body == kNoChanges) status = kNoChanges;
  SetAttribute(result, "Status", status);
  SplitErrorPrefix(t);
  SetAttribute(result, "ErrorText", t.ErrorText);
  SetAttribute(result, "DateTime", LocalDateTimeText());
  SetAttribute(
      result, "WorkTime",
      std::to_string(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
  if (t.ErrorNumber != -1) SetAttribute(result, "VQ7ErrorN", std::to_string(t.ErrorNumber));
  return ok;
}

namespace {

void WriteErrors(pugi::xml_node node, const TXMLTransaction& t) {
  if (t.ErrorLines.empty()) return;
  pugi::xml_node errors = node.append_child("Errors");
  for (const std::string& line : t.ErrorLines) {
    const std::size_t eq = line.find('=');
    const std::string code = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string text = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    pugi::xml_node error = errors.append_child("Error");
    error.append_attribute("VQ7ErrorN").set_value(StrToIntDef(code, 0));
    error.text().set(CurDataStrToUtf8(text).c_str());
  }
}

}  // namespace

bool TXMLExecutor::ProcessCommandList(TXMLTransaction& t, const pugi::xml_node& requestRoot,
                                      const std::vector<pugi::xml_node>& commands, pugi::xml_node& answerRoot,
                                      TBodyStorage& bodies, int param) {
  int processed = 0;
  std::size_t answerSize = 0;
  bool allNoChanges = true;
  bool ok = true;
  std::vector<pugi::xml_node> results;
  for (std::size_t k = 0; k < commands.size(); ++k) {
    // Each result is made in a document of its own and goes to text at once,
    // the tree with its document: a batch holds its answer as text, never as
    // the many times larger trees (nor their memory pages).
    pugi::xml_document own;
    pugi::xml_node result = own.append_child("CommandResult");
    if (std::string_view(commands[k].name()) == "VQ7Command2")
      result.append_child("SourceCommand").append_copy(commands[k]);
    std::string& body = bodies.Bodies[k];
    ok = ExecuteOneCommand(t, commands[k], result, body, param);
    TWrittenResult written;
    if (ok) {
      written.Text = TAnswerWriter("CommandResult", std::span(&body, 1)).WriteElement(result);
      if (!body.empty()) written.TextWithoutBody = TAnswerWriter(std::string(), {}).WriteElement(result);
      ok = WithinAnswerSize(t, result, body, written.Text.size(), answerSize);
    }
    if (allNoChanges) allNoChanges = body == kNoChanges;
    if (!ok) {
      pugi::xml_node failed = answerRoot.append_copy(result);
      results.push_back(failed);
      SetAttribute(answerRoot, "Status", failed.attribute("Status").value());
      t.ErrorText = failed.attribute("ErrorText").value();
      WriteErrors(failed, t);
      break;
    }
    pugi::xml_node mark = answerRoot.append_child(pugi::node_pi);
    mark.set_name(kWrittenMark);
    mark.set_value(std::to_string(bodies.Written.size()).c_str());
    bodies.Written.push_back(std::move(written));
    results.push_back(mark);
    ++processed;
  }
  if (ok) ok = AfterExecution(t, requestRoot, answerRoot);
  if (!ok) {
    for (int j = processed - 1; j >= 0; --j) {
      if (!IsReadOnlyCommandNode(commands[j])) continue;
      answerRoot.remove_child(results[j]);
      // The body goes with its result, so the later ones keep their places.
      bodies.Bodies.erase(bodies.Bodies.begin() + j);
      --processed;
    }
  }
  SetAttribute(answerRoot, "Processed", std::to_string(processed));
  if (allNoChanges) SetAttribute(answerRoot, "Status", kNoChanges);
  return ok;
}

bool TXMLExecutor::WithinAnswerSize(TXMLTransaction& t, pugi::xml_node& result, std::string& body,
                                    std::size_t resultSize, std::size_t& answerSize) {
  answerSize += resultSize;
  if (answerSize <= limits_.MaxAnswerSize) return true;
  // What was made goes at once: the answer must not hold it any longer.
  while (result.first_child()) result.remove_child(result.first_child());
  body.clear();
  t.ErrorText = "The answer exceeds " + std::to_string(limits_.MaxAnswerSize) + " bytes";
  SetAttribute(result, "Status", kStatusExecutingError);
  SetAttribute(result, "ErrorText", t.ErrorText);
  return false;
}

bool TXMLExecutor::AfterExecution(TXMLTransaction& t, const pugi::xml_node& requestRoot, pugi::xml_node& answerRoot) {
  auto profiler = NewProfilerInfo();
  try {
    DoAfterExecution(t, requestRoot, answerRoot);
    LogSlowOperation(*profiler, kSlowStepMs, "AfterExecution Ok " + t.LogName);
    return true;
  } catch (const std::exception& e) {
    if (const auto* pe = dynamic_cast<const ProcessErrorException*>(&e))
      SetAttribute(answerRoot, "VQ7ErrorN", std::to_string(pe->Code));
    t.ErrorText = CurDataStrToUtf8(e.what());
    SetAttribute(answerRoot, "ErrorText", t.ErrorText);
    SetAttribute(answerRoot, "Status", kStatusExecutingError);
    LogSlowOperation(*profiler, kSlowStepMs, "AfterExecution error " + t.ErrorText + ":" + t.LogName);
    return false;
  }
}

std::string TXMLExecutor::ProcessRequest(void* context, std::string_view request, int param) {
  std::unique_ptr<TPrometheusTimer> timer = XMLMetrics().StartRequest();
  std::string status = kStatusOk;
  bool isQuery = false;
  bool logIt = true;
  TMainDataLanguageScope mainLanguage;
  std::unique_ptr<TXMLTransaction> t = CreateTransaction(context);
  t->ErrorText.clear();

  pugi::xml_document answer;
  pugi::xml_document requestDocument;
  pugi::xml_node requestRoot;
  std::vector<pugi::xml_node> commands;
  pugi::xml_node singleCommand;
  TXmlLogRequest log;
  try {
    if (request.empty()) {
      status = kStatusParseError;
      t->ErrorText = "Empty input XML";
    } else {
      BeforeParse(t->Context, request);
      const pugi::xml_parse_result parsed = requestDocument.load_buffer(request.data(), request.size());
      // A document without any element is answered as one with the wrong root.
      if (!parsed && parsed.status != pugi::status_no_document_element) throw XMLException(parsed.description());
      requestRoot = requestDocument.document_element();
      if (ElementDepth(requestDocument) > limits_.MaxDepth)
        throw XMLException("The request nests elements deeper than " + std::to_string(limits_.MaxDepth) + " levels");
      isQuery = requestRoot && std::string_view(requestRoot.name()) == "VQ7Query";
      if (isQuery) {
        for (const char* kind : {"VQ7Command2", "VQ7Command"}) {
          for (pugi::xml_node c = requestRoot.child(kind); c; c = c.next_sibling(kind)) commands.push_back(c);
          if (!commands.empty()) break;
        }
        if (commands.size() > limits_.MaxCommands)
          throw XMLException("The request holds " + std::to_string(commands.size()) + " commands, more than the " +
                             std::to_string(limits_.MaxCommands) + " allowed");
        pugi::xml_node first = commands.empty() ? requestRoot.child("VQ7CMD") : commands.front();
        if (!first) ProcessErrorDescr(eChildNotFound, {TVarRec("VQ7CMD")});
        RequiredAttribute(first, "CMD");
        if (commands.empty()) singleCommand = first;
      } else {
        status = kStatusParseError;
        t->ErrorText = "Illegal main tag";
      }
      logIt = Logger().NeedLog(requestDocument);
      log = Logger().CollectMaskedValues(requestDocument);
    }
    if (isQuery) BeforeExecute(*t, requestRoot);
  } catch (const std::exception& e) {
    status = kStatusParseError;
    t->ErrorText = CurDataStrToUtf8(e.what());
    if (const auto* pe = dynamic_cast<const ProcessErrorException*>(&e)) t->ErrorNumber = pe->Code;
    SplitErrorPrefix(*t);
    logIt = true;
    isQuery = false;
  }
  if (logIt) {
    Logger().LogInput(request, log);
    t->LogName = log.FileName.substr(0, kMaxLogName);
  }

  pugi::xml_node declaration = answer.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = answer.append_child("VQ7QueryResult");
  root.append_attribute("ServerVersion") = kProgramVersion;
  root.append_attribute("XmlVersion") = kXMLVersion;
  root.append_attribute("NetName") = ThisServer().c_str();
  root.append_attribute("Status") = status.c_str();

  bool ok = false;
  std::string text;
  TBodyStorage bodies;
  if (isQuery) {
    if (!commands.empty()) {
      bodies.Bodies.resize(commands.size());
      ok = ProcessCommandList(*t, requestRoot, commands, root, bodies, param);
      TaskYield();
      if (ok) text = TAnswerWriter("CommandResult", bodies.Bodies, &bodies.Written).Write(answer);
    } else {
      bodies.Bodies.resize(1);
      ok = ExecuteOneCommand(*t, singleCommand, root, bodies.Bodies[0], param);
      std::size_t answerSize = 0;
      if (ok) ok = WithinAnswerSize(*t, root, bodies.Bodies[0], TextSize(root) + bodies.Bodies[0].size(), answerSize);
      if (ok) ok = AfterExecution(*t, requestRoot, root);
      TaskYield();
      root.append_attribute("Processed") = ok ? 1 : 0;
      if (!ok) WriteErrors(root, *t);
      if (ok)
        text = TAnswerWriter(bodies.Bodies[0].empty() ? std::string() : std::string(root.name()), bodies.Bodies)
                   .Write(answer);
    }
  }
  logIt = logIt || !t->ErrorText.empty();
  if (!ok) {
    SetAttribute(root, "ErrorText", t->ErrorText);
    if (t->ErrorNumber != -1) SetAttribute(root, "VQ7ErrorN", std::to_string(t->ErrorNumber));
    text = TAnswerWriter(std::string(), {}, &bodies.Written).Write(answer);
  }
  if (logIt) {
    if (std::string_view(root.attribute("Status").value()) != kNoChanges) {
      if (log.FileName.empty()) {
        Logger().LogInput(request, log);
        t->LogName = log.FileName.substr(0, kMaxLogName);
      }
      Logger().LogOutput(text, log);
    } else if (!log.FileName.empty()) {
      Logger().DeleteLog(log.FileName);
    }
  }
  XMLMetrics().FinishRequest(text, *timer);
  TaskYield();
  return text;
}

void SetXMLExecutorFactory(TXMLExecutorFactory factory) {
  std::lock_guard lock(FactoryLock());
  Factory() = std::move(factory);
}

std::unique_ptr<TXMLExecutor> CreateXMLExecutor() {
  TXMLExecutorFactory factory;
  {
    std::lock_guard lock(FactoryLock());
    factory = Factory();
  }
  return factory();
}

}  // namespace vq
