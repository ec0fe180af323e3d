// Server calls answered by the test instead of a server: each function's
// answer is a function the test gives; a call of any other function is
// refused as a server refuses an unknown one. Every call is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/system/servercalls.h"
#include "core/values/varrecut.h"

namespace vq::test {

// Raised by an answer: the server refuses the call with Code and Message.
struct TServerRefusal {
  std::int32_t Code = 0;
  std::string Message{};
};

class TFakeServerCalls final : public TServerCalls {
 public:
  // What the servers answer when no answer was given for a function.
  static constexpr std::int32_t kUnknownFunctionCode = 230;

  struct TCall {
    std::string Server;
    std::string Function;
    // The arguments as texts (objects among them are the caller's and gone
    // after the call: an answer reads them while it runs).
    std::vector<std::string> Args;
    bool Waited = true;
  };
  // Fills results from args, or raises TServerRefusal.
  using TAnswer = std::function<void(const TArrayOfConst& args, TRPCResults& results)>;

  void Answer(const std::string& function, TAnswer answer) { answers_[function] = std::move(answer); }
  void SetConnected(const std::string& server, bool connected) {
    if (connected)
      connected_.insert(server);
    else
      connected_.erase(server);
  }

  bool Call(const std::string& server, const std::string& function, const TArrayOfConst& args, TRPCResults& results,
            std::int32_t timeOut, TClass = nullptr) override {
    Record(server, function, args, timeOut != 0);
    results.Clear();
    auto answer = answers_.find(function);
    if (answer == answers_.end()) {
      RecordServerCallRefusal(server, function, kUnknownFunctionCode, "unknown function " + function);
      return false;
    }
    try {
      answer->second(args, results);
    } catch (const TServerRefusal& refusal) {
      results.Clear();
      RecordServerCallRefusal(server, function, refusal.Code, refusal.Message);
      return false;
    }
    return true;
  }
  void Send(const std::string& server, const std::string& function, const TArrayOfConst& args) override {
    TRPCResults dropped;
    Call(server, function, args, dropped, 0);
  }
  bool Connected(const std::string& server) override { return connected_.count(server) != 0; }

  std::vector<TCall> Calls;

 private:
  void Record(const std::string& server, const std::string& function, const TArrayOfConst& args, bool waited) {
    TCall call{server, function, {}, waited};
    for (const TVarRec& arg : args) call.Args.push_back(ArgText(arg));
    Calls.push_back(std::move(call));
  }
  static std::string ArgText(const TVarRec& arg) {
    switch (VarRecKind(arg)) {
      case vrkInteger:
        return std::to_string(VarRecInt64Value(arg));
      case vrkString:
        return VarRecToStr(arg);
      default:
        return "(" + std::to_string(int(arg.VType)) + ")";
    }
  }

  std::map<std::string, TAnswer> answers_;
  std::set<std::string> connected_;
};

}  // namespace vq::test
