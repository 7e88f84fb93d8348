#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/digest.h"
#include "platform/text_file.h"

namespace driftmark {

// A checksum of a stream of bytes (XXH3, 128 bits, from libxxhash): fast enough to follow a
// snapshot as it is written, and wide enough that a file altered or cut short since is told.
// It guards against accident, not against someone who rewrites both a file and its record.
class Checksum {
 public:
  Checksum();
  ~Checksum();
  Checksum(const Checksum&) = delete;
  Checksum& operator=(const Checksum&) = delete;

  void Add(std::string_view bytes);
  // Of everything added so far: "xxh3-128:" and 32 hexadecimal digits.
  std::string Text() const;
  std::uint64_t Length() const { return length_; }

 private:
  std::unique_ptr<Digest> digest_;
  std::uint64_t length_ = 0;
};

// Passes bytes on to another output file, adding them to a checksum on their way.
class ChecksummedOutput : public OutputFile {
 public:
  ChecksummedOutput(std::unique_ptr<OutputFile> file, Checksum& checksum) : file_(std::move(file)), checksum_(checksum) {}

  void Write(std::string_view bytes) override {
    file_->Write(bytes);
    checksum_.Add(bytes);
  }
  void Close() override { file_->Close(); }

 private:
  std::unique_ptr<OutputFile> file_;
  Checksum& checksum_;
};

// Passes bytes on from another input file, adding them to a checksum on their way: a file is
// checked as it is read for its own sake, never read twice.
class ChecksummedInput : public InputFile {
 public:
  ChecksummedInput(std::unique_ptr<InputFile> file, Checksum& checksum) : file_(std::move(file)), checksum_(checksum) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t read = file_->Read(buffer, size);
    checksum_.Add({buffer, read});
    return read;
  }

 private:
  std::unique_ptr<InputFile> file_;
  Checksum& checksum_;
};

}  // namespace driftmark
