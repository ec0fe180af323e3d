#pragma once

namespace vq {

// Where the XML error answers of the API and of the server point the reader.
inline constexpr const char* kErrorPagesLink = "/webgui/iserv.htm";

}  // namespace vq
