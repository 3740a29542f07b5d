// Names each case of a parameterized suite after its Name field, so that a
// failure reads as the case's name rather than its bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct TCaseName {
  template <typename TCase>
  std::string operator()(const testing::TestParamInfo<TCase>& info) const {
    return std::string(info.param.Name);
  }
};
