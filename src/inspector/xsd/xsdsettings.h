// Settings items described by an XML Schema given at run time: each
// parameter element of the schema is one custom property of the inspector,
// typed by its schema type; captions, bands and help texts come from the
// schema's annotations in the user's language; the values live in an XML
// document shaped by the schema, which is what callers store. Outside XML
// (schemas, values, files) is size-checked and parsed without DTDs.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspector/settings/settingsitem.h"
#include "rtl/hook.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace vq {

class TStrings;
struct TTypeInfo;

// The attribute lines of one property (value=caption enumerations, minValue
// and maxValue, editor hints); false when the object knows none.
class IPropertyAttributes {
 public:
  virtual bool GetPropertyAttributes(const std::string& propName, TStrings& strings) = 0;

 protected:
  ~IPropertyAttributes() = default;
};

// The largest schema, values or box text read from outside.
inline constexpr size_t kMaxSettingsXmlText = 16u << 20;

// Parses an outside XML text into doc: size-checked first, DTDs refused,
// no entity but the predefined ones expanded. Raises Exception on failure.
void ParseOutsideXml(const std::string& text, pugi::xml_document& doc);
// The XML text of a document as callers store it (declaration, tab indent).
std::string XmlDocumentText(const pugi::xml_document& doc);

class TSettingsItemXML : public TSettingsItem, public IPropertyAttributes {
  VQ_OBJECT(TSettingsItemXML, TSettingsItem)

 public:
  TSettingsItemXML();
  ~TSettingsItemXML() override;

  // Args: 0 the schema text, 1 the values text (may be empty), 2 the
  // caption, 3 optionally the language code (default "en").
  void SetArgs(const TArrayOfConst& args) override;

  void LoadValues(const std::string& text);
  std::string SaveValuesToText() const;

  bool GetPropertyAttributes(const std::string& propName, TStrings& strings) override;
  uint8_t GetFormOptions() override;
  std::string GetAliasesText() override;
  // Raises "Required parameter is empty" for the first empty required one.
  void Apply() override;
  void EditProperty(const std::string& name, bool& allowEdit) override;
  void AllowEmptyProperty(const std::string& name, bool& allow) override;
  uint8_t GetInheritanceMode() override;
  // Nothing of a schema-described item goes to user.ini.
  void StoreProperty(const std::string& name, bool& store) override { store = false; }

  // The parameters in schema order.
  int ParameterCount() const;
  const std::string& ParameterName(int index) const;
  // The first parameter of that name (any case), -1 when none.
  int IndexOfParameter(const std::string& name) const;
  // The type record of a parameter (TxsString ... TxsUnknown).
  const TTypeInfo* ParameterType(int index) const;
  // A schema attribute of the parameter's element ("" when absent).
  std::string ParameterAttribute(int index, const char* attribute) const;
  // The value as the inspector reads and writes it.
  std::string GetParameterValue(int index) const;
  void SetParameterValue(int index, const std::string& value);

  // Action "actionRestoreDefaults".
  void RestoreDefaults();
  // Action "actionViewXMLEditValue": the values in the XML text box; OK
  // loads the box's text.
  void ViewXmlEditValue();

  // The schema and values documents (for the linked-system merge).
  pugi::xml_node SchemaRoot() const;
  pugi::xml_document& ValuesDocument();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The type of a parameter's schema element under the schema's xs:schema
// element: the xs names directly, enumerations, then base types.
const TTypeInfo* ResolveParameterType(const pugi::xml_node& schema, const pugi::xml_node& parameter);

// Registers the parameters' enumerator (idempotent).
void RegisterSettingsItemXMLEnumerator();

}  // namespace vq
