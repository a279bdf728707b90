// The two versions as the git templates show them: as the configuration
// writes them, or, with `template-kind`, each in that flavour (valid as it
// is, else cast), so that a tag can read v1.1.0-rc.1 where the files do.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

struct TemplateVersions {
    std::string current;
    std::string next;
};

Result<TemplateVersions> template_versions(const GitConfig& git, std::string_view current,
                                           std::string_view next);

}  // namespace qelm
