// Named rows for the parameterised test tables: each row's `name` names its
// case, so a failure reads "Simple/ValidateVersion.Check/two_numbers".
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace qelm::support {

template <class Row>
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

}  // namespace qelm::support
