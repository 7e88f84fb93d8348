#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/digest.h"
#include "platform/folder.h"
#include "platform/platform.h"
#include "platform/text_file.h"
#include "scan/cancel_poll.h"
#include "scan/scan_threads.h"
#include "snapshot/snapshot_writer.h"

namespace driftmark {

// Writes a deep record's lines with a digest of each regular file's bytes. Several threads
// read files side by side while the walk goes on: a disk answers reads in flight together
// faster than one after another, and the digests of small files keep every CPU busy. They are
// one for each CPU the process may run on, as many as the system gives (ScanThreads), two at
// least; where it gives none, the walk's own thread reads each file as it is given. The lines
// are written in the order given; a bounded number wait for their digests, so that memory and
// open folders stay few however large the drive.
class DigestedDeepLines : public DeepLineSink {
 public:
  // host: polled while a line waits for its digest, and while the walk's own thread reads a
  // file, so that Escape and Stop end a snapshot held up by a large file; a cancel seen here
  // stays requested for the walk.
  DigestedDeepLines(Platform& platform, ScanHost& host, TextWriter& file, DigestKind kind);
  // Lets the threads go: the files being read are given up, not read to their ends, and a
  // thread that a disk holds is left to end by itself.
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

  // What the threads share with the walk, lines included: a thread that a disk holds may
  // outlive it.
  struct Reading {
    explicit Reading(DigestKind kind) : kind(kind) {}
    // A thread's work: the lines to read, until the end.
    void Read();

    const DigestKind kind;
    std::mutex mutex;
    std::condition_variable work;  // a line to read, or the end
    std::condition_variable done;  // a digest done
    std::deque<std::shared_ptr<Line>> toRead;
    std::atomic<bool> stopping = false;  // also asked by the threads as they read
  };

  // Waits for the first line's digest; false where a cancel came first.
  bool WaitForFirst(std::unique_lock<std::mutex>& lock);
  // Whether a cancel was seen, now or before; polls.
  bool Cancelled();
  static void Digest(Line& line, DigestKind kind, const std::function<bool()>& giveUp);
  // Writes the lines at the front whose digests are done.
  void WriteDone(std::unique_lock<std::mutex>& lock);

  ScanHost& host_;
  CancelPoll poll_;
  bool cancelled_ = false;
  TextWriter& file_;
  std::shared_ptr<Folder> folder_;
  std::string text_;
  std::int64_t notRead_ = 0;

  const std::shared_ptr<Reading> reading_;
  std::deque<std::shared_ptr<Line>> lines_;  // in the record's order, until written; under reading_'s mutex
  ScanThreads threads_;
  int threadCount_ = 0;  // given
};

}  // namespace driftmark
