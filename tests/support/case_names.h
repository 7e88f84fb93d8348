#pragma once

#include <concepts>
#include <ostream>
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

// A case of a table, named by its label.
template <class Case>
concept Labelled = requires(const Case& c) {
  { c.label } -> std::convertible_to<std::string_view>;
};

// A case prints as its label where gtest shows a failing case's parameter, instead of a dump
// of its bytes ("72-byte object <FB-30 ...>"). gtest looks for it in the case's own namespace:
// a test file takes it in there with `using driftmark::testing::operator<<;`.
template <Labelled Case>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << std::string_view(c.label);
}

}  // namespace driftmark::testing
