// Worked byte examples of the net object stream, shared by the refs tests.
#pragma once

#include <string>

namespace vq::test {

// TFoo {Code = 5, Name = 'ab'} in the single-stream form.
inline const std::string kFooBytes(
    "\x11\x00\x00\x00"
    "\x04TFoo\x04"
    "Code\x04Name\x00\x01"
    "\x02\x05\x06\x02"
    "ab",
    27);

// Keyed item TBar with ident 300 and Code = 5.
inline const std::string kBarBytes(
    "\x0E\x00\x00\x00"
    "\x04TBar\x00\x01\x04"
    "Code\x00\x01"
    "\x0E\x03\x2C\x01\x01\x02\x05\x00",
    26);

inline const std::string kNilBytes("\x00\x00\x00\x00", 4);

}  // namespace vq::test
