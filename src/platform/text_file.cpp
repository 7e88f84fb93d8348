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
  end_ = file_->Read(buffer_.data(), buffer_.size());
  if (end_ == 0) atEnd_ = true;
  return end_ > 0;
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
    const char* start = buffer_.data() + begin_;
    const char* stop = buffer_.data() + end_;
    const char* lineEnd = std::find_if(start, stop, [](char c) { return c == '\n' || c == '\r'; });
    std::size_t room = maxLineLength - std::min(maxLineLength, line.size());
    line.append(start, std::min<std::size_t>(lineEnd - start, room));
    begin_ += lineEnd - start;
    if (lineEnd != stop) {
      pendingCr_ = (*lineEnd == '\r');
      ++begin_;
      return true;
    }
  }
}

}  // namespace driftmark
