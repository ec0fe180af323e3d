#include "script/sysns.h"

#include <cmath>

#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/typinfo.h"
#include "script/engine/engine.h"

namespace vq::script {

VQ_BEGIN_CLASS(TSYSNameSpace)
VQ_PROP(Tag, &Self::Tag, &Self::Tag);
VQ_PROP(StrTag, &Self::StrTag, &Self::StrTag);
VQ_END_CLASS

bool GetOrdProperty(TObject* object, std::string_view name, int32_t& value) {
  value = 0;
  if (!object) return false;
  if (name == "*ClassType") {
    value = int32_t(object->ClassType()->ClassId());
    return true;
  }
  if (name == "*ClassParent") {
    TClass parent = object->ClassType()->ClassParent();
    value = parent ? int32_t(parent->ClassId()) : 0;
    return true;
  }
  try {
    const TPropInfo* prop = object->ClassType()->FindProperty(name);
    if (!prop) return false;
    int64_t v;
    if (prop->Kind == tkClass)
      v = ObjectToHandle(GetObjectProp(object, prop));
    else
      v = GetInt64Prop(object, prop);
    if (v != int64_t(int32_t(v))) return false;
    value = int32_t(v);
    return true;
  } catch (const Exception&) {
    value = 0;
    return false;
  }
}

bool GetInt64Property(TObject* object, std::string_view name, int64_t& value) {
  value = 0;
  if (!object) return false;
  try {
    const TPropInfo* prop = object->ClassType()->FindProperty(name);
    if (!prop) return false;
    if (prop->Kind == tkInt64 || prop->Kind == tkInteger) {
      value = GetInt64Prop(object, prop);
      return true;
    }
    if (prop->Kind == tkFloat && prop->PropType && prop->PropType->Name == "TDateTime") {
      value = int64_t(std::llround(GetFloatProp(object, prop) * 86400000.0));
      return true;
    }
    return false;
  } catch (const Exception&) {
    value = 0;
    return false;
  }
}

bool GetStrProperty(TObject* object, std::string_view name, std::string& value) {
  value.clear();
  if (!object) return false;
  if (name == "*ClassName") {
    value = object->ClassName();
    return true;
  }
  try {
    const TPropInfo* prop = object->ClassType()->FindProperty(name);
    if (!prop || (prop->Kind != tkString && prop->Kind != tkLString && prop->Kind != tkWString)) return false;
    value = GetStrProp(object, prop);
    return true;
  } catch (const Exception&) {
    value.clear();
    return false;
  }
}

void TSYSNameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  if (!e.HasClass("TSYSNameSpace")) e.AddClass("TSYSNameSpace", "TPersistent");
  e.AddProperty(
      "TSYSNameSpace", "Tag", "Integer", pmReadWrite, [this](TNativeCall& c) { c.Result().I = Tag; },
      [this](TNativeCall& c) { Tag = int32_t(c.Int(1)); });
  e.AddProperty(
      "TSYSNameSpace", "StrTag", "String", pmReadWrite, [this](TNativeCall& c) { c.Result() = TValue::Str(StrTag); },
      [this](TNativeCall& c) { StrTag = c.Str(1); });
  // The methods get SYS as parameter 0; their own arguments follow.
  e.AddMethod("TSYSNameSpace",
              "function ObjectInheritsFrom(PersistentObject: TObject; PersistentClassName: string): boolean;",
              [](TNativeCall& c) {
                TObject* object = c.Object(1);
                TClass cls = FindScriptClass(c.Str(2));
                c.Result().I = object && cls && object->InheritsFrom(cls);
              });
  e.AddMethod("TSYSNameSpace", "function GetClassName(PersistentObject: TObject): string;", [](TNativeCall& c) {
    TObject* object = c.Object(1);
    c.Result() = TValue::Str(object ? object->ClassName() : std::string());
  });
  e.AddMethod("TSYSNameSpace",
              "function GetOrdObjectProperty(PersistentObject: TObject; PropName: string; var ValInt: Integer): "
              "boolean;",
              [](TNativeCall& c) {
                int32_t v = 0;
                c.Result().I = GetOrdProperty(c.Object(1), c.Str(2), v);
                c.Param(3).I = v;
              });
  e.AddMethod("TSYSNameSpace",
              "function GetInt64ObjectProperty(PersistentObject: TObject; PropName: string; var ValInt64: int64): "
              "boolean;",
              [](TNativeCall& c) {
                int64_t v = 0;
                c.Result().I = GetInt64Property(c.Object(1), c.Str(2), v);
                c.Param(3).I = v;
              });
  e.AddMethod("TSYSNameSpace",
              "function GetStrObjectProperty(PersistentObject: TObject; PropName: string; var ValStr: string): "
              "boolean;",
              [](TNativeCall& c) {
                std::string v;
                c.Result().I = GetStrProperty(c.Object(1), c.Str(2), v);
                c.Param(3) = TValue::Str(v);
              });
  e.AddMethod("TSYSNameSpace",
              "function GetObjObjectProperty(PersistentObject: TObject; PropName: string; var ValObj: TObject): "
              "boolean;",
              [](TNativeCall& c) {
                c.Param(3).I = 0;
                int32_t v = 0;
                const bool ok = GetOrdProperty(c.Object(1), c.Str(2), v);
                if (ok) c.Param(3).I = v;
                c.Result().I = ok;
              });
  e.AddMethod("TSYSNameSpace", "function ObjToInt(Obj: TObject): integer;",
              [](TNativeCall& c) { c.Result().I = ObjectToHandle(c.Object(1)); });
  // Handles stand for objects: an unknown number gives nil, never a forged reference.
  e.AddMethod("TSYSNameSpace", "function IntToObj(i: integer): TObject;",
              [](TNativeCall& c) { c.SetObject(c.Result(), HandleToObject(int32_t(c.Int(1)))); });
}

void TSYSNameSpace::RegisterRuntimeClasses(TScriptEngine& e) { RegisterRuntimeClass(e, StaticClass()); }

void TSYSNameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) { e.AddGlobal("SYS", "TSYSNAMESPACE"); }

void TSYSNameSpace::BindRuntimeObjects(TScriptEngine& e) { SetGlobalObject(e, "SYS", this); }

TSYSNameSpace& SYSNameSpace() {
  static TSYSNameSpace* const ns = new TSYSNameSpace;
  return *ns;
}

}  // namespace vq::script
