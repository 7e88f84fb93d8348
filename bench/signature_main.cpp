// What signing and verifying a snapshot add, against reading the snapshot once as a comparison
// does (each line split and its details parsed): a generated snapshot of N files in folders of
// 12, with a record beside it, signed and verified with a new key. Prints the seconds of each
// and the ratios sign/read and verify/read, the best of three runs warm. Nothing is asserted.
//   driftmark_bench_signature FOLDER [files]      default 1000000
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_platform.h"
#include "platform/program_path.h"
#include "platform/signing_key.h"
#include "snapshot/snapshot_lines.h"
#include "snapshot/snapshot_reading.h"
#include "snapshot/snapshot_record.h"
#include "snapshot/snapshot_signature.h"
#include "snapshot/snapshot_writer.h"

namespace driftmark::bench {
namespace {

constexpr std::size_t kFilesPerFolder = 12;

std::string WriteSnapshot(Platform& platform, std::size_t files) {
  std::unique_ptr<NewFile> created =
      platform.CreateNewFile({.folder = "W:\\", .name = "Snap Of B on 1012026, 120000.txt"});
  NewFile* file = created.get();
  std::string path;
  {
    TextWriter text(std::move(created));
    SnapshotWriter writer(text);
    writer.WriteUsedBytes(files * 4096);
    DirectoryRecord record;
    record.lastWriteTime = record.creationTime = record.lastAccessTime = 133000000000000000;
    for (std::size_t folder = 0; folder * kFilesPerFolder < files; ++folder) {
      std::string path = "B:\\projects\\p" + std::to_string(folder / 1000) + "\\src" + std::to_string(folder) + "\\";
      writer.BeginFolder(path, DeepFields{});  // no deep record: the fields are not written
      for (std::size_t i = 0; i < kFilesPerFolder && folder * kFilesPerFolder + i < files; ++i) {
        record.name = "source_file_" + std::to_string(i) + ".cpp";
        record.sizeLow = static_cast<std::uint32_t>(1000 + i * 37);
        writer.AddFile(record);
      }
      writer.EndFolder(path);
    }
    text.Close();
    path = file->Path();  // the file is the writer's, and goes with it
  }
  SnapshotRecord record{};
  record.drivePath = "B:\\";
  std::unique_ptr<NewFile> recordFile = platform.CreateNewFile({.folder = "W:\\", .name = NameOf(RecordPathOf(path))});
  recordFile->Write(SnapshotRecordText(record));
  recordFile->Close();
  return path;
}

double BestOfThree(const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace
}  // namespace driftmark::bench

int main(int argc, char** argv) {
  using namespace driftmark;
  if (argc < 2) {
    std::fprintf(stderr, "usage: driftmark_bench_signature FOLDER [files]\n");
    return 2;
  }
  std::size_t files = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  std::string folder = argv[1];
  std::filesystem::create_directories(folder + "/tree");
  std::filesystem::create_directories(folder + "/work");
  bench::BenchPlatform platform(folder + "/tree", folder + "/work");
  std::string snapshot = bench::WriteSnapshot(platform, files);
  SigningKey key = SigningKey::Generate();
  std::size_t lines = 0;
  double read = bench::BestOfThree([&] {
    SnapshotLines reader(platform.OpenFile(snapshot), snapshot);
    std::string line;
    std::string_view path;
    for (lines = 0; reader.Next(line); ++lines)
      if (ClassifyLine(line, path) == EntryKind::kFile && reader.Next(line)) StoredTokens(line);
  });
  double sign = bench::BestOfThree([&] { SignSnapshot(platform, snapshot, key); });
  double verify = bench::BestOfThree([&] { VerifySnapshot(platform, snapshot, key); });
  std::printf("snapshot: %zu files, %ju bytes\n", files,
              static_cast<std::uintmax_t>(std::filesystem::file_size(*platform.HostPath(snapshot))));
  std::printf("read once %.3f s, sign %.3f s, verify %.3f s\n", read, sign, verify);
  std::printf("ratio sign/read %.2f\nratio verify/read %.2f\n", sign / read, verify / read);
  std::filesystem::remove_all(folder + "/work");
  std::filesystem::remove_all(folder + "/tree");
  return 0;
}
