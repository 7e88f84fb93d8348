/*
 * Hands out a file's lines one at a time, with room for one line to be given back. The bytes pass
 * through EndWatch on their way to the LineReader, so that Next can tell at the end whether the
 * last line was whole. A caller learns of a cut only by reading until Next returns false or
 * throws.
 */
#include "snapshot/snapshot_lines.h"

#include "platform/io_error.h"
#include "snapshot/snapshot_reading.h"

namespace driftmark {

// Passes the file's bytes on and remembers the last one, which tells whether the file ends
// with a line end.
class SnapshotLines::EndWatch : public InputFile {
 public:
  explicit EndWatch(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t got = file_->Read(buffer, size);
    // A read of no bytes leaves last_ as it was, so the end of the file does not wipe it out.
    if (got > 0) last_ = buffer[got - 1];
    return got;
  }

  // True for an empty file too.
  bool EndsWithLineEnd() const { return last_ == '\n' || last_ == '\r'; }

 private:
  std::unique_ptr<InputFile> file_;
  char last_ = '\n';
};

SnapshotLines::SnapshotLines(std::unique_ptr<InputFile> file, std::string path, std::string kind)
    : end_(new EndWatch(std::move(file))),
      reader_(std::unique_ptr<InputFile>(end_)),
      path_(std::move(path)),
      kind_(std::move(kind)) {}

SnapshotLines::~SnapshotLines() = default;

bool SnapshotLines::Next(std::string& line) {
  if (hasHandedBack_) {
    hasHandedBack_ = false;
    ++lineNumber_;
    line.swap(handedBack_);
    return true;
  }
  // One byte over the limit is let through, so that a line of exactly kMaxLineLength passes and a
  // longer one is noticed below.
  if (!reader_.ReadLine(line, kMaxLineLength + 1)) {
    if (!end_->EndsWithLineEnd()) throw IoError(path_, "its last line has no line end: the " + kind_ + " was cut short");
    return false;
  }
  ++lineNumber_;
  if (line.size() > kMaxLineLength)
    throw IoError(path_, "line " + std::to_string(lineNumber_) + " is longer than 16 MiB: no " + kind_ + " holds such a line");
  return true;
}

// Holds one line only: a second call before Next would lose the first. The caller's string is left
// with old content.
void SnapshotLines::HandBack(std::string& line) {
  handedBack_.swap(line);
  hasHandedBack_ = true;
  --lineNumber_;
}

void SnapshotLines::NextDetails(std::string& details) {
  std::string_view entryPath;
  if (!Next(details)) {
    details.clear();
  } else if (ClassifyLine(details, entryPath) != EntryKind::kNone) {
    HandBack(details);
    details.clear();
  }
}

}  // namespace driftmark
