#include "refload/dbsync/dbsyncerrors.h"

namespace vq {

tErrorDescr eCannotContinue{.Code = 2042,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Can not continue (%s) without connection with server %s. %s"};

}  // namespace vq
