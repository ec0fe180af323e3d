#include "refload/propsfilter.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "refload/xmlerrors.h"
#include "refs/items/classprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/typinfo.h"

namespace vq {

tErrorDescr eXMLAttributeNotFound{
    .Code = 3485, .Raise = 1, .NoLastError = 1, .Format = "Attribute \"%s\" is not found"};

namespace {

// Bounds on one match, so a pattern from a request cannot run away.
constexpr uint32_t kRegexMatchLimit = 1000000;
constexpr uint32_t kRegexDepthLimit = 10000;

// An XML Schema date or date-time text ("2024-05-17", "2024-05-17T10:30:00.25",
// with an optional zone "Z" or "+02:00"), as local time; nullopt for any
// other text. A zone moves the time from that zone into the local one.
std::optional<TDateTime> ReadXmlDateTime(std::string_view text) {
  std::size_t at = 0;
  auto number = [&](std::size_t digits, bool more = false) -> std::optional<int> {
    const std::size_t from = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && (more || at - from < digits)) ++at;
    if (at - from < digits || at - from > 9) return std::nullopt;
    return std::atoi(std::string(text.substr(from, at - from)).c_str());
  };
  auto take = [&](char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  };
  const auto year = number(4, true);
  if (!year || !take('-')) return std::nullopt;
  const auto month = number(2);
  if (!month || !take('-')) return std::nullopt;
  const auto day = number(2);
  TDateTime date;
  if (!day || !TryEncodeDate(*year, *month, *day, date)) return std::nullopt;
  double value = date.Value();
  if (take('T')) {
    const auto hour = number(2);
    if (!hour || !take(':')) return std::nullopt;
    const auto minute = number(2);
    if (!minute || !take(':')) return std::nullopt;
    const auto second = number(2);
    if (!second) return std::nullopt;
    double fraction = 0;
    if (take('.')) {
      const std::size_t from = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      if (at == from) return std::nullopt;
      fraction = std::strtod(("0." + std::string(text.substr(from, at - from))).c_str(), nullptr);
    }
    TDateTime time;
    if (!TryEncodeTime(*hour, *minute, *second, 0, time)) return std::nullopt;
    value += time.Value() + fraction / 86400.0;
  }
  if (at == text.size()) return TDateTime(value);
  int offsetMinutes = 0;
  if (!take('Z')) {
    const bool minus = text[at] == '-';
    if (!take('+') && !take('-')) return std::nullopt;
    const auto hours = number(2);
    if (!hours || !take(':')) return std::nullopt;
    const auto minutes = number(2);
    if (!minutes || *hours > 14 || *minutes > 59) return std::nullopt;
    offsetMinutes = (minus ? -1 : 1) * (*hours * 60 + *minutes);
  }
  if (at != text.size()) return std::nullopt;
  // The instant in seconds since 1970, then the local clock at that instant.
  const double utcDays = value - offsetMinutes / 1440.0;
  const double seconds = std::floor((utcDays - 25569.0) * 86400.0);
  const std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) return std::nullopt;
  const double shift = (static_cast<double>(timegm(&local)) - seconds) / 86400.0;
  return TDateTime(utcDays + shift);
}

std::string RequiredFilterAttribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) ProcessErrorDescr(eXMLAttributeNotFound, {TVarRec(std::string(node.name()) + "/@" + name)});
  return a.value();
}

class TRegex {
 public:
  explicit TRegex(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error, &offset,
                          nullptr);
    if (code_ == nullptr) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      throw EXMLCommonError("Invalid regular expression \"" + pattern + "\": " + reinterpret_cast<char*>(message));
    }
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, kRegexMatchLimit);
    pcre2_set_depth_limit(context_, kRegexDepthLimit);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~TRegex() {
    pcre2_match_data_free(data_);
    pcre2_match_context_free(context_);
    pcre2_code_free(code_);
  }
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  bool Search(const std::string& text) const {
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data_, context_);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    throw EXMLCommonError("Regular expression match failed (" + std::to_string(rc) + ")");
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_context* context_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

