#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text_file.h"

namespace driftmark {

// Reads a snapshot line by line, and stops with an error naming the file where the file
// cannot be one that was written whole: a line longer than any path makes, or a last line
// cut off before its end (whatever followed the cut would otherwise show as new). A line
// read can be handed back, to be read again next. A report is read the same way: `kind` is
// the word that its messages name the file by.
class SnapshotLines {
 public:
  // 2,000 levels of 255-byte names, every byte of them mapped to three, make a path of 1.5 MB.
  static constexpr std::size_t kMaxLineLength = std::size_t{16} << 20;

  SnapshotLines(std::unique_ptr<InputFile> file, std::string path, std::string kind = "snapshot");
  ~SnapshotLines();

  // The next line without its end; false after the last one. Throws IoError naming the file
  // for a line longer than kMaxLineLength, and at the end for a last line without a line end.
  bool Next(std::string& line);
  // The line just read is given again by the next call of Next.
  void HandBack(std::string& line);
  // The details line that follows a file's entry line. One that is missing reads as empty;
  // where an entry line stands in its place, that line is handed back, to be read next.
  void NextDetails(std::string& details);
  // How many bytes of the file the lines read so far took.
  std::uint64_t Position() const { return reader_.Position(); }
  // The number of the line that Next gave last, from 1; 0 before the first.
  std::uint64_t LineNumber() const { return lineNumber_; }

 private:
  class EndWatch;

  EndWatch* end_;  // the file as the reader reads it; owned by reader_
  LineReader reader_;
  std::string path_;
  std::string kind_;
  std::uint64_t lineNumber_ = 0;
  std::string handedBack_;
  bool hasHandedBack_ = false;
};

}  // namespace driftmark
