// The values a remote call answers, held by their owner: objects among them
// (created as the class the call expects) are freed with the holder, so a
// read that throws before a caller's scope ends leaks nothing. Used by every
// caller of RPCExecVarRec / RPCExecChecked and by the server function binding.
#pragma once

#include <cstddef>
#include <utility>

#include "rtl/forward.h"
#include "rtl/varrec.h"

namespace vq {

// Not shared between threads: one caller fills and reads it.
class TRPCResults {
 public:
  TRPCResults() = default;
  // Takes values and the objects among them.
  explicit TRPCResults(TArrayOfConst values) : values_(std::move(values)) {}
  TRPCResults(const TRPCResults&) = delete;
  TRPCResults& operator=(const TRPCResults&) = delete;
  TRPCResults(TRPCResults&& other) noexcept : values_(std::move(other.values_)) { other.values_.clear(); }
  TRPCResults& operator=(TRPCResults&& other) noexcept;
  ~TRPCResults() { Clear(); }

  // Frees the objects among the values and empties the list.
  void Clear() noexcept;
  // Frees the current values and takes values (and their objects) instead.
  void Reset(TArrayOfConst values) noexcept;

  // Read as a plain list by the readers of argument lists (GetConstArg...).
  const TArrayOfConst& Values() const { return values_; }
  operator const TArrayOfConst&() const { return values_; }  // NOLINT(google-explicit-constructor)
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  const TVarRec& operator[](std::size_t i) const { return values_[i]; }
  // Raises std::out_of_range past the end.
  const TVarRec& at(std::size_t i) const { return values_.at(i); }
  TArrayOfConst::const_iterator begin() const { return values_.begin(); }
  TArrayOfConst::const_iterator end() const { return values_.end(); }

 private:
  TArrayOfConst values_;
};

}  // namespace vq
