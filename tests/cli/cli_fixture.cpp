#include "cli_fixture.h"

#include <filesystem>

#include "support/temp_folder.h"

namespace driftmark::testing {

Lines CliTest::LinesOfText(const std::string& text) {
  Lines lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> CliTest::FilesIn(const std::string& folder) {
  std::string hostFolder = scene.work.Path() + "/" + folder;
  return std::filesystem::exists(hostFolder) ? ListingOrder(hostFolder) : std::vector<std::string>{};
}

}  // namespace driftmark::testing
