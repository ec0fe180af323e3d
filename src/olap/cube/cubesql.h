// The SQL text of a cube: plain SQL or a dialect document whose "query"
// element holds one "SQL" element per dialect, prepared for one external
// base configuration through its dialect's definitions and the macro
// preprocessor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

class Tvq7OlapCube;

// Whether the text, after leading characters up to code 32, begins with
// "<?xml" or "<query" (without regard to case).
bool IsXMLSQLText(std::string_view text);

// The SQL of the first element of that base dialect, else of the last
// element for any dialect (0 or no attribute), else empty. Text declared
// UTF-8 is converted to the data code page (invalid UTF-8 raises).
std::string ReadSQLFromXMLForDialect(std::string_view text, int32_t baseDialect);
// The same for the base dialect of an external base configuration (0: none).
std::string ReadSQLFromXML(std::string_view text, int32_t configIdent);

// The blob "SQLQuery" of the cube; for a configuration the dialect's text of
// a document (7268 when it cannot be read), then, for a configuration of
// collection 147, the dialect's preprocessor definitions in front and the
// whole through the macro preprocessor.
std::string LoadSQLQuery(Tvq7OlapCube* cube, int32_t configIdent);

}  // namespace vq
