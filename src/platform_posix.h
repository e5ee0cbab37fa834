// The POSIX backend's own pieces beside OpenSystemServices(), for its tests.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform.h"

namespace ordplan {

// Hands all `size` bytes to `descriptor` through `write` (::write in the program), continuing
// after a call that takes only part of them and repeating one that a signal interrupted.
// `stored` is set to the bytes taken. A call that takes nothing and names no error fails the
// write as an input/output error (EIO), instead of being repeated for ever.
FileResult WriteAll(ssize_t (*write)(int, const void*, std::size_t), int descriptor,
                    const void* data, std::size_t size, std::size_t& stored);

}  // namespace ordplan
