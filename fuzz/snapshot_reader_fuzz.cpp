// Feeds arbitrary bytes to the snapshot reader: every reading rule on every line, the entry
// writers that quote a stored details line, and a whole Find Changes pass against a small
// drive; and to the readers of a snapshot's record, its deep record, its signature, a key, the
// letter table and ignore rules. A bad file may make the pass stop with an error that names
// it; it must never crash, hang, read or write out of bounds, or exhaust memory. The same bytes go to the report reader,
// which must read them or refuse them with an error that names the file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_platform.h"
#include "headless_host.h"
#include "platform/io_error.h"
#include "platform/letter_table.h"
#include "platform/signing_key.h"
#include "report/deep_change_items.h"
#include "report/entry_writers.h"
#include "report/find_changes.h"
#include "report/folder_tree.h"
#include "report/likely_moves.h"
#include "report/report_reader.h"
#include "snapshot/deep_record.h"
#include "snapshot/details_line.h"
#include "snapshot/ignore_rules.h"
#include "snapshot/snapshot_lines.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_signature.h"

namespace driftmark {
namespace {

// The input in pieces of the sizes a reader may be handed, so that line ends fall on the
// edges of its buffer.
class PiecewiseFile : public InputFile {
 public:
  PiecewiseFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    std::size_t piece = std::min({size, size_ - offset_, std::size_t{1} + (offset_ * 7919) % 97});
    std::copy(data_ + offset_, data_ + offset_ + piece, buffer);
    offset_ += piece;
    return piece;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

class DiscardedFile : public OutputFile {
 public:
  void Write(std::string_view) override {}
  void Close() override {}
};

// Every reading rule on every line, as Find Changes and the report writers apply them.
void ReadEveryLine(const std::uint8_t* data, std::size_t size) {
  SnapshotLines lines(std::make_unique<PiecewiseFile>(data, size), "F:\\fuzz.txt");
  TextWriter report(std::make_unique<DiscardedFile>());
  DirectoryRecord record;
  record.sizeLow = 600;
  record.lastWriteTime = 1056033005000;
  std::string line;
  try {
    while (lines.Next(line)) {
      std::string_view path;
      ClassifyLine(line, path);
      StoredTokens(line);
      RecordsDrive(line, "C:\\");
      DriveRootOf(line);
      WriteDeletedFileEntry(report, line);
      WriteModifiedFileEntry(record, report, line);
    }
  } catch (const IoError&) {
    // A line over the limit, or a last line cut short: said, not read.
  }
  report.Close();
}

// A small drive B: to compare, and W: for the snapshot and the report, made once.
struct Scene {
  Scene() {
    base = std::filesystem::temp_directory_path() / "driftmark-fuzz-XXXXXX";
    if (!mkdtemp(base.data())) abort();
    std::filesystem::create_directories(base + "/tree/folder");
    std::filesystem::create_directories(base + "/work/Snapshots");
    std::ofstream(base + "/tree/kept.txt") << "kept";
    std::ofstream(base + "/tree/folder/inner.txt") << "inner";
    platform = std::make_unique<bench::BenchPlatform>(base + "/tree", base + "/work");
    snapshotHost = base + "/work/Snapshots/fuzz.txt";
  }
  ~Scene() { std::filesystem::remove_all(base); }

