// The exception hierarchy of the runtime. Every failure the system reports is
// thrown by value as a descendant of Exception and caught by reference; the
// class name it reports is the one the rest of the system tests for.
#pragma once

#include <exception>
#include <string>

namespace vq {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }

  // The name of the most derived exception class, as the rest of the system
  // spells it ("EConvertError", "EAbort", ...).
  virtual const char* ClassName() const noexcept { return "Exception"; }

  int HelpContext = 0;

 private:
  std::string message_;
};

}  // namespace vq

// Declares an exception class that only adds its name to its base.
#define VQ_DECLARE_EXCEPTION(Name, Base)                                   \
  class Name : public Base {                                              \
   public:                                                                \
    using Base::Base;                                                     \
    const char* ClassName() const noexcept override { return #Name; }     \
  }
