#include "http/refscheme.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "core/system/rpc.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// "true"/"false" (without case) or a number, non-zero meaning true.
bool ReadFlag(const pugi::xml_node& root, const char* name) {
  pugi::xml_attribute a = root.attribute(name);
  if (!a) return false;
  const std::string text = a.value();
  if (SameText(text, "true")) return true;
  if (SameText(text, "false")) return false;
  return StrToInt(text) != 0;
}

}  // namespace

std::string GetReferenceScheme(const std::string& request, const TSchemaCaptionsFor& captions) {
  pugi::xml_document doc;
  if (pugi::xml_parse_result parsed = doc.load_string(request.c_str()); !parsed)
    throw Exception(Format("XML parse error at %d: %s", {static_cast<int64_t>(parsed.offset), parsed.description()}));
  pugi::xml_node root = doc.document_element();
  TSchemaOptions options;
  options.DecimalTypesKludge = ReadFlag(root, "DecimalTypesKludge");
  options.DateTimeKludge = ReadFlag(root, "DateTimeKludge");
  options.WithMacroProp = ReadFlag(root, "WithMacroProp");

  TReferentCollection* collection = FindCollectionByName(root.attribute("RefName").value(), true, true);
  std::vector<TClass> found;
  collection->CollectItemClasses(found);
  std::vector<TClass> classes;
  for (TClass cls : found)
    if (std::find(classes.begin(), classes.end(), cls) == classes.end()) classes.push_back(cls);
  TClass itemClass = collection->GetItemClass();
  if (std::find(classes.begin(), classes.end(), itemClass) == classes.end()) classes.push_back(itemClass);
  if (captions) options.CaptionOf = captions(classes);

  std::unique_ptr<pugi::xml_document> schema = TColl2XSD::Generate(itemClass, options);
  pugi::xml_document answer;
  pugi::xml_node decl = answer.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node response = answer.append_child("response");
  response.append_child("collectionInfo");
  response.append_child("itemSchemaInfo").append_copy(schema->document_element());
  std::ostringstream out;
  answer.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

void RegisterReferenceSchemeFunction(TSchemaCaptionsFor captions) {
  RegisterOwnServerFunction(
      kRPCGetReferenceScheme,
      [captions = std::move(captions)](const TArrayOfConst& args, TArrayOfConst& results) {
        if (args.empty()) throw ERangeError("Range check error");
        const std::string request = RPCArgToStr(args[0]);
        SetRPCValues({TVarRec(GetReferenceScheme(request, captions))}, results);
      },
      100, 0xFFFC, 0, 0);
}

}  // namespace vq