  std::string base;
  std::unique_ptr<bench::BenchPlatform> platform;
  std::string snapshotHost;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The bytes as the snapshot of a whole Find Changes pass; its report is removed again.
void CompareWithDrive(const std::uint8_t* data, std::size_t size) {
  Scene& scene = TheScene();
  std::ofstream(scene.snapshotHost, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  bench::HeadlessHost host;
  std::string reports = "W:\\Reports\\";
  try {
    FindChangesOutcome outcome = FindChanges(*scene.platform, host,
                                             {.drivePath = "B:\\",
                                              .reportDir = reports,
                                              .snapshotPath = "W:\\Snapshots\\fuzz.txt",
                                              .snapshotName = "fuzz.txt"});
    // A report left behind would fill the disk over a long run.
    if (!scene.platform->DeleteFile(outcome.reportPath)) std::abort();
  } catch (const IoError&) {
    // The pass said what is wrong with the file, and removed its report.
  }
}

}  // namespace
}  // namespace driftmark

namespace driftmark {
namespace {

// A record that reads back is written as it was read.
void ReadRecord(const std::uint8_t* data, std::size_t size) {
  try {
    SnapshotRecord record = ReadSnapshotRecord(std::make_unique<PiecewiseFile>(data, size), "F:\\fuzz.txt.record");
    std::string text = SnapshotRecordText(record);
    if (ReadSnapshotRecord(std::make_unique<PiecewiseFile>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                           text.size()),
                           "F:\\again.record") != record)
      abort();
  } catch (const IoError&) {
    // Not a record, or a damaged one: said, not read.
  }
}

// The texts of a Changed line's items, joined again as the line joins them.
std::string JoinedItems(std::string_view changed) {
  std::string joined;
  std::vector<DeepChangeItem> items = DeepChangeItems(changed);
  for (std::size_t i = 0; i < items.size(); ++i) joined.append(i == 0 ? "" : "; ").append(items[i].text);
  return joined;
}

// A report that reads back has its entries' paths and Changed texts inside its arena, each
// text split into items that make it up whole, its likely moves pair a
// deleted file with a new one, and its folder tree holds every entry once.
void ReadReportBytes(const std::uint8_t* data, std::size_t size) {
  try {
    ReportIndex index = ReadReport(std::make_unique<PiecewiseFile>(data, size), "F:\\fuzz report.txt");
    for (const ReportEntry& entry : index.entries) {
      if (entry.pathOffset + entry.pathLength + entry.changedLength > index.paths.size() || entry.pathLength == 0)
        abort();
      if (entry.changedLength > 0 && entry.kind != ChangeKind::kModified) abort();
      if (JoinedItems(index.ChangedOf(entry)) != index.ChangedOf(entry)) abort();
    }
    for (const LikelyMove& move : FindLikelyMoves(index))
      if (index.entries.at(move.deleted).kind != ChangeKind::kDeleted || index.entries.at(move.added).kind != ChangeKind::kNew)
        abort();
    FolderTree tree(index);
    std::size_t held = 0;
    for (FolderTree::Id folder = 0; folder < tree.Size(); ++folder) held += tree.Entries(folder).size();
    if (held != index.entries.size() || tree.Totals(FolderTree::kRoot).Entries() != index.entries.size()) abort();
  } catch (const IoError&) {
    // No report, or a damaged one: said, not read.
  }
}

// The paths that a deep record's lines name, as the snapshot beside it would list them.
std::vector<std::string> DeepRecordPaths(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> paths;
  SnapshotLines lines(std::make_unique<PiecewiseFile>(data, size), "F:\\fuzz.txt.deep");
  std::string line;
  try {
    while (lines.Next(line))
      if (!line.empty() && !line.starts_with('#')) paths.push_back(line.substr(0, line.find('\t')));
  } catch (const IoError&) {
    // Cut short: the reader says so too.
  }
  return paths;
}

// A deep record that reads back is written as it was read, and each pair of its entries is
// told apart in words without harm.
void ReadDeepRecord(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> paths = DeepRecordPaths(data, size);
  std::vector<DeepFields> read;
  try {
    DeepRecordReader reader(std::make_unique<PiecewiseFile>(data, size), "F:\\fuzz.txt.deep");
    for (const std::string& path : paths) read.push_back(reader.Next(path));
    reader.End();
  } catch (const IoError&) {
    return;  // Not a deep record, or a damaged one: said, not read.
  }
  std::string text = DeepRecordHead();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::size_t name = paths[i].rfind('\\') + 1;
    AppendDeepLine(text, std::string_view(paths[i]).substr(0, name), std::string_view(paths[i]).substr(name), read[i]);
    if (i == 0) continue;
    DeepChanges(read[i - 1], read[i]);
    FolderDeepChanges(read[i - 1], read[i]);
  }
  DeepRecordReader again(std::make_unique<PiecewiseFile>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         "F:\\again.deep");
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (again.Next(paths[i]) != read[i]) abort();
  again.End();
}

// A letter table that reads is written as it was read.
void ReadLetters(const std::uint8_t* data, std::size_t size) {
  try {
    std::vector<LetterRecord> records = ReadLetterTable(std::string_view(reinterpret_cast<const char*>(data), size));
    if (ReadLetterTable(LetterTableText(records)) != records) abort();
  } catch (const LetterTableDamage&) {
    // Damaged: the program gives today's letters and leaves the table alone.
  }
}

}  // namespace
}  // namespace driftmark

namespace driftmark {
namespace {

// The bytes as a rules file: every pattern it gives is one again by its text, and matching it
// against names from the bytes and against a deep chain tries each part against each name at
// most once, however many "**" it holds.
void ReadIgnoreRules(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  IgnoreRules rules;
  try {
    rules.AddText(text);
  } catch (const std::invalid_argument&) {
    // A line that is no pattern, named with its number: the lines before it stand.
  }
  std::vector<std::string_view> fromBytes;
  for (std::size_t start = 0; start < text.size() && fromBytes.size() < 64;) {
    std::size_t end = std::min(text.find_first_of("/\\\n", start), text.size());
    if (end > start) fromBytes.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string_view> chain(300, "a");
  chain.back() = "x";
  for (const IgnorePattern& pattern : rules.Patterns()) {
    IgnorePattern again(pattern.Text());
    for (const std::vector<std::string_view>* names : {&fromBytes, &chain}) {
      std::size_t steps = 0;
      bool matches = pattern.Matches(*names, true, &steps);
      if (steps > names->size() * pattern.Parts() || again.Matches(*names, true) != matches) abort();
    }
  }
  std::string relative = "a\\b\\x";
  IgnoredEntries entries(rules, "C:\\");
  for (std::string_view name : fromBytes) {
    rules.LeavesOut(relative.append("\\").append(name), false);
    entries.LeavesOut("C:\\" + relative);
  }
}

}  // namespace
}  // namespace driftmark

namespace driftmark {
namespace {

// The bytes as the signature beside a snapshot, and as a key's PEM text: refused with the
// reason, never taken for a signature that the key made, nor for a key.
void ReadSignatureAndKey(const std::uint8_t* data, std::size_t size) {
  Scene& scene = TheScene();
  static const SigningKey key = SigningKey::Generate();
  std::ofstream(scene.snapshotHost, std::ios::binary | std::ios::trunc) << "0\r\n";
  std::ofstream(scene.snapshotHost + ".sig", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    VerifySnapshot(*scene.platform, "W:\\Snapshots\\fuzz.txt", key);
    std::abort();  // a forgery: no input here was signed by the key
  } catch (const IoError&) {
    // Damaged, of another key, or of other bytes: said.
  }
  std::string_view pem(reinterpret_cast<const char*>(data), size);
  for (auto read : {+[](std::string_view text) { SigningKey::PublicFromPem(text); },
                    +[](std::string_view text) { SigningKey::RequirePrivatePem(text); },
                    +[](std::string_view text) { SigningKey::PrivateFromPem(text, "fuzz"); }}) {
    try {
      read(pem);
    } catch (const std::invalid_argument&) {
      // No key of that kind, or a wrong passphrase: said.
    }
  }
  std::filesystem::remove(scene.snapshotHost + ".sig");
}

}  // namespace
}  // namespace driftmark

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  driftmark::ReadRecord(data, size);
  driftmark::ReadDeepRecord(data, size);
  driftmark::ReadLetters(data, size);
  driftmark::ReadReportBytes(data, size);
  driftmark::ReadEveryLine(data, size);
  driftmark::CompareWithDrive(data, size);
  driftmark::ReadIgnoreRules(data, size);
  driftmark::ReadSignatureAndKey(data, size);
  return 0;
}
