#include "scan/current_state_index.h"

#include <vector>

#include "platform/name_order.h"
#include "scan/packed_details.h"
#include "scan/status_texts.h"

namespace driftmark {
namespace {

// Hands the walk's entries on in the snapshot's order. The buffers of earlier folders' files
// serve again, so that a walk makes no strings per file once the widest folder is met.
class OrderedEntries : public WalkVisitor {
 public:
  OrderedEntries(CurrentEntrySink& sink, ScanHost& host) : sink_(sink), host_(host) {}

  void EnterFolder(const std::string& folderPath, bool isRoot, const std::shared_ptr<Folder>&,
                   const DeepFields&) override {
    host_.ShowStatus(isRoot ? NewFilesText(folderPath) : ScanText(1, folderPath));
  }

  void VisitFile(const std::string&, const DirectoryRecord& record) override {
    if (count_ == files_.size()) files_.emplace_back();
    HeldFile& file = files_[count_++];
    file.name.assign(record.name);
    file.packed.assign(packed_.Pack(record));
  }

  void EndFolder(const std::string& folderPath, bool readFully) override {
    if (!readFully) sink_.FolderNotReadFully(folderPath);
    sink_.Entry(folderPath, {});
    for (std::size_t index : order_.Of(count_, [&](std::size_t i) -> std::string_view { return files_[i].name; })) {
      const HeldFile& file = files_[index];
      path_.assign(folderPath).append(file.name);
      sink_.Entry(path_, file.packed);
    }
    count_ = 0;
  }

 private:
  struct HeldFile {
    std::string name;
    std::string packed;
  };
  CurrentEntrySink& sink_;
  ScanHost& host_;
  std::vector<HeldFile> files_;
  std::size_t count_ = 0;  // files_ of the folder being listed
  FolderNameOrder order_;
  std::string path_;
  PackedDetails packed_;
};

}  // namespace

WalkCounts WalkCurrentState(Platform& platform, ScanHost& host, const std::string& drivePath, CurrentEntrySink& sink,
                            const IgnoreRules& rules) {
  host.SetProgressRange(1, ProgressMeter::kUnits);
  // The drive's used space now, not the one the snapshot recorded.
  Result<DiskSpace> space = platform.DiskFreeSpace(drivePath);
  ProgressMeter progress(host, space ? space->Used() : 0, {.divisor = 100});
  CancelPoll poll(host);
  OrderedEntries entries(sink, host);
  WalkCounts counts = WalkDrive(platform, drivePath, entries, progress, poll, rules);
  host.SetProgressPosition(1);
  host.ShowStatus(FinishedScanningText(
      drivePath, {.folders = counts.folders, .files = counts.files, .unreadFolders = counts.unreadFolders.size()}));
  if (counts.cancelled) host.ShowStatus(AbortedScanningText(drivePath));
  host.ResetApplicationTitle();
  return counts;
}

}  // namespace driftmark
