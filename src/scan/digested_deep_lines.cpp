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

// One for each CPU the process may run on, since digests of small files keep them all busy;
// two at least, as a disk answers two reads in flight faster than one after another even
// where one CPU digests both.
int DigestThreads(Platform& platform) { return std::max(2, platform.UsableCpus()); }

}  // namespace

DigestedDeepLines::DigestedDeepLines(Platform& platform, ScanHost& host, TextWriter& file, DigestKind kind)
    : host_(host), poll_(host), file_(file), reading_(std::make_shared<Reading>(kind)), threads_(StarterOf(platform)) {
  threadCount_ = threads_.Start(DigestThreads(platform), [reading = reading_] { reading->Read(); });
}

// The lines not started are dropped with their folders' descriptors.
DigestedDeepLines::~DigestedDeepLines() {
  {
    std::lock_guard lock(reading_->mutex);
    reading_->stopping = true;
    reading_->toRead.clear();
  }
  reading_->work.notify_all();
  threads_.AwaitEnd();
}

void DigestedDeepLines::Add(const std::string& folderPath, const DirectoryRecord& file) {
  auto line = std::make_shared<Line>(Line{folderPath, file, folder_, false});
  bool toDigest = folder_ && file.deep.IsRegular();
  if (toDigest && threadCount_ == 0) Digest(*line, reading_->kind, [this] { return Cancelled(); });
  std::unique_lock lock(reading_->mutex);
  if (toDigest && threadCount_ > 0) {
    reading_->toRead.push_back(line);
    reading_->work.notify_one();
  } else {
    line->done = true;
  }
  lines_.push_back(std::move(line));
  WriteDone(lock);
  while (lines_.size() >= kWaitingLines && WaitForFirst(lock)) WriteDone(lock);
}

bool DigestedDeepLines::Finish() {
  std::unique_lock lock(reading_->mutex);
  for (WriteDone(lock); !lines_.empty(); WriteDone(lock))
    if (!WaitForFirst(lock)) return false;
  return true;
}

// Polled between waits. Once cancelled, nothing more is waited for: the walk ends at its next
// entry, and the snapshot with it.
bool DigestedDeepLines::WaitForFirst(std::unique_lock<std::mutex>& lock) {
  while (!cancelled_ &&
         !reading_->done.wait_for(lock, std::chrono::milliseconds(20), [this] { return lines_.front()->done; })) {
    lock.unlock();
    Cancelled();
    lock.lock();
  }
  return !cancelled_;
}

bool DigestedDeepLines::Cancelled() {
  if (!cancelled_ && poll_.Cancelled()) {
    cancelled_ = true;
    host_.SetStopRequested(true);
  }
  return cancelled_;
}

// Writing happens outside the lock: the threads go on while the file takes the lines.
void DigestedDeepLines::WriteDone(std::unique_lock<std::mutex>& lock) {
  while (!lines_.empty() && lines_.front()->done) {
    std::shared_ptr<Line> line = std::move(lines_.front());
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

void DigestedDeepLines::Reading::Read() {
  std::unique_lock lock(mutex);
  for (;;) {
    work.wait(lock, [this] { return stopping || !toRead.empty(); });
    if (stopping) return;
    std::shared_ptr<Line> line = std::move(toRead.front());
    toRead.pop_front();
    lock.unlock();
    Digest(*line, kind, [this] { return stopping.load(); });
    lock.lock();
    line->done = true;
    done.notify_all();
  }
}

// The file is read through its folder's handle, by the name it had when listed.
void DigestedDeepLines::Digest(Line& line, DigestKind kind, const std::function<bool()>& giveUp) {
  line.file.deep.contents = FileDigest(*line.folder, HostName(line.file.name), kind, giveUp);
}

}  // namespace driftmark
