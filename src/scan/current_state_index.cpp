#include "scan/current_state_index.h"

#include "scan/packed_details.h"
#include "scan/status_texts.h"

namespace driftmark {
namespace {

class IndexWriter : public WalkVisitor {
 public:
  IndexWriter(LengthBuckets& buckets, ScanHost& host) : buckets_(buckets), host_(host) {}

  void EnterFolder(const std::string& folderPath, bool isRoot, const std::shared_ptr<Folder>&) override {
    buckets_.Add(folderPath);
    host_.ShowStatus(isRoot ? NewFilesText(folderPath) : ScanText(1, folderPath));
  }

  void VisitFile(const std::string& folderPath, const DirectoryRecord& record) override {
    path_.assign(folderPath).append(record.name);
    buckets_.Add(path_, packed_.Pack(record));
  }

  void EndFolder(const std::string&) override {}

 private:
  LengthBuckets& buckets_;
  ScanHost& host_;
  std::string path_;
  PackedDetails packed_;
};

}  // namespace

WalkCounts IndexCurrentState(Platform& platform, ScanHost& host, const std::string& drivePath,
                             LengthBuckets& buckets, const IgnoreRules& rules) {
  host.SetProgressRange(1, ProgressMeter::kUnits);
  // The drive's used space now, not the one the snapshot recorded.
  Result<DiskSpace> space = platform.DiskFreeSpace(drivePath);
  ProgressMeter progress(host, space ? space->Used() : 0, 100);
  CancelPoll poll(host);
  IndexWriter writer(buckets, host);
  WalkCounts counts = WalkDrive(platform, drivePath, writer, progress, poll, rules);
  host.SetProgressPosition(1);
  host.ShowStatus(FinishedScanningText(drivePath, counts.folders, counts.files, counts.unreadFolders.size()));
  if (counts.cancelled) host.ShowStatus(AbortedScanningText(drivePath));
  host.ResetApplicationTitle();
  return counts;
}

}  // namespace driftmark
