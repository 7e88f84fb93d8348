#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

namespace driftmark {
namespace {
constexpr std::size_t kWriteBufferSize = 1 << 20;
constexpr std::size_t kReadBufferSize = 1 << 18;
}  // namespace

TextWriter::TextWriter(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {
  buffer_.reserve(kWriteBufferSize + 4096);
}

// An unclosed writer (an error unwinding) drops its buffer: the caller removes the file.
TextWriter::~TextWriter() = default;

void TextWriter::WriteLine(std::string_view line) {
  Append(line);
  EndLine();
}

void TextWriter::Append(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kWriteBufferSize) Flush();
}

void TextWriter::EndLine() { Append("\r\n"); }

void TextWriter::Flush() {
  if (buffer_.empty()) return;
  file_->Write(buffer_);
  buffer_.clear();
}

void TextWriter::Close() {
  Flush();
  file_->Close();
}

LineReader::LineReader(std::unique_ptr<InputFile> file) : file_(std::move(file)), buffer_(kReadBufferSize) {}

bool LineReader::Fill() {
  if (atEnd_) return false;
  begin_ = 0;
  nextCr_ = nextLf_ = kUnknown;
  end_ = file_->Read(buffer_.data(), buffer_.size());
  filled_ += end_;
  if (end_ == 0) atEnd_ = true;
  return end_ > 0;
}

// Found with memchr, and each kept until passed: a file whose lines end with LF alone is not
// searched to the end of the buffer for a CR at every line, nor one with CR alone for an LF.
std::size_t LineReader::NextLineEnd() {
  auto find = [this](char end) {
    const void* found = std::memchr(buffer_.data() + begin_, end, end_ - begin_);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) : end_;
  };
  if (nextCr_ == kUnknown || nextCr_ < begin_) nextCr_ = find('\r');
  if (nextLf_ == kUnknown || nextLf_ < begin_) nextLf_ = find('\n');
  return std::min(nextCr_, nextLf_);
}

bool LineReader::ReadLine(std::string& line, std::size_t maxLineLength) {
  line.clear();
  bool readAny = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) return readAny;
    if (pendingCr_) {
      pendingCr_ = false;
      if (buffer_[begin_] == '\n') ++begin_;
      continue;
    }
    readAny = true;
    std::size_t lineEnd = NextLineEnd();
    std::size_t room = maxLineLength - std::min(maxLineLength, line.size());
    line.append(buffer_.data() + begin_, std::min(lineEnd - begin_, room));
    begin_ = lineEnd;
    if (lineEnd != end_) {
      pendingCr_ = (buffer_[lineEnd] == '\r');
      ++begin_;
      // The LF of a CR LF is taken with its line where the buffer holds it, so that the
      // position counts whole lines.
      if (pendingCr_ && begin_ < end_ && buffer_[begin_] == '\n') {
        pendingCr_ = false;
        ++begin_;
      }
      return true;
    }
  }
}

}  // namespace driftmark
