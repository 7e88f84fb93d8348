#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/digest.h"
#include "platform/folder.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "scan/cancel_poll.h"
#include "snapshot/snapshot_writer.h"

namespace driftmark {

// Writes a deep record's lines with a digest of each regular file's bytes. Several threads
// read files side by side while the walk goes on: a disk answers reads in flight together
// faster than one after another, and the digests of small files keep more than one core busy.
// The lines are written in the order given; a bounded number wait for their digests, so that
// memory and open folders stay few however large the drive.
class DigestedDeepLines : public DeepLineSink {
 public:
  // host: polled while a line waits for its digest, so that Escape and Stop end a snapshot
  // held up by a large file; a cancel seen here stays requested for the walk.
  DigestedDeepLines(Platform& platform, ScanHost& host, TextWriter& file, DigestKind kind);
  // Lets the threads go: the files being read are given up, not read to their ends.
  ~DigestedDeepLines() override;
  DigestedDeepLines(const DigestedDeepLines&) = delete;
  DigestedDeepLines& operator=(const DigestedDeepLines&) = delete;

  // The folder whose files are given next, through which they are opened; null where it
  // could not be opened.
  void EnterFolder(std::shared_ptr<Folder> folder) { folder_ = std::move(folder); }
  void Add(const std::string& folderPath, const DirectoryRecord& file) override;
  // Writes the lines still waiting for their digests; false where a cancel came first.
  bool Finish();

  // The regular files whose bytes could not be read whole, so far.
  std::int64_t NotRead() const { return notRead_; }

 private:
  struct Line {
    std::string folderPath;
    DirectoryRecord file;
    std::shared_ptr<Folder> folder;
    bool done = false;
  };

  // Waits for the first line's digest; false where a cancel came first.
  bool WaitForFirst(std::unique_lock<std::mutex>& lock);
  void Read();
  void Digest(Line& line);
  // Writes the lines at the front whose digests are done.
  void WriteDone(std::unique_lock<std::mutex>& lock);

  ScanHost& host_;
  CancelPoll poll_;
  bool cancelled_ = false;
  TextWriter& file_;
  DigestKind kind_;
  std::shared_ptr<Folder> folder_;
  std::string text_;
  std::int64_t notRead_ = 0;

  std::mutex mutex_;
  std::condition_variable work_;  // a line to read, or the end
  std::condition_variable done_;  // a digest done
  std::deque<std::unique_ptr<Line>> lines_;  // in the record's order, until written
  std::deque<Line*> toRead_;
  std::atomic<bool> stopping_ = false;  // also asked by the threads as they read
  std::vector<std::thread> threads_;
};

}  // namespace driftmark
