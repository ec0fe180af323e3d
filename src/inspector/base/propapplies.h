// Whether a property of a reference item applies in the item's present
// state (a discount's maximum amount does not apply to a discount that may
// be applied several times). A property that does not apply stays visible
// but cannot be edited. The rules are one table of rows by item class.
#pragma once

#include <string>

namespace vq {

class TObject;

// False for a nil item; true for a class or property the rules do not name.
bool PropertyApplies(const std::string& propName, TObject* item);

// The class names and condition properties of the rule table, for checks
// that each names what the domain publishes.
struct TPropertyApplyRuleInfo {
  const char* ClassName;
  const char* PropNames;  // comma-separated; "*" any
  const char* Reads;      // comma-separated properties the condition reads
};
const TPropertyApplyRuleInfo* PropertyApplyRules(int& count);

}  // namespace vq
