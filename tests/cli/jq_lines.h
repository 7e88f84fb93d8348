#pragma once

#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace driftmark::testing {

// Each line of a run's ndjson output read by jq, Debian's JSON processor, on its own and
// checked for what every line carries: @timestamp (RFC 3339, with the offset), host.name and
// ecs.version, as a SIEM keys on them, and alsoOfEveryLine, a jq condition, where one is
// given. The objects as parsed; a line that jq refuses fails the test.
std::vector<nlohmann::json> CheckedByJq(const std::string& out, const std::string& alsoOfEveryLine = "true");

}  // namespace driftmark::testing
