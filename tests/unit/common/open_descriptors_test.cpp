#include "common/open_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace qelm {
namespace {

bool contains(const std::vector<int>& fds, int fd) {
    return std::find(fds.begin(), fds.end(), fd) != fds.end();
}

// Descriptors at fixed numbers: one a new program would inherit, one closed
// on exec, and one closed again.
TEST(InheritableDescriptors, ListsOnlyOpenOnesWithoutCloseOnExec) {
    int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, 70), 70);  // dup2 leaves close-on-exec off
    ASSERT_EQ(::dup3(fd, 71, O_CLOEXEC), 71);
    ASSERT_EQ(::dup2(fd, 72), 72);
    ::close(72);
    ::close(fd);
    std::vector<int> from_three = inheritable_descriptors(3);
    std::vector<int> from_71 = inheritable_descriptors(71);
    std::vector<int> from_0 = inheritable_descriptors(0);
    ::close(70);
    ::close(71);
    EXPECT_TRUE(contains(from_three, 70));
    EXPECT_FALSE(contains(from_three, 71));
    EXPECT_FALSE(contains(from_three, 72));
    EXPECT_FALSE(contains(from_71, 70));
    EXPECT_TRUE(std::is_sorted(from_three.begin(), from_three.end()));
    EXPECT_TRUE(std::all_of(from_three.begin(), from_three.end(), [](int n) { return n >= 3; }));
    // The standard streams of the test runner are inheritable.
    EXPECT_TRUE(contains(from_0, 2));
}

}  // namespace
}  // namespace qelm
