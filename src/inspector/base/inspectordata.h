// What property editing reads from the reference data: the alias groups that
// caption a class's properties and the class infos' restrictions of one
// property. The running programs read the reference data itself; a test
// makes its own data current for its scope.
//
// GUI thread only.
#pragma once

#include <string>

#include "rtl/forward.h"

namespace vq {

struct TvqAliasGroupRec;
class TPropertyParameters;

class TvqInspectorData {
 public:
  TvqInspectorData() = default;
  TvqInspectorData(const TvqInspectorData&) = delete;
  TvqInspectorData& operator=(const TvqInspectorData&) = delete;
  virtual ~TvqInspectorData() = default;

  // Fills the four alias sets of rec.ClassType in rec.Language from the
  // aliases collection (a level without a set stays null); false when there
  // is no aliases collection.
  virtual bool AliasGroup(TvqAliasGroupRec& rec);
  // Adds what the class infos restrict for propName of a reference item to
  // params (GetClassInfoPropertyParameters); other objects add nothing.
  virtual void PropertyParameters(const std::string& propName, TObject* object, TPropertyParameters& params);
  // The language aliases are looked up in: the active dictionary's file
  // extension without the dot (".ENG" -> "ENG"), empty without one.
  virtual std::string AliasLanguage();
};

// The data in use: the reference data's unless a scope made another current.
TvqInspectorData& InspectorData();

// Makes data current while it lives; scopes end in reverse.
class TInspectorDataScope {
 public:
  explicit TInspectorDataScope(TvqInspectorData& data);
  ~TInspectorDataScope();
  TInspectorDataScope(const TInspectorDataScope&) = delete;
  TInspectorDataScope& operator=(const TInspectorDataScope&) = delete;

 private:
  TvqInspectorData* previous_;
};

}  // namespace vq
