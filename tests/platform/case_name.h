// Names a table-driven test after the "name" field of its row.
#ifndef TESTS_PLATFORM_CASE_NAME_H
#define TESTS_PLATFORM_CASE_NAME_H

#include <gtest/gtest.h>

#include <string>

namespace grelm::platform::testing {

template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& row) {
  return row.param.name;
}

}  // namespace grelm::platform::testing

#endif  // TESTS_PLATFORM_CASE_NAME_H