class TPropFilterRecord {
 public:
  virtual ~TPropFilterRecord() = default;
  virtual bool Match(TObject* object) = 0;
};

class TPropFilterItem final : public TPropFilterRecord {
 public:
  TPropFilterItem(std::string name, std::string value, bool masked)
      : name_(std::move(name)), value_(std::move(value)), masked_(masked) {
    // The first "-" names a macro property's "^".
    if (const std::size_t dash = name_.find('-'); dash != std::string::npos) name_[dash] = '^';
  }

  bool Match(TObject* object) override {
    if (prop_ == nullptr) prop_ = GetObjectPropInfo(object, name_, {}, false);
    if (prop_ == nullptr) return true;
    return masked_ ? MatchMasked(object) : MatchExact(object);
  }

 private:
  int64_t OrdinalValue() {
    if (!ordinal_) {
      int64_t n = 0;
      if (TryStrToInt64(value_, n))
        ordinal_ = n;
      else if (prop_->Kind == tkSet)
        ordinal_ = StringToSet(prop_->PropType, value_);
      else {
        const int v = GetEnumValue(prop_->PropType, value_);
        if (v < 0) throw EReadError("Invalid enum value " + value_);
        ordinal_ = v;
      }
    }
    return *ordinal_;
  }

  bool MatchExact(TObject* object) {
    switch (prop_->Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkSet:
        return GetOrdProp(object, prop_) == OrdinalValue();
      case tkChar:
      case tkWChar:
        if (value_.empty()) throw ERangeError("Empty character value for " + name_);
        return GetOrdProp(object, prop_) == static_cast<unsigned char>(value_[0]);
      case tkFloat: {
        const double actual = GetFloatProp(object, prop_);
        if (IsDateTimeProperty()) {
          if (!milliseconds_) {
            int64_t ms = 0;
            if (TryStrToInt64(value_, ms)) {
              milliseconds_ = static_cast<double>(ms);
            } else if (const auto date = ReadXmlDateTime(value_)) {
              milliseconds_ = date->Value() * 86400000.0;
            } else {
              return false;
            }
          }
          return std::fabs(actual - *milliseconds_ / 86400000.0) < 1.0 / 86400.0;
        }
        char* end = nullptr;
        const double expected = std::strtod(value_.c_str(), &end);
        return end != value_.c_str() && *end == '\0' && std::fabs(actual - expected) < 1e-10;
      }
      case tkString:
      case tkLString:
      case tkWString:
        return GetStrProp(object, prop_) == value_;
      case tkInt64: {
        int64_t n = 0;
        return TryStrToInt64(value_, n) && GetInt64Prop(object, prop_) == n;
      }
      default:
        return true;
    }
  }

  bool IsDateTimeProperty() const { return prop_->PropType != nullptr && SameText(prop_->PropType->Name, "TDateTime"); }

  bool MatchMasked(TObject* object) {
    std::string text;
    switch (prop_->Kind) {
      case tkInteger:
      case tkEnumeration:
        text = std::to_string(GetOrdProp(object, prop_));
        break;
      case tkChar:
      case tkWChar:
        text = std::string(1, static_cast<char>(GetOrdProp(object, prop_)));
        break;
      case tkFloat:
        text = IsDateTimeProperty()
                   ? FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", TDateTime(GetFloatProp(object, prop_)))
                   : FloatToStr(GetFloatProp(object, prop_));
        break;
      case tkString:
      case tkLString:
      case tkWString:
        text = GetStrProp(object, prop_);
        break;
      case tkInt64:
        text = std::to_string(GetInt64Prop(object, prop_));
        break;
      case tkSet:
        throw EXMLCommonError("Can't search for value by mask in [Set] type of property");
      default:
        return true;
    }
    if (!regex_) regex_ = std::make_unique<TRegex>(value_);
    return regex_->Search(text);
  }

