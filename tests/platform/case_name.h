// Names a table-driven test after the "name" field of its row.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace grelm::platform::testing {

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& row) {
  return row.param.name;
}

}  // namespace grelm::platform::testing
