// A throwaway directory tree that the test works in: created empty, entered
// as the working directory, and removed (with the old directory restored)
// when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace qelm::testing {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "qelm-config-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = std::filesystem::canonical(pattern);
        std::filesystem::current_path(root_);
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }

    // Writes `text` to `relative` (parents created) and returns the full path.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view text) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }

    std::filesystem::path mkdir(const std::filesystem::path& relative) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path);
        return path;
    }

    void enter(const std::filesystem::path& relative) {
        std::filesystem::current_path(mkdir(relative));
    }

    const std::filesystem::path& root() const { return root_; }

    // For a child whose root directory became the tree: where the tree is now.
    void rebase(const std::filesystem::path& root) { root_ = root; }

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

}  // namespace qelm::testing
