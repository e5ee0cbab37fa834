// The POSIX backend's own pieces beside OpenSystemServices(), for its tests.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform.h"

namespace ordplan {

// One write call through `write` (::write in the program), as OsFile::Write makes it: `stored`
// is the count the call returned, 0 when it failed; the failure is the call's errno as a
// result, EINTR an interruption and ENOSPC, EDQUOT and EFBIG a lack of room by their kinds.
FileResult WriteOnce(ssize_t (*write)(int, const void*, std::size_t), int descriptor,
                     const void* data, std::size_t size, std::size_t& stored);

// The executable's file name, without its directory, as SetUpProcess takes it, copied into
// `out` and cut to its size; returns the length. Where the system names the running
// executable by a link (`link`: /proc/self/exe on Linux), the file the link names, without the
// " (deleted)" that the system adds once that file is gone (a file really named so keeps it);
// where the link cannot be read (no /proc: macOS, the BSDs by default), the file name in
// `invokedAs` (main's argv[0], the name the program was started by); "ordplan" when neither
// names one.
std::size_t ExecutableNameAtStart(const char* link, const char* invokedAs,
                                  std::span<char> out) noexcept;

// The first byte of the loaded image (the program or a shared library) that holds `code`, as
// the dynamic loader maps it: the base that dladdr tells (dli_fbase; on Linux the GNU linker's
// __executable_start for the program). Where dladdr knows no image (a static program with
// glibc), or `askDladdr` is false, the image is found among the loaded objects' segments
// (dl_iterate_phdr, on the ELF systems); 0 where neither finds it.
std::uintptr_t ImageStart(const void* code, bool askDladdr) noexcept;

}  // namespace ordplan
