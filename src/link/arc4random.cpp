// The C++ runtime linked into the command and the module carries
// std::random_device, which calls arc4random: a C library function only since
// glibc 2.36. qelm never uses random_device, but the reference alone would
// keep the artefacts off older systems, so they bind the name to this function
// instead (--defsym, cmake/StaticLinking.cmake). Like arc4random, it reads the
// kernel's random source (a direct call: glibc 2.17 has no getrandom) and
// never returns without a value.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" std::uint32_t qelm_arc4random() {
    std::uint32_t value = 0;
    long got = 0;
    do {
        got = ::syscall(SYS_getrandom, &value, sizeof value, 0U);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<long>(sizeof value)) std::abort();
    return value;
}
