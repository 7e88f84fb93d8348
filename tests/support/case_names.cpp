/*
 * Maps a label byte for byte, so "a b" and "a-b" both give "a_b".
 */
#include "support/case_names.h"

#include <cctype>

namespace driftmark::testing {

std::string CaseName(std::string_view label) {
  std::string name;
  for (char c : label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace driftmark::testing
