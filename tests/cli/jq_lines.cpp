/*
 * Passes the whole text to jq in one run, with a filter that raises an error on any object that
 * lacks a required field, then parses the same text again line by line for the caller. The two
 * readings must agree on the number of objects.
 */
#include "jq_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace driftmark::testing {
namespace {

// The offset must be numeric: 2003-06-19T14:30:05+02:00 passes, the same time ending in Z does
// not.
constexpr const char* kEveryLine =
    R"(if (."@timestamp" | type == "string" and test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})"
    R"((\\.[0-9]+)?[+-][0-9]{2}:[0-9]{2}$")) and (.host.name | type == "string" and length > 0))"
    R"( and (.ecs.version | type == "string") then . else error("lacks @timestamp, host.name or ecs.version") end)";

}  // namespace

std::vector<nlohmann::json> CheckedByJq(const std::string& out, const std::string& alsoOfEveryLine) {
  TempFolder folder;
  std::string lines = folder.WriteFile("events.ndjson", out);
  std::string filter =
      std::string(kEveryLine) + " | if (" + alsoOfEveryLine + ") then . else error(\"lacks what the test asks\") end";
  ToolRun jq = RunTool({"jq", "-c", filter, lines});
  EXPECT_EQ(jq.status, 0) << "jq (apt-get install jq) refused the lines: " << jq.Said();
  std::vector<nlohmann::json> objects;
  std::istringstream read(out);
  for (std::string line; std::getline(read, line);) {
    EXPECT_FALSE(line.empty());
    objects.push_back(nlohmann::json::parse(line));
  }
  // With -c jq prints each object on one line, so its newlines count the objects it read.
  EXPECT_EQ(std::count(jq.output.begin(), jq.output.end(), '\n'), static_cast<long>(objects.size()));
  return objects;
}

}  // namespace driftmark::testing
