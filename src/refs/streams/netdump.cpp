#include "refs/streams/netdump.h"

#include <bit>
#include <cstdio>

#include "refs/streams/netformat.h"

namespace vq {

namespace {

constexpr int kMaxDumpDepth = 64;

std::string Quoted(const std::string& s) {
  std::string r = "'";
  for (unsigned char c : s) {
    if (c == '\'') {
      r += "''";
    } else if (c < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%d", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "'";
}

std::string Number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

class TDumper {
 public:
  TDumper(TNetStructReader& s, TNetDataReader& d, std::string& out) : s_(s), d_(d), out_(out) {}

  void Object() {
    const TNetStructReader::Entry cls = s_.ReadEntry();
    if (cls.isEnd) s_.Fail("class name expected");
    Line(0, "object " + std::string(cls.name));
    if (!d_.AtEnd() && d_.PeekU8() == static_cast<uint8_t>(TNetTag::Collection)) {
      d_.ReadTag();
      Collection(1, 1);
    } else {
      List(1, 1);
    }
  }

 private:
  void Line(int indent, const std::string& text) {
    out_.append(static_cast<size_t>(indent) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }

  void List(uint8_t level, int indent) {
    if (indent > kMaxDumpDepth) s_.Fail("lists nested too deeply");
    for (;;) {
      const TNetStructReader::Entry e = s_.ReadEntry();
      if (e.isEnd) {
        if (e.level != level)
          s_.Fail("list end of level " + std::to_string(e.level) + " in a list of level " + std::to_string(level));
        return;
      }
      Value(std::string(e.name), level, indent);
    }
  }

  void Value(const std::string& name, uint8_t level, int indent) {
    const TNetTag t = d_.ReadTag();
    const std::string head = name + " = " + NetTagName(static_cast<uint8_t>(t));
    switch (t) {
      case TNetTag::Collection:
        Line(indent, head);
        Collection(static_cast<uint8_t>(level + 1), indent + 1);
        return;
      case TNetTag::List:
        Line(indent, head);
        PlainList(indent + 1);
        return;
      default:
        Line(indent, head + Scalar(t));
    }
  }

  std::string Scalar(TNetTag t) {
    switch (t) {
      case TNetTag::Int8:
      case TNetTag::Int16:
      case TNetTag::Int32:
      case TNetTag::Int64:
        return " " + std::to_string(d_.ReadIntegerPayload(t));
      case TNetTag::Extended:
        return " " + Number(d_.ReadExtendedPayload());
      case TNetTag::Single:
        return " " + Number(std::bit_cast<float>(static_cast<uint32_t>(d_.ReadLE(4, "single"))));
      case TNetTag::Date:
        return " " + Number(std::bit_cast<double>(d_.ReadLE(8, "date")));
      case TNetTag::Currency: {
        const int64_t v = static_cast<int64_t>(d_.ReadLE(8, "currency"));
        return " " + Number(static_cast<double>(v) / 10000.0);
      }
      case TNetTag::String:
      case TNetTag::LongString:
      case TNetTag::WideString:
      case TNetTag::Utf8String:
        return " " + Quoted(d_.ReadTextPayload(t));
      case TNetTag::Ident:
        return " " + d_.ReadShortString("ident");
      case TNetTag::Set:
        return " [" + d_.ReadSetPayload() + "]";
      case TNetTag::Binary: {
        const std::string b = d_.ReadBinaryPayload();
        std::string r = " " + std::to_string(b.size()) + " bytes";
        for (size_t i = 0; i < b.size() && i < 32; ++i) {
          char buf[4];
          std::snprintf(buf, sizeof buf, " %02X", static_cast<unsigned char>(b[i]));
          r += buf;
        }
        return b.size() > 32 ? r + " ..." : r;
      }
      default:
        return "";
    }
  }

  // A list value: plain values up to the end tag.
  void PlainList(int indent) {
    if (indent > kMaxDumpDepth) d_.Fail("lists nested too deeply");
    while (d_.PeekTag() != TNetTag::End) {
      const TNetTag t = d_.ReadTag();
      if (t == TNetTag::List) {
        Line(indent, "List");
        PlainList(indent + 1);
      } else if (t == TNetTag::Collection) {
        d_.SetPosition(d_.Position() - 1);
        d_.SkipPlainValue();
        Line(indent, "Collection (plain form)");
      } else {
        Line(indent, NetTagName(static_cast<uint8_t>(t)) + Scalar(t));
      }
    }
    d_.ReadTag();
    Line(indent - 1, "End");
  }

  // After the collection tag: the own list, then the items against the shared item list.
  void Collection(uint8_t level, int indent) {
    if (indent > kMaxDumpDepth) s_.Fail("collections nested too deeply");
    Line(indent, "own");
    List(level, indent + 1);
    TNetItemLists lists(s_, level);
    while (d_.PeekTag() != TNetTag::End) {
      std::string className;
      if (d_.PeekTag() == TNetTag::Ident) {
        d_.ReadTag();
        className = d_.ReadShortString("item class");
      }
      std::string head = "item";
      if (d_.NextIsInteger()) head += " " + std::to_string(d_.ReadInteger());
      if (!className.empty()) head += " of class " + className;
      d_.ExpectTag(TNetTag::List, "collection item");
      Line(indent, head);
      lists.Enter(className);
      List(level, indent + 1);
    }
    d_.ReadTag();
    lists.Leave();
    Line(indent - 1, "End");
  }

  TNetStructReader& s_;
  TNetDataReader& d_;
  std::string& out_;
};

}  // namespace

std::string NetStreamToText(const void* data, size_t size) {
  std::string out;
  TNetByteReader r(data, size);
  while (!r.AtEnd()) {
    const size_t start = r.Position();
    const int32_t strucSize = r.ReadI32("StrucSize");
    if (strucSize < 1) {
      out += "nil\n";
      continue;
    }
    r.Need(static_cast<size_t>(strucSize), "structure part");
    TNetStructReader s(r.Current(), static_cast<size_t>(strucSize));
    r.Skip(static_cast<size_t>(strucSize), "structure part");
    TNetDataReader d(r.Current(), r.Remaining());
    TDumper(s, d, out).Object();
    if (!s.AtEnd()) s.Fail("structure bytes left after the object");
    r.Skip(d.Position(), "data part");
    out += "(" + std::to_string(r.Position() - start) + " bytes: structure " + std::to_string(strucSize) + ", data " +
           std::to_string(d.Position()) + ")\n";
  }
  return out;
}

std::string NetStreamPartsToText(const void* struc, size_t strucSize, const void* data, size_t dataSize) {
  std::string out;
  TNetStructReader s(struc, strucSize);
  TNetDataReader d(data, dataSize);
  TDumper(s, d, out).Object();
  return out;
}

}  // namespace vq
