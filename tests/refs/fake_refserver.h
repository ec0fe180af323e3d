// A scripted fake reference server station S for the client-side suites:
// it records every call (function and arguments as texts) and answers from
// a script, results or a remote failure with a code.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/data/memstream.h"
#include "core/system/errors.h"
#include "core/system/varray.h"
#include "core/values/varrecut.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "rtl/streams.h"

namespace vq::test {

// One call S received: the function name and its arguments as display texts.
struct TRecordedCall {
  std::string Function;
  std::vector<std::string> Args;
};

// A station that answers from a script: per function (without case) either
// results or a remote failure with a code.
class TFakeRefServer {
 public:
  struct TAnswer {
    TArrayOfConst Results;
    int32_t FailCode = 0;
  };

  TFakeRefServer() : kernel_(Station("S")) {
    kernel_.SetCallHandler(
        [this](const std::string& function, const TNetBytes& args) { return Serve(function, args); });
    kernel_.Start();
  }
  ~TFakeRefServer() {
    TBatonRelease release;
    kernel_.Stop();
  }

  TNetKernel& Kernel() { return kernel_; }
  void Script(const std::string& function, TAnswer answer) {
    std::lock_guard lk(m_);
    script_[Upper(function)] = std::move(answer);
  }
  // Answers the calls of function from answers in turn; the last one repeats.
  void ScriptSequence(const std::string& function, std::vector<TAnswer> answers) {
    std::lock_guard lk(m_);
    sequences_[Upper(function)] = std::move(answers);
  }
  // Holds the calls of function for ms before they are recorded and answered
  // (the other calls go on meanwhile).
  void Delay(const std::string& function, int ms) {
    std::lock_guard lk(m_);
    delays_[Upper(function)] = ms;
  }
  std::vector<TRecordedCall> Calls() {
    std::lock_guard lk(m_);
    return calls_;
  }
  // Waits until n calls arrived (the unlock calls do not wait for an answer).
  bool WaitCalls(std::size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (Calls().size() >= n) return true;
      TBatonRelease release;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  // Booleans as T/F, texts quoted, numbers as numbers.
  static std::string Show(const TVarRec& a) {
    switch (a.VType) {
      case vtBoolean:
        return a.VBoolean() ? "T" : "F";
      case vtInteger:
      case vtInt64:
        return std::to_string(VarRecInt64Value(a));
      default:
        return "'" + VarRecToStr(a) + "'";
    }
  }

  TNetBytes Serve(const std::string& function, const TNetBytes& argBytes) {
    tFixedMemStream in(const_cast<std::uint8_t*>(argBytes.data()), static_cast<std::int64_t>(argBytes.size()));
    std::vector<std::unique_ptr<TObject>> objects;
    TArrayOfConst args = ReadVarArray(in, objects, nullptr);
    TRecordedCall call{function, {}};
    for (const TVarRec& a : args) call.Args.push_back(Show(a));
    int delay = 0;
    {
      std::lock_guard lk(m_);
      auto held = delays_.find(Upper(function));
      if (held != delays_.end()) delay = held->second;
    }
    if (delay > 0) {
      TBatonRelease release;
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    TAnswer answer;
    {
      std::lock_guard lk(m_);
      calls_.push_back(call);
      auto it = script_.find(Upper(function));
      if (it != script_.end()) answer = it->second;
      auto seq = sequences_.find(Upper(function));
      if (seq != sequences_.end() && !seq->second.empty()) {
        answer = seq->second.front();
        if (seq->second.size() > 1) seq->second.erase(seq->second.begin());
      }
    }
    if (answer.FailCode != 0) {
      TNetErrorInfo info;
      info.Code = answer.FailCode;
      info.Message = "scripted failure";
      info.Stack = {answer.FailCode};
      throw ENetRemoteError("S", info);
    }
    TBytesStream out;
    WriteVarArray(out, answer.Results);
    return TNetBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
  }

  TNetKernel kernel_;
  std::mutex m_;
  std::map<std::string, TAnswer> script_;
  std::map<std::string, std::vector<TAnswer>> sequences_;
  std::map<std::string, int> delays_;
  std::vector<TRecordedCall> calls_;
};

}  // namespace vq::test
