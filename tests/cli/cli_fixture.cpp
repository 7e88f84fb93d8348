/*
 * Turns a run's output, message templates and folders of the work drive into values that tests can
 * compare whole.
 */
#include "cli_fixture.h"

#include <filesystem>

#include "support/temp_folder.h"

namespace driftmark::testing {

Lines CliTest::LinesOfText(const std::string& text) {
  Lines lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    // A last line without CR LF runs to the end of the text, while a closing CR LF adds no empty
    // line after it.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string CliTest::WithMountPoints(std::string text) const {
  // The search resumes behind each inserted path, so a path that held its own mark could not loop
  // forever.
  for (auto [mark, mountPoint] : {std::pair{"<C>", scene.drive.Path()}, std::pair{"<D>", scene.work.Path()}})
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mountPoint.size()))
      text.replace(at, std::string_view(mark).size(), mountPoint);
  return text;
}

std::vector<std::string> CliTest::FilesIn(const std::string& folder) {
  std::string hostFolder = scene.work.Path() + "/" + folder;
  return std::filesystem::exists(hostFolder) ? ListingOrder(hostFolder) : std::vector<std::string>{};
}

}  // namespace driftmark::testing
