#include "localdb/dbvalue.h"

#include <charconv>
#include <cstdio>

namespace vq {

IBlobValuePtr MakeBlobValue(std::string bytes) {
  return std::make_shared<TdbBlobValue>(std::move(bytes));
}

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string FloatText(double v) {
  char buf[40];
  // Shortest text that reads back to the same double.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace

int TDBValue::Kind() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return int(TVarKind::vtPointer); },
                        [](std::int32_t) { return int(TVarKind::vtInteger); },
                        [](std::int64_t) { return int(TVarKind::vtInt64); },
                        [](double) { return int(TVarKind::vtExtended); },
                        [](const std::string&) { return int(TVarKind::vtString); },
                        [](const IBlobValuePtr&) { return int(TVarKind::vtInterface); },
                        [](bool) { return int(TVarKind::vtBoolean); },
                        [](const std::shared_ptr<const IUnknownValue>&) { return int(TVarKind::vtInterface); },
                    },
                    v_);
}

std::int64_t TDBValue::AsInt64() const {
  return std::visit(Overloaded{
                        [](std::monostate) -> std::int64_t { return 0; },
                        [](std::int32_t v) -> std::int64_t { return v; },
                        [](std::int64_t v) { return v; },
                        [](double v) -> std::int64_t {
                          if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18))
                            throw EVQDBValueError("Float value out of integer range");
                          return static_cast<std::int64_t>(v);
                        },
                        [](const std::string& s) -> std::int64_t {
                          std::int64_t r = 0;
                          auto res = std::from_chars(s.data(), s.data() + s.size(), r);
                          if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
                            throw EVQDBValueError("'" + s + "' is not a valid integer value");
                          return r;
                        },
                        [](bool v) -> std::int64_t { return v ? 1 : 0; },
                        [](const auto&) -> std::int64_t {
                          throw EVQDBValueError("Invalid variant type conversion");
                        },
                    },
                    v_);
}

std::int32_t TDBValue::AsInteger() const {
  std::int64_t v = AsInt64();
  if (v < INT32_MIN || v > INT32_MAX)
    throw EVQDBValueError(std::to_string(v) + " is out of Integer range");
  return static_cast<std::int32_t>(v);
}

double TDBValue::AsFloat() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return 0.0; },
                        [](std::int32_t v) { return double(v); },
                        [](std::int64_t v) { return double(v); },
                        [](double v) { return v; },
                        [](const std::string& s) {
                          double r = 0;
                          auto res = std::from_chars(s.data(), s.data() + s.size(), r);
                          if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
                            throw EVQDBValueError("'" + s + "' is not a valid floating point value");
                          return r;
                        },
                        [](bool v) { return v ? 1.0 : 0.0; },
                        [](const auto&) -> double { throw EVQDBValueError("Invalid variant type conversion"); },
                    },
                    v_);
}

bool TDBValue::AsBoolean() const {
  if (IsString()) {
    const auto& s = std::get<std::string>(v_);
    if (s == "True" || s == "true" || s == "TRUE") return true;
    if (s == "False" || s == "false" || s == "FALSE" || s.empty()) return false;
  }
  return AsInt64() != 0;
}

std::string TDBValue::AsString() const {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](std::int32_t v) { return std::to_string(v); },
                        [](std::int64_t v) { return std::to_string(v); },
                        [](double v) { return FloatText(v); },
                        [](const std::string& s) { return s; },
                        [](const IBlobValuePtr& b) { return b ? b->AsString() : std::string(); },
                        [](bool v) { return std::string(v ? "True" : "False"); },
                        [](const std::shared_ptr<const IUnknownValue>&) { return std::string("(interface)"); },
                    },
                    v_);
}

bool TDBValue::operator==(const TDBValue& other) const {
  if (IsBlob() && other.IsBlob()) return AsString() == other.AsString();
  return v_ == other.v_;
}

std::string VarRecArrayToText(const TArrayOfConst& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += values[i].AsString();
  }
  return out;
}

}  // namespace vq