  std::string name_;
  std::string value_;
  bool masked_;
  const TPropInfo* prop_ = nullptr;
  std::optional<int64_t> ordinal_;
  std::optional<double> milliseconds_;  // a TDateTime Value as milliseconds
  std::unique_ptr<TRegex> regex_;
};

enum class TContainerKind { pfcAnd, pfcOr, pfcXor };

class TPropFilterContainer final : public TPropFilterRecord {
 public:
  TPropFilterContainer(TContainerKind kind, const pugi::xml_node& parent) : kind_(kind) {
    for (pugi::xml_node n = parent.child("PROPFILTER"); n; n = n.next_sibling("PROPFILTER")) {
      if (n.first_child()) {
        const std::string k = n.attribute("Kind").value();
        const TContainerKind childKind = SameText(k, "AND")   ? TContainerKind::pfcAnd
                                         : SameText(k, "XOR") ? TContainerKind::pfcXor
                                                              : TContainerKind::pfcOr;
        children_.push_back(std::make_unique<TPropFilterContainer>(childKind, n));
        continue;
      }
      const std::string name = RequiredFilterAttribute(n, "Name");
      if (const pugi::xml_attribute substring = n.attribute("Substring")) {
        children_.push_back(
            std::make_unique<TPropFilterItem>(name, "(?i)^.*" + EscapeRegexText(substring.value()) + ".*$", true));
      } else {
        const std::string value = RequiredFilterAttribute(n, "Value");
        const std::string masked = n.attribute("Masked").value();
        children_.push_back(std::make_unique<TPropFilterItem>(name, value, masked == "1" || SameText(masked, "true")));
      }
    }
  }

  bool Match(TObject* object) override {
    switch (kind_) {
      case TContainerKind::pfcAnd:
        for (auto& c : children_)
          if (!c->Match(object)) return false;
        return true;
      case TContainerKind::pfcOr:
        for (auto& c : children_)
          if (c->Match(object)) return true;
        return false;
      case TContainerKind::pfcXor: {
        int hits = 0;
        for (auto& c : children_)
          if (c->Match(object) && ++hits > 1) return false;
        return hits == 1;
      }
    }
    throw EXMLCommonError("Unknown pfcKind");
  }

 private:
  TContainerKind kind_;
  std::vector<std::unique_ptr<TPropFilterRecord>> children_;
};

class tPropsFilter final : public IPropsFilter {
 public:
  explicit tPropsFilter(const pugi::xml_node& propFilters) : root_(TContainerKind::pfcAnd, propFilters) {}
  bool Matches(TObject* object) override { return root_.Match(object); }

 private:
  TPropFilterContainer root_;
};

}  // namespace

std::string EscapeRegexText(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    switch (c) {
      case '\0':
        out += "\\x00";
        continue;
      case '$':
      case '(':
      case ')':
      case '*':
      case '+':
      case '.':
      case '?':
      case '[':
      case '\\':
      case '^':
      case '{':
      case '|':
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

std::shared_ptr<IPropsFilter> CreatePropsFilter(const pugi::xml_node& propFilters) {
  if (!propFilters || !propFilters.child("PROPFILTER")) return nullptr;
  return std::make_shared<tPropsFilter>(propFilters);
}

void TXMLNetWriterFilterClass::Filter(TNetWriter& writer, TSortCollection* collection, bool& accept, TIdentItem* item) {
  auto* references = dynamic_cast<TReferentCollection*>(collection);
  auto* referent = dynamic_cast<TReferentItem*>(item);
  if (references != nullptr && referent != nullptr) {
    accept = !(test_ && !test_(referent)) && !(onlyActive_ && !RefItemIsUsable(referent)) &&
             !(filter_ && !filter_->Matches(referent));
    if (accept && GetTimeFromSwitch() >= TaskSwitchInterval && IsTrustedThread() && !GetNoSwitchMode()) {
      const auto version = references->GetVersionValue();
      TaskYield();
      if (references->GetVersionValue() != version) throw EXMLCommonError("Data version changed on writing");
    }
  }
  if (accept) CallNext(writer, collection, accept, item);
}

}  // namespace vq
