#include "domain/model/domainerrors.h"

namespace vq {

tErrorDescr eMaxBelowMin{
    .Code = 4134, .Raise = 1, .NoLastError = 1, .Format = "%s (%d): Maximum value cannot be lower than minimum value"};
tErrorDescr eValueOutOfRange{
    .Code = 5069, .Raise = 1, .NoLastError = 1, .Format = "Property value must be between %d and %d"};

}  // namespace vq
