// The two conversions every window's code needs: our UTF-8 text to Qt's, and
// a translated caption to Qt's.
#pragma once

#include <QString>

#include <string>

#include "core/text/localize.h"

namespace vq {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline QString Tr(const char* text) { return QString::fromStdString(Translate(text)); }

}  // namespace vq
