// Safe splicing of names and values into the reporting drivers' statements:
// a name put into SQL without quotes must be a plain identifier, and a text
// put between single quotes has its quotes doubled. Used by the drivers and
// the report-filter generators.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"

namespace vq {

// The exception class of the reporting SQL layer (a plain message).
VQ_DECLARE_EXCEPTION(ESQLSuppException, Exception);

// True for letters, digits and "_", optionally in dot-separated parts
// ("dbo.sales"); empty parts are not.
bool IsPlainIdentifier(std::string_view name);
// The name unchanged when it is a plain identifier; raises ESQLSuppException
// "Invalid SQL identifier: %s" otherwise.
const std::string& CheckPlainIdentifier(const std::string& name);
// The text with each single quote doubled, for a '%s' template.
std::string EscapeSQLString(std::string_view text);
// The text as a complete literal: single quotes around EscapeSQLString(text).
std::string SQLStringLiteral(std::string_view text);

// "ClassName: message" of an exception, password literals masked: the form
// the reporting layer logs and re-raises.
std::string DescribeSQLError(const std::exception& e);

}  // namespace vq
