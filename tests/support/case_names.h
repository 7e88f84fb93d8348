#pragma once

#include <string>
#include <string_view>

namespace driftmark::testing {

// A test name from a case's label: letters and digits kept, everything else "_".
std::string CaseName(std::string_view label);

// Names each case of a table after its `label`, for INSTANTIATE_TEST_SUITE_P.
struct LabelName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return CaseName(info.param.label);
  }
};

}  // namespace driftmark::testing
