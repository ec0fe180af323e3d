// Named templates of work-module parameter values ("RefDefaultWMParametersOP"),
// kept in the server's private database per module file and template name.
// A template is named by a line "<module file>" (the module's default) or
// "<module file>:<template>". The call takes the line and a kind:
//   0  save: the third argument, the values (TCashParamList), is stored
//      under the line, replacing a template of the same name; answers true;
//   1  load: answers the stored values; a missing template is refused (5132);
//   2  list: answers one text, every stored line, one a line, in name order.
// Saving and loading change a station's configuration, so they need the
// right to change cash stations; the list needs the right to read them.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

inline constexpr const char* kRefDefaultWMParametersOP = "RefDefaultWMParametersOP";
inline constexpr std::size_t kMaxWMTemplateNameChars = 64;

inline constexpr std::int32_t kWMTemplateSave = 0;
inline constexpr std::int32_t kWMTemplateLoad = 1;
inline constexpr std::int32_t kWMTemplateList = 2;

// Whether text is a usable module file or template name: not empty, valid
// UTF-8 without control characters, at most 64 characters.
bool IsPlainWMTemplateName(const std::string& text);

// Creates the table (in the attached private database) and registers the call.
void RegisterWMTemplateFunctions();

}  // namespace vq
