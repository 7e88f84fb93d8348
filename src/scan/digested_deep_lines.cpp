#include "scan/digested_deep_lines.h"

#include <algorithm>
#include <chrono>

#include "platform/name_mapping.h"
#include "scan/file_digest.h"
#include "snapshot/deep_record.h"

namespace driftmark {
namespace {

// The lines that may wait for their digests: enough to keep every thread reading through
// folders of small files, few enough that their folders' descriptors stay a handful.
constexpr std::size_t kWaitingLines = 512;

}  // namespace

DigestedDeepLines::DigestedDeepLines(Platform& platform, ScanHost& host, TextWriter& file, DigestKind kind)
    : host_(host), poll_(host), file_(file), kind_(kind) {
  int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
  for (int i = 0; i < threads; ++i) threads_.push_back(platform.StartThread([this] { Read(); }));
}

DigestedDeepLines::~DigestedDeepLines() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void DigestedDeepLines::Add(const std::string& folderPath, const DirectoryRecord& file) {
  auto line = std::make_unique<Line>(Line{folderPath, file, folder_, false});
  std::unique_lock lock(mutex_);
  if (folder_ && file.deep.IsRegular()) {
    toRead_.push_back(line.get());
    work_.notify_one();
  } else {
    line->done = true;
  }
  lines_.push_back(std::move(line));
  WriteDone(lock);
  while (lines_.size() >= kWaitingLines && WaitForFirst(lock)) WriteDone(lock);
}

bool DigestedDeepLines::Finish() {
  std::unique_lock lock(mutex_);
  for (WriteDone(lock); !lines_.empty(); WriteDone(lock))
    if (!WaitForFirst(lock)) return false;
  return true;
}

// Polled between waits. Once cancelled, nothing more is waited for: the walk ends at its next
// entry, and the snapshot with it.
bool DigestedDeepLines::WaitForFirst(std::unique_lock<std::mutex>& lock) {
  while (!cancelled_ && !done_.wait_for(lock, std::chrono::milliseconds(20), [this] { return lines_.front()->done; })) {
    lock.unlock();
    bool cancelled = poll_.Cancelled();
    lock.lock();
    if (cancelled) {
      cancelled_ = true;
      host_.SetStopRequested(true);
    }
  }
  return !cancelled_;
}

// Writing happens outside the lock: the threads go on while the file takes the lines.
void DigestedDeepLines::WriteDone(std::unique_lock<std::mutex>& lock) {
  while (!lines_.empty() && lines_.front()->done) {
    std::unique_ptr<Line> line = std::move(lines_.front());
    lines_.pop_front();
    lock.unlock();
    if (line->file.deep.contents.find(":!") != std::string::npos) ++notRead_;
    text_.clear();
    AppendDeepLine(text_, line->folderPath, line->file.name, line->file.deep);
    line->folder.reset();
    file_.Append(text_);
    lock.lock();
  }
}

void DigestedDeepLines::Read() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !toRead_.empty(); });
    if (stopping_) return;
    Line* line = toRead_.front();
    toRead_.pop_front();
    lock.unlock();
    Digest(*line);
    lock.lock();
    line->done = true;
    done_.notify_all();
  }
}

// The file is read through its folder's handle, by the name it had when listed.
void DigestedDeepLines::Digest(Line& line) {
  line.file.deep.contents = FileDigest(*line.folder, HostName(line.file.name), kind_, &stopping_);
}

}  // namespace driftmark
