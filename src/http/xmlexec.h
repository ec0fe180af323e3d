// The XML query interface: a request document (root VQ7Query) names one
// command or a batch of them; the executor runs them against the command
// registry, writes an answer document (root VQ7QueryResult) with each
// command's status, error text and output, takes back the results of reading
// commands when a batch fails, logs the traffic and counts it in the XML
// metrics. The station offers the interface to no other program; in-process
// callers use the executor that XMLExecutorFactory makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refload/xmlerrors.h"

namespace pugi {
class xml_node;
}

namespace vq {

struct TXmlLogParams;
class TXmlLogger;

inline constexpr int kXMLVersion = 248;
// The system parameter listing the forbidden commands, separated by commas.
inline constexpr int32_t kForbiddenXMLCommandsParam = 357;

// Bits of a registered command's flags.
enum TXMLFunctionFlag : uint8_t {
  xfSynchronized = 1,  // runs on the main thread while the request waits
  xfHidden = 2,        // not listed by GetFunctions
  xfDeprecated = 4,    // listed by GetFunctions as deprecated
  xfReadOnly = 8,      // its result is taken back when a later command of the batch fails
};
using TXMLFunctionFlags = uint8_t;

// A command: reads its parameters from command, writes its output under (or
// as attributes of) result, may set body (text written verbatim into the
// answer) and reports a failure by raising or by setting errorText, which
// may begin with "OvalisERR(n):". It may also set Status and ErrorText on
// result itself.
using TXMLFunction = std::function<void(const pugi::xml_node& command, pugi::xml_node& result, std::string& body,
                                        int param, std::string& errorText)>;

// Appends name with its function and flags to the registry; at start-up only
// (the registry is read without a lock afterwards).
void RegisterXMLFunction(const std::string& name, TXMLFunction function, TXMLFunctionFlags flags);
// The flags of a registered command (name compared without regard to case);
// a name holding "=" gives the number after it (0..255). 0 when unknown.
TXMLFunctionFlags GetXMLFunctionFlags(std::string_view name);
// The registered names with their flags, in registration order.
std::vector<std::pair<std::string, TXMLFunctionFlags>> RegisteredXMLFunctions();

// One request's state.
struct TXMLTransaction {
  void* Context = nullptr;
  const pugi::xml_node* CurrentCommand = nullptr;
  class TXMLExecutor* Executor = nullptr;
  int32_t ErrorNumber = -1;  // once set, it stays for the rest of the request
  std::string ErrorText;
  std::string LogName;                  // the request's log file, empty when not logged
  std::vector<std::string> ErrorLines;  // "code=text" details of a failed command
};

// What one request may ask for: deeper nesting or more commands refuse it
// whole before anything runs; a command that takes the answer past its size
// fails, and the request with it. A batch holds each result as text from
// the moment it is made, so a request takes about its answer's size and one
// command's tree.
struct TXMLRequestLimits {
  int MaxDepth = 256;                                  // element levels, the root's included
  std::size_t MaxCommands = 256;                       // commands of the batch form
  std::size_t MaxAnswerSize = std::size_t{128} << 20;  // bytes of the answer's text
};

// The protocol. The class itself cannot be created: a program that offers
// the interface derives one (which may add nothing). One executor may serve
// several threads at once; each request has its own transaction.
class TXMLExecutor {
 public:
  virtual ~TXMLExecutor();
  TXMLExecutor(const TXMLExecutor&) = delete;
  TXMLExecutor& operator=(const TXMLExecutor&) = delete;

  // The whole exchange: whatever the request holds, the answer is a
  // document; only failures of saving, logging and counting the answer
  // escape.
  std::string ProcessRequest(void* context, std::string_view request, int param);

  virtual bool IsReadOnlyCommand(std::string_view name) const;

  // Nothing is logged until a derived executor gives them a log folder.
  const TXmlLogParams& LogParams() const;

  const TXMLRequestLimits& RequestLimits() const { return limits_; }
  void SetRequestLimits(const TXMLRequestLimits& limits) { limits_ = limits; }

 protected:
  TXMLExecutor();
  void SetLogParams(const TXmlLogParams& params);

  virtual std::unique_ptr<TXMLTransaction> CreateTransaction(void* context);
  virtual void BeforeParse(void* context, std::string_view request);
  virtual void BeforeExecute(TXMLTransaction& transaction, const pugi::xml_node& requestRoot);
  // Completes the request's work once all its commands succeeded; raising
  // fails the request. The results of a batch are already text by then:
  // answerRoot holds only their places.
  virtual void DoAfterExecution(TXMLTransaction& transaction, const pugi::xml_node& requestRoot,
                                pugi::xml_node& answerRoot);
  virtual void ExecuteCommand(TXMLTransaction& transaction, const std::string& name, const pugi::xml_node& command,
                              pugi::xml_node& result, std::string& body, int param);
  bool IsReadOnlyCommandNode(const pugi::xml_node& command) const;
  virtual void GetSystemInfo(const pugi::xml_node& command, pugi::xml_node& result);

 private:
  struct TBodyStorage;
  bool ExecuteOneCommand(TXMLTransaction& t, const pugi::xml_node& command, pugi::xml_node& result, std::string& body,
                         int param);
  bool ProcessCommandList(TXMLTransaction& t, const pugi::xml_node& requestRoot,
                          const std::vector<pugi::xml_node>& commands, pugi::xml_node& answerRoot, TBodyStorage& bodies,
                          int param);
  bool AfterExecution(TXMLTransaction& t, const pugi::xml_node& requestRoot, pugi::xml_node& answerRoot);
  // Adds resultSize (the result's text with its body) to answerSize; past
  // the limit the result is emptied and fails. False when it failed.
  bool WithinAnswerSize(TXMLTransaction& t, pugi::xml_node& result, std::string& body, std::size_t resultSize,
                        std::size_t& answerSize);
  TXmlLogger& Logger();

  TXMLRequestLimits limits_;

  std::unique_ptr<TXmlLogParams> logParams_;
  std::unique_ptr<TXmlLogger> logger_;
};

// Makes the executor in-process callers use (by default one that adds
// nothing to the protocol); at start-up only.
using TXMLExecutorFactory = std::function<std::unique_ptr<TXMLExecutor>()>;
void SetXMLExecutorFactory(TXMLExecutorFactory factory);
std::unique_ptr<TXMLExecutor> CreateXMLExecutor();

// Throws "Forbidden XML-command" (2010) when system parameter 357 names it.
void CheckCommandAllowed(std::string_view name);

}  // namespace vq
