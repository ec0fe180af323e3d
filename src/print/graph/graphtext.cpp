// The stored form of a graphic report: component text of nested objects with
// their properties, one a line.
#include <functional>
#include <sstream>

#include "print/graph/graphreport.h"

namespace vq {

std::unique_ptr<TGraphObject> CreateGraphObject(const std::string& className);

namespace {

// Longer than any roll or sheet a printer takes.
constexpr double kMaxPaperMm = 5000;

std::string Quote(const std::string& s) {
  std::string out;
  bool open = false;
  for (char c : s) {
    const auto u = static_cast<uint8_t>(c);
    if (u < 32) {
      if (open) out += '\'';
      open = false;
      out += "#" + std::to_string(u);
      continue;
    }
    if (!open) out += '\'';
    open = true;
    out += c == '\'' ? std::string("''") : std::string(1, c);
  }
  if (open) out += '\'';
  return out.empty() ? "''" : out;
}

std::string Unquote(const std::string& v) {
  std::string out;
  size_t k = 0;
  while (k < v.size()) {
    if (v[k] == '\'') {
      for (++k; k < v.size(); ++k) {
        if (v[k] == '\'') {
          if (k + 1 < v.size() && v[k + 1] == '\'') {
            out += '\'';
            ++k;
            continue;
          }
          ++k;
          break;
        }
        out += v[k];
      }
    } else if (v[k] == '#') {
      size_t e = k + 1;
      while (e < v.size() && std::isdigit(static_cast<uint8_t>(v[e]))) ++e;
      if (e == k + 1) throw EGraphReportError("Invalid text value: " + v);
      out += static_cast<char>(std::stoi(v.substr(k + 1, e - k - 1)));
      k = e;
    } else {
      throw EGraphReportError("Invalid text value: " + v);
    }
  }
  return out;
}

int32_t ToInt(const std::string& v) {
  try {
    size_t used = 0;
    const long long n = std::stoll(v, &used);
    if (used != v.size() || n < INT32_MIN || n > INT32_MAX) throw EGraphReportError("Invalid number: " + v);
    return static_cast<int32_t>(n);
  } catch (const std::logic_error&) {
    throw EGraphReportError("Invalid number: " + v);
  }
}

double ToDouble(const std::string& v) {
  TFormatSettings dot;
  dot.DecimalSeparator = '.';
  double d = 0;
  if (!TryStrToFloat(v, d, dot)) throw EGraphReportError("Invalid number: " + v);
  return d;
}

std::string FromDouble(double d) {
  TFormatSettings dot;
  dot.DecimalSeparator = '.';
  return FloatToStr(d, dot);
}

bool ToBool(const std::string& v) { return SameText(v, "True"); }

struct TProp {
  const char* Name;
  std::function<std::string()> Get;
  std::function<void(const std::string&)> Set;
};

#define INT_PROP(obj, field)                                                                               \
  TProp {                                                                                                  \
#field, [&] { return std::to_string(obj.field); }, [&](const std::string& v) { obj.field = ToInt(v); } \
  }
#define STR_PROP(obj, field)                                                                        \
  TProp {                                                                                           \
#field, [&] { return Quote(obj.field); }, [&](const std::string& v) { obj.field = Unquote(v); } \
  }
#define DBL_PROP(obj, field)                                                                              \
  TProp {                                                                                                 \
#field, [&] { return FromDouble(obj.field); }, [&](const std::string& v) { obj.field = ToDouble(v); } \
  }
#define BOOL_PROP(obj, field)                                                                                        \
  TProp {                                                                                                            \
#field,                                                                                                          \
        [&] { return std::string(obj.field ? "True" : "False"); },                                                   \
                                                                [&](const std::string& v) { obj.field = ToBool(v); } \
  }

std::vector<TProp> PropsOf(TGraphPage& p) {
  return {STR_PROP(p, Name),         DBL_PROP(p, PaperWidth), DBL_PROP(p, PaperHeight),
          DBL_PROP(p, MarginLeft),   DBL_PROP(p, MarginTop),  DBL_PROP(p, MarginRight),
          DBL_PROP(p, MarginBottom), INT_PROP(p, PaperSize),  BOOL_PROP(p, Landscape)};
}

std::vector<TProp> PropsOf(TGraphBand& b) {
  return {INT_PROP(b, Kind),   INT_PROP(b, Left),    INT_PROP(b, Top),       INT_PROP(b, Width),
          INT_PROP(b, Height), STR_PROP(b, DataSet), STR_PROP(b, Condition), INT_PROP(b, Flags)};
}

std::vector<TProp> PropsOf(TGraphObject& o) {
  std::vector<TProp> props = {INT_PROP(o, Left), INT_PROP(o, Top), INT_PROP(o, Width), INT_PROP(o, Height)};
  if (auto* m = dynamic_cast<TGraphMemo*>(&o)) {
    TGraphMemo& memo = *m;
    const std::vector<TProp> more = {
        STR_PROP(memo, Text),
        STR_PROP(memo, FontName),
        INT_PROP(memo, FontSize),
        BOOL_PROP(memo, FontBold),
        BOOL_PROP(memo, VCenter),
        INT_PROP(memo, FrameTyp),
        INT_PROP(memo, FillColor),
        STR_PROP(memo, Highlight),
        INT_PROP(memo, HighlightColor),
        STR_PROP(memo, Format),
        BOOL_PROP(memo, HideZeros),
        INT_PROP(memo, Flags),
        INT_PROP(memo, Charset),
        TProp{"Align", [&] { return std::to_string(static_cast<int>(memo.Align)); },
              [&](const std::string& v) { memo.Align = static_cast<TGraphAlign>(std::clamp(ToInt(v), 0, 2)); }},
        TProp{"Stretch", [&] { return std::to_string(static_cast<int>(memo.Stretch)); },
              [&](const std::string& v) { memo.Stretch = static_cast<TGraphStretch>(std::clamp(ToInt(v), 0, 2)); }},
    };
    props.insert(props.end(), more.begin(), more.end());
  }
  return props;
}

// Properties written only when they differ from their defaults, so
// documents that do not use them keep the text they always had.
std::vector<TProp> OptionalPropsOf(TGraphObject& o) {
  std::vector<TProp> props = {STR_PROP(o, OnBeforePrint)};
  if (auto* m = dynamic_cast<TGraphMemo*>(&o)) {
    TGraphMemo& memo = *m;
    const std::vector<TProp> more = {BOOL_PROP(memo, FontItalic), BOOL_PROP(memo, FontUnderline),
                                     BOOL_PROP(memo, FontStrikeOut), INT_PROP(memo, FontColor),
                                     BOOL_PROP(memo, Visible)};
    props.insert(props.end(), more.begin(), more.end());
  }
  return props;
}

std::vector<TProp> AllPropsOf(TGraphObject& o) {
  std::vector<TProp> props = PropsOf(o);
  for (TProp& p : OptionalPropsOf(o)) props.push_back(std::move(p));
  return props;
}

void WriteProps(std::ostringstream& out, const std::string& indent, const std::vector<TProp>& props) {
  for (auto& p : props) out << indent << p.Name << " = " << p.Get() << "\n";
}

void SetProp(const std::vector<TProp>& props, const std::string& name, const std::string& value,
             std::map<std::string, std::string>* extra) {
  for (auto& p : props)
    if (SameText(p.Name, name)) return p.Set(value);
  if (!extra) throw EGraphReportError("Unknown property " + name);
  (*extra)[name] = value;
}

}  // namespace

std::string GraphQuotedText(const std::string& text) { return Quote(text); }
std::string GraphUnquotedText(const std::string& value) { return Unquote(value); }

std::string TGraphReport::SaveToText() const {
  std::ostringstream out;
  out << "object TGraphReport\n";
  out << "  VersionNo = " << Quote(VersionNo) << "\n";
  if (!Script.empty()) out << "  Script = " << Quote(Script) << "\n";
  for (auto& page : Pages) {
    out << "  object " << page->Name << ": TGraphPage\n";
    auto props = PropsOf(*page);
    props.erase(props.begin());
    // Pages without a chosen paper keep the text they always had.
    if (page->PaperSize == -1) props.resize(props.size() - 2);
    WriteProps(out, "    ", props);
    for (auto& band : page->Bands) {
      out << "    object " << band->Name << ": TGraphBand\n";
      WriteProps(out, "      ", PropsOf(*band));
      for (auto& object : band->Objects) {
        out << "      object " << object->Name << ": " << object->ClassName() << "\n";
        WriteProps(out, "        ", PropsOf(*object));
        TGraphMemo plain;
        const std::vector<TProp> optional = OptionalPropsOf(*object), defaults = OptionalPropsOf(plain);
        for (size_t k = 0; k < optional.size(); ++k)
          if (optional[k].Get() != defaults[k].Get())
            out << "        " << optional[k].Name << " = " << optional[k].Get() << "\n";
        for (auto& [name, value] : object->Extra) out << "        " << name << " = " << value << "\n";
        out << "      end\n";
      }
      out << "    end\n";
    }
    out << "  end\n";
  }
  out << "end\n";
  return out.str();
}

void TGraphReport::LoadFromText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.empty() || lines.front() != "object TGraphReport")
    throw EGraphReportError("The text is not a graphic report");
  TGraphReport loaded;
  TGraphPage* page = nullptr;
  TGraphBand* band = nullptr;
  TGraphObject* object = nullptr;
  int depth = 1;
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (l == "end") {
      if (--depth < 0) throw EGraphReportError("Unbalanced end");
      if (depth == 3) object = nullptr;
      if (depth == 2) band = nullptr;
      if (depth == 1) page = nullptr;
      continue;
    }
    if (l.rfind("object ", 0) == 0) {
      const size_t colon = l.find(':');
      if (colon == std::string::npos) throw EGraphReportError("Object without a class: " + l);
      const std::string name = Trim(l.substr(7, colon - 7));
      const std::string cls = Trim(l.substr(colon + 1));
      if (depth == 1 && cls == "TGraphPage") {
        page = loaded.AddPage();
        page->Name = name;
      } else if (depth == 2 && page && cls == "TGraphBand") {
        page->Bands.push_back(std::make_unique<TGraphBand>());
        band = page->Bands.back().get();
        band->Name = name;
      } else if (depth == 3 && band) {
        auto created = CreateGraphObject(cls);
        created->Name = name;
        created->Band = band;
        object = created.get();
        band->Objects.push_back(std::move(created));
      } else {
        throw EGraphReportError("Unexpected object " + cls);
      }
      ++depth;
      continue;
    }
    const size_t eq = l.find(" = ");
    if (eq == std::string::npos) throw EGraphReportError("Invalid line: " + l);
    const std::string name = l.substr(0, eq), value = l.substr(eq + 3);
    if (depth == 1 && name == "VersionNo")
      loaded.VersionNo = Unquote(value);
    else if (depth == 1 && name == "Script")
      loaded.Script = Unquote(value);
    else if (depth == 2 && page)
      SetProp(PropsOf(*page), name, value, nullptr);
    else if (depth == 3 && band)
      SetProp(PropsOf(*band), name, value, nullptr);
    else if (depth == 4 && object)
      SetProp(AllPropsOf(*object), name, value,
              dynamic_cast<TGraphMemo*>(object) || dynamic_cast<TGraphLine*>(object) ? nullptr : &object->Extra);
    else
      throw EGraphReportError("Property outside an object: " + l);
  }
  if (depth != 0) throw EGraphReportError("The text ends inside an object");
  // A page that names a fixed-size paper prints on that paper.
  for (auto& p : loaded.Pages)
    if (p->PaperSize != -1) p->SetPaper(p->PaperSize, p->Landscape);
  // Pages become pictures: a paper size read from a stored text is bounded.
  for (auto& p : loaded.Pages) {
    const bool sane = p->PaperWidth > 0 && p->PaperWidth <= kMaxPaperMm && p->PaperHeight > 0 &&
                      p->PaperHeight <= kMaxPaperMm && p->MarginLeft >= 0 && p->MarginRight >= 0 && p->MarginTop >= 0 &&
                      p->MarginBottom >= 0 && p->MarginLeft + p->MarginRight < p->PaperWidth &&
                      p->MarginTop + p->MarginBottom < p->PaperHeight;
    if (!sane) throw EGraphReportError("Invalid paper size of page " + p->Name);
  }
  Pages = std::move(loaded.Pages);
  VersionNo = loaded.VersionNo;
  Script = loaded.Script;
  prepared_.clear();
}

}  // namespace vq
