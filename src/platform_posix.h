// The POSIX backend's own pieces beside OpenSystemServices(), for its tests.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform.h"

namespace ordplan {

// One write call through `write` (::write in the program), as OsFile::Write makes it: `stored`
// is the count the call returned, 0 when it failed; the failure is the call's errno as a
// result, EINTR an interruption and ENOSPC, EDQUOT and EFBIG a lack of room by their kinds.
FileResult WriteOnce(ssize_t (*write)(int, const void*, std::size_t), int descriptor,
                     const void* data, std::size_t size, std::size_t& stored);

}  // namespace ordplan
