// A schema-described settings item of 2,000 parameters in 40 groups with
// values: the item built, its aliases text made and every value read through
// its custom properties, beside the baseline of parsing the same two texts
// and walking them once for the names and values.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "../repeat.h"
#include "inspector/xsd/xsdsettings.h"
#include "refs/items/custprops.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr int kGroups = 40;
constexpr int kPerGroup = 50;

struct TTexts {
  std::string Schema, Values;
};

const TTexts& Texts() {
  static const TTexts texts = [] {
    const char* const types[] = {"xs:string", "xs:integer", "xs:boolean", "xs:decimal", "xs:date", "Mode"};
    TTexts t;
    t.Schema =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:simpleType name=\"Mode\"><xs:restriction base=\"xs:string\"><xs:enumeration value=\"a\"/>"
        "<xs:enumeration value=\"b\"/></xs:restriction></xs:simpleType>"
        "<xs:element name=\"Settings\"><xs:complexType><xs:all>";
    t.Values = "<Settings>";
    for (int g = 0; g < kGroups; ++g) {
      const std::string group = "Group" + std::to_string(g);
      t.Schema += "<xs:element name=\"" + group + "\"><xs:annotation><xs:documentation source=\"captiontext\">Band " +
                  std::to_string(g) + "</xs:documentation></xs:annotation><xs:complexType><xs:all>";
      t.Values += "<" + group + ">";
      for (int p = 0; p < kPerGroup; ++p) {
        const std::string name = "P" + std::to_string(g) + "_" + std::to_string(p);
        t.Schema += "<xs:element name=\"" + name + "\" type=\"" + types[p % 6] + "\" default=\"" + std::to_string(p) +
                    "\"><xs:annotation><xs:documentation source=\"captiontext\" xml:lang=\"en\">" + "Parameter " +
                    name + "</xs:documentation><xs:documentation source=\"description\">Help of " + name +
                    "</xs:documentation></xs:annotation></xs:element>";
        t.Values += "<" + name + ">value " + std::to_string(g * kPerGroup + p) + "</" + name + ">";
      }
      t.Schema += "</xs:all></xs:complexType></xs:element>";
      t.Values += "</" + group + ">";
    }
    t.Schema += "</xs:all></xs:complexType></xs:element></xs:schema>";
    t.Values += "</Settings>";
    return t;
  }();
  return texts;
}

void BM_SchemaSettings(benchmark::State& state) {
  RegisterSettingsItemXMLEnumerator();
  const TTexts& t = Texts();
  for (auto _ : state) {
    TSettingsItemXML item;
    item.SetArgs({t.Schema, t.Values, "Bench"});
    size_t length = item.GetAliasesText().size();
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(&item, props, 0);
    std::string value;
    for (const TPropInfo* prop : props) {
      GetStrProp(&item, prop, value);
      length += value.size();
    }
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_SchemaSettings)->Apply(bench::Repeated)->Unit(benchmark::kMillisecond);

// The same texts parsed and walked once, collecting names and values.
void BM_SchemaSettingsBaseline(benchmark::State& state) {
  const TTexts& t = Texts();
  for (auto _ : state) {
    pugi::xml_document schema, values;
    schema.load_buffer(t.Schema.data(), t.Schema.size());
    values.load_buffer(t.Values.data(), t.Values.size());
    std::vector<std::string> names;
    size_t length = 0;
    for (pugi::xml_node g : schema.child("xs:schema").child("xs:element").child("xs:complexType").child("xs:all"))
      for (pugi::xml_node p : g.child("xs:complexType").child("xs:all"))
        names.emplace_back(p.attribute("name").value());
    for (pugi::xml_node g : values.document_element())
      for (pugi::xml_node p : g) length += std::string(p.child_value()).size();
    benchmark::DoNotOptimize(length + names.size());
  }
  state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_SchemaSettingsBaseline)->Apply(bench::Repeated)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
