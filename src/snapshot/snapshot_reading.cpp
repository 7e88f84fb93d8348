#include "snapshot/snapshot_reading.h"

#include <algorithm>

#include "snapshot/snapshot_format.h"

namespace driftmark {

EntryKind ClassifyLine(std::string_view line, std::string_view& path) {
  if (line.starts_with(kFileLabel)) {
    path = line.substr(kFileLabel.size());
    return EntryKind::kFile;
  }
  if (line.starts_with(kFolderLabel)) {
    path = line.substr(kFolderLabel.size());
    return EntryKind::kFolder;
  }
  return EntryKind::kNone;
}

bool RecordsDrive(std::string_view thirdLine, std::string_view drivePath) {
  std::string_view path;
  return ClassifyLine(thirdLine, path) == EntryKind::kFolder && path == drivePath;
}

StoredDetails StoredTokens(std::string_view details) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = 0; start <= details.size();) {
    std::size_t blank = details.find(' ', start);
    if (blank == std::string_view::npos) blank = details.size();
    tokens.push_back(details.substr(start, blank - start));
    start = blank + 1;
  }
  auto withBlank = [&](DetailsToken token) {
    return token < tokens.size() ? std::string(tokens[token]) + " " : std::string();
  };
  StoredDetails stored;
  stored.size = withBlank(kSizeToken);
  stored.attributes = withBlank(kAttributesToken);
  stored.creationDate = withBlank(kCreationDateToken);
  stored.creationTime = withBlank(kCreationTimeToken);
  stored.lastWriteDate = withBlank(kLastWriteDateToken);
  stored.lastWriteTime = tokens.size() > kLastWriteTimeToken ? std::string(tokens.back()) : std::string();
  return stored;
}

namespace {

// Gives at most a number of bytes of a file, then its end.
class BoundedInput : public InputFile {
 public:
  BoundedInput(std::unique_ptr<InputFile> file, std::size_t bound) : file_(std::move(file)), left_(bound) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t got = left_ == 0 ? 0 : file_->Read(buffer, std::min(size, left_));
    left_ -= got;
    return got;
  }

 private:
  std::unique_ptr<InputFile> file_;
  std::size_t left_;
};

}  // namespace

std::vector<std::string> ReadFirstLines(std::unique_ptr<InputFile> file, int count, std::size_t maxLineLength) {
  // No more than the lines can hold with their ends: a long line is not skipped to its end,
  // which in a large file without line ends (a disk image, gigabytes of zeros) is far away.
  std::size_t bound = static_cast<std::size_t>(count) * (maxLineLength + 2);
  LineReader reader(std::make_unique<BoundedInput>(std::move(file), bound));
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  for (std::string& line : lines)
    if (!reader.ReadLine(line, maxLineLength)) break;
  return lines;
}

}  // namespace driftmark
