#include "refs/streams/xmlform.h"
#include "rtl/sysutils.h"

#include <pugixml.hpp>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "refs/streams/netformat.h"

namespace vq {

namespace {

constexpr int kMaxXmlDepth = 64;

bool IsAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// The float text of the class library: 15 significant digits, "." and "E".
std::string FloatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s(buf);
  const size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    const bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  return s;
}

std::string CurrencyText(int64_t scaled) {
  const bool neg = scaled < 0;
  const uint64_t a = neg ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string s = std::to_string(a / 10000);
  uint64_t frac = a % 10000;
  if (frac != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
    std::string f(buf);
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

pugi::xml_node ChildElement(pugi::xml_node parent, const std::string& name) {
  pugi::xml_node n = parent.child(name.c_str());
  return n ? n : parent.append_child(name.c_str());
}

void SetAttr(pugi::xml_node node, const std::string& name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name.c_str());
  if (!a) a = node.append_attribute(name.c_str());
  a.set_value(value.c_str());
}

class TXmlConverter {
 public:
  TXmlConverter(TNetDataReader& r, const TXmlFormOptions& o) : r_(r), o_(o) {}

  void Properties(pugi::xml_node elem, int depth) {
    Deeper(depth);
    while (r_.PeekU8("property name") != 0) {
      const std::string name = r_.ReadShortString("property name");
      Property(elem, name, depth);
    }
    r_.Skip(1, "list end");
  }

  // After the collection tag.
  void Collection(pugi::xml_node elem, int depth) {
    Deeper(depth);
    if (r_.PeekTag() != TNetTag::List) Properties(elem, depth + 1);
    const bool childCollection = SameText(elem.attribute("ClassName").value(), "TChildCollection");
    pugi::xml_node items;
    if (!childCollection) items = elem.append_child("Items");
    while (r_.PeekTag() != TNetTag::End) {
      const bool hasIdent = r_.NextIsInteger();
      const int64_t ident = hasIdent ? r_.ReadInteger() : 0;
      r_.ExpectTag(TNetTag::List, "collection item");
      pugi::xml_node item;
      if (childCollection) {
        item = elem.append_child("Child");
        if (hasIdent) {
          SetAttr(item, "ChildIdent", std::to_string(ident & 0x7FFFFFFF));
          SetAttr(item, "IsTerminal", ident >= 0 ? "1" : "0");
        }
      } else {
        item = items.append_child("Item");
        if (hasIdent) SetAttr(item, "Ident", std::to_string(ident));
      }
      Properties(item, depth + 1);
    }
    r_.ReadTag();
  }

  // After the signature.
  void Component(pugi::xml_node elem, int depth) {
    Deeper(depth);
    uint8_t flags = 0;
    int64_t position = -1;
    if ((r_.PeekU8("component prefix") & 0xF0) == 0xF0) {
      flags = r_.ReadU8() & 0x0F;
      if (flags & 0x02) position = r_.ReadInteger();
    }
    SetAttr(elem, "ClassName", r_.ReadShortString("component class name"));
    if (flags & 0x01) SetAttr(elem, "Inherited", "1");
    if (flags & 0x04) SetAttr(elem, "Inline", "1");
    const std::string name = r_.ReadShortString("component name");
    if (!name.empty()) SetAttr(elem, "Name", name);
    if (position >= 0) SetAttr(elem, "Position", std::to_string(position));
    Properties(elem, depth + 1);
    while (r_.PeekU8("component") != 0) Component(elem.append_child("Child"), depth + 1);
    r_.Skip(1, "component end");
  }

 private:
  void Deeper(int depth) const {
    if (depth > kMaxXmlDepth) r_.Fail("values nested too deeply");
  }

  void Property(pugi::xml_node elem, const std::string& rawName, int depth) {
    size_t caret = std::string::npos;
    std::string name = XmlSafeName(rawName, &caret);
    // Dotted names descend into child elements.
    size_t dot;
    while ((dot = name.find('.')) != std::string::npos) {
      const std::string seg = name.substr(0, dot);
      elem = ChildElement(elem, seg.empty() ? "_" : seg);
      name.erase(0, dot + 1);
      caret = caret == std::string::npos || caret <= dot ? std::string::npos : caret - dot - 1;
    }
    if (name.empty()) name = "_";
    if (o_.LinkPropsAsElements && caret != std::string::npos) {
      const std::string before = name.substr(0, caret);
      const std::string after = name.substr(caret + 1);
      pugi::xml_node prop;
      if (o_.LinkPropsInPropList) {
        prop = ChildElement(elem, "PropList").append_child("Property");
        SetAttr(prop, "Name", before);
      } else {
        prop = ChildElement(elem, "Prop" + before).append_child("Property");
      }
      SetAttr(prop, "Ident", after);
      Value(prop, "Value", depth);
      return;
    }
    Value(elem, name, depth);
  }

  void Value(pugi::xml_node elem, const std::string& name, int depth) {
    const TNetTag t = r_.ReadTag();
    switch (t) {
      case TNetTag::Int8:
      case TNetTag::Int16:
      case TNetTag::Int32:
      case TNetTag::Int64:
        SetAttr(elem, name, std::to_string(r_.ReadIntegerPayload(t)));
        return;
      case TNetTag::Extended:
        SetAttr(elem, name, FloatText(r_.ReadExtendedPayload()));
        return;
      case TNetTag::Single:
        SetAttr(elem, name, FloatText(std::bit_cast<float>(static_cast<uint32_t>(r_.ReadLE(4, "single")))));
        return;
      case TNetTag::Currency:
        SetAttr(elem, name, CurrencyText(static_cast<int64_t>(r_.ReadLE(8, "currency"))));
        return;
      case TNetTag::Date:
        SetAttr(elem, name, XmlDateText(std::bit_cast<double>(r_.ReadLE(8, "date"))));
        return;
      case TNetTag::String:
      case TNetTag::LongString:
      case TNetTag::WideString:
      case TNetTag::Utf8String:
        SetAttr(elem, name, r_.ReadTextPayload(t));
        return;
      case TNetTag::False:
        SetAttr(elem, name, o_.NumericValues ? "0" : "false");
        return;
      case TNetTag::True:
        SetAttr(elem, name, o_.NumericValues ? "1" : "true");
        return;
      case TNetTag::Ident:
        SetAttr(elem, name, r_.ReadShortString("ident"));
        return;
      case TNetTag::Nil:
        SetAttr(elem, name, "nil");
        return;
      case TNetTag::End:
        SetAttr(elem, name, "Null");
        return;
      case TNetTag::Set: {
        std::string members = r_.ReadSetPayload();
        std::string text = "[";
        for (char c : members) text += c == ',' ? std::string(", ") : std::string(1, c);
        SetAttr(elem, name, text + "]");
        return;
      }
      case TNetTag::Binary: {
        pugi::xml_node b = elem.append_child(name.c_str());
        SetAttr(b, "BinaryCoding", "Base64Text");
        const std::string bytes = r_.ReadBinaryPayload();
        if (!bytes.empty()) b.text().set(Base64Lines(bytes).c_str());
        return;
      }
      case TNetTag::List: {
        Deeper(depth);
        pugi::xml_node list = elem.append_child(name.c_str());
        while (r_.PeekTag() != TNetTag::End) Value(list.append_child("ListItem"), "Value", depth + 1);
        r_.ReadTag();
        return;
      }
      case TNetTag::Collection: {
        pugi::xml_node c = elem.append_child(name.c_str());
        if (name == "RIChildItems")
          ChildItems(c, depth + 1);
        else
          Collection(c, depth + 1);
        return;
      }
    }
  }

  void ChildItems(pugi::xml_node elem, int depth) {
    Deeper(depth);
    while (r_.PeekTag() != TNetTag::End) {
      const TNetTag t = r_.ReadTag();
      std::string cls = XmlSafeName(r_.ReadTextPayload(t));
      if (cls.empty()) cls = "_";
      r_.ExpectTag(TNetTag::List, "child item");
      Properties(elem.append_child(cls.c_str()), depth + 1);
    }
    r_.ReadTag();
  }

  TNetDataReader& r_;
  const TXmlFormOptions& o_;
};

}  // namespace

std::string XmlSafeName(const std::string& name, size_t* caretPos) {
  std::string r = name;
  if (caretPos) *caretPos = std::string::npos;
  for (size_t i = 0; i < r.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(r[i]);
    if (c == '^') {
      if (caretPos && *caretPos == std::string::npos) *caretPos = i;
      r[i] = '-';
    } else if (!(IsAlnum(c) || c == '_' || (i > 0 && (c == '-' || c == '.' || c == ':')))) {
      r[i] = '_';
    }
  }
  return r;
}

std::string Base64Lines(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string plain;
  plain.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                       (uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    plain += kAlphabet[(v >> 18) & 63];
    plain += kAlphabet[(v >> 12) & 63];
    plain += kAlphabet[(v >> 6) & 63];
    plain += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    plain += kAlphabet[(v >> 18) & 63];
    plain += kAlphabet[(v >> 12) & 63];
    plain += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    plain += '=';
  }
  std::string out;
  out.reserve(plain.size() + plain.size() / 80 * 2);
  for (size_t p = 0; p < plain.size(); p += 80) {
    const size_t n = std::min<size_t>(80, plain.size() - p);
    out.append(plain, p, n);
    if (n == 80) out += "\r\n";
  }
  return out;
}

std::string XmlDateText(double dateTime) {
  if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3e6) return "0000-00-00T00:00:00";
  double whole = std::trunc(dateTime);
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(dateTime - whole) * kNetMsPerDay));
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += dateTime < 0 ? -1 : 1;
  }
  // Civil date from days since 1970-01-01 (1899-12-30 is day -25569).
  int64_t z = static_cast<int64_t>(whole) - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  const int64_t secs = ms / 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", static_cast<int>(y), static_cast<int>(m),
                static_cast<int>(d), static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

void PlainStreamToXML(const void* data, size_t size, TXmlStreamKind kind, pugi::xml_node& node,
                      const TXmlFormOptions& options) {
  TNetDataReader r(data, size);
  TXmlConverter c(r, options);
  switch (kind) {
    case TXmlStreamKind::PropertyList:
      c.Properties(node, 0);
      break;
    case TXmlStreamKind::Collection:
      r.ExpectTag(TNetTag::Collection, "collection");
      c.Collection(node, 0);
      break;
    case TXmlStreamKind::ComponentTree:
      r.Need(4, "signature");
      if (std::memcmp(r.Current(), "TPF0", 4) != 0) r.Fail("component signature TPF0 expected");
      r.Skip(4, "signature");
      c.Component(node, 0);
      break;
  }
}

}  // namespace vq
