// The unique-name rule of named items: a name the collection refuses gets a
// counter in parentheses, "N" -> "N (1)", "N (1)" -> "N (2)".
#pragma once

#include <functional>
#include <string>

namespace vq {

// The first candidate derived from name that accepted takes. A name that
// ends in "(digits)" has that number counted up in place; any other name
// gets " (n)" appended, n starting at 1 (or after the number that a
// non-numeric parenthesised tail begins with). name itself is not offered.
std::string MakeUniqueName(const std::string& name, const std::function<bool(const std::string&)>& accepted);

}  // namespace vq
