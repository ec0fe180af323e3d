// The cash-screen half of the GUI namespace, in a unit of its own: the
// selector panel's header and the check model's cannot share one.
#pragma once

#include <vector>

#include "rtl/forward.h"
#include "rtl/object.h"
#include "script/engine/engine.h"

namespace vq::script {

class TScriptEngine;
class TCommonScriptsNamespace;

// The object a native member is called on, as a T.
template <class T>
T* Self(TNativeCall& c) {
  return ObjectAs<T>(c.Object(0));
}

// The screen component classes in the order scripts see them, the check
// view's class at its place.
std::vector<TClass> ScreenComponentClasses(TClass checkView);
// The script members of the code editor and the button panels.
void DeclareScreenComponentMembers(TScriptEngine& engine);
// Classes scripts reach only for their members: the date-time editor, the
// report panel and the web window's base.
std::vector<TClass> MemberOnlyClasses();
// Their members, declared after the check view's.
void DeclareLateComponentMembers(TScriptEngine& engine, TCommonScriptsNamespace& ns);

}  // namespace vq::script
