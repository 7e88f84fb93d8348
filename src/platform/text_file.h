#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace driftmark {

// Where a text file's bytes go; every failure throws IoError naming the file.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Close() = 0;  // flushes to the system; reports a late write error
};

// What a new file does, once whole, where its name is taken.
enum class NameTaken {
  kNumbered,  // it takes the first free of "name (2).txt", "name (3).txt", ...
  kReplaced,  // it takes the place of the other file in one step: a file the user named
};

// Where a new file goes, and what it does where its name is taken.
struct NewFilePlace {
  std::string folder;  // a program path
  std::string name;
  NameTaken taken = NameTaken::kNumbered;
};

// A snapshot or report: a file that takes its name only once it is whole. Until it is closed
// it is written where no listing shows it, and one that is never closed (a failure, a cancel,
// a kill) leaves nothing under any name.
class NewFile : public OutputFile {
 public:
  // Close flushes the file to disk and then gives it its name: the one asked for or, where
  // that is taken, the first free one of "name (2).txt", "name (3).txt", ...; never the place
  // of another file, unless it was made to replace one (NameTaken::kReplaced).

  // The program path of the file: the name it was given once closed, the one asked for
  // until then (which errors name).
  virtual const std::string& Path() const = 0;
  // Asks for another name (of the same folder) before Close: a file written beside another
  // one whose name is known only once that one is named.
  virtual void NameAs(const std::string& name) = 0;
  // Flushes the file to disk and gives it the name asked for only where that name is free:
  // false where it is taken, the file then still unnamed and open, to be named again (NameAs,
  // then a Close or another CloseIfFree). Throws IoError naming the file on any other failure.
  virtual bool CloseIfFree() = 0;
};

// The last number that a new file's name is given where the name is taken ("name (9999).txt"):
// a folder that holds this many files of one name has its reasons.
inline constexpr int kLastNumberedName = 9999;

// "name (2).txt": a number before the extension (the last dot not at the start), or at the end.
std::string NumberedName(std::string_view name, int number);

// Whether a name is the hidden one that a new file has while it is written on a file system
// without unnamed files (or that a killed program left behind): no list of the program's
// shows such a file.
bool IsUnfinishedFileName(std::string_view name);

// Where a text file's bytes come from; Read returns 0 at the end.
class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Lines ended by CR LF, written through a large buffer.
class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<OutputFile> file);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void WriteLine(std::string_view line);
  // Builds a line in pieces; EndLine adds the CR LF.
  void Append(std::string_view text);
  void EndLine();
  void Close();
  // Hands what is buffered to the file, which is left open: for a file named by other means.
  void Flush();

 private:

  std::unique_ptr<OutputFile> file_;
  std::string buffer_;
};

// Lines ended by CR LF, a lone LF or a lone CR.
class LineReader {
 public:
  explicit LineReader(std::unique_ptr<InputFile> file);

  // The next line without its end; false at the end of the file. A line longer than
  // maxLineLength is cut there and its rest skipped, so no file can exhaust memory.
  bool ReadLine(std::string& line, std::size_t maxLineLength = kNoLimit);
  // How many bytes of the file the lines read so far took, their ends included.
  std::uint64_t Position() const { return filled_ - (end_ - begin_); }

  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

 private:
  bool Fill();
  // Where the line that starts at begin_ ends: its CR or LF, or end_.
  std::size_t NextLineEnd();

  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  std::unique_ptr<InputFile> file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t filled_ = 0;  // bytes read from the file into the buffer, all told
  // The next CR and the next LF at or after begin_ (end_ when there is none); kUnknown until
  // searched for in this buffer.
  std::size_t nextCr_ = kUnknown;
  std::size_t nextLf_ = kUnknown;
  bool pendingCr_ = false;  // a CR ended the last line: a following LF belongs to it
  bool atEnd_ = false;
};

}  // namespace driftmark
