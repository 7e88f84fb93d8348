// The progress bar and the caption track the work on a tree of sparse files: a scan moves
// them step by step to the end, and no file of a large size but no blocks fills them early.
#include <sys/stat.h>

#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

constexpr int kUnits = 5000;

// The bar's positions and the caption's percentages as a scan shows them.
struct ShownProgress {
  std::vector<int> positions;
  std::vector<int> percentages;
};

enum class Scan { kSnapshot, kComparison };

struct ProgressCase {
  const char* label;
  Scan scan;
};

class ProgressWindowTest : public WindowTest, public ::testing::WithParamInterface<ProgressCase> {
 protected:
  // Forty folders of six files with data, each beside a file of 1 GiB that holds no block.
  void SetUp() override {
    for (int folder = 0; folder < 40; ++folder) {
      std::string name = "folder " + std::to_string(folder) + "/";
      for (int file = 0; file < 6; ++file) driveC.WriteFile(name + "data " + std::to_string(file), std::string(8192, 'x'));
      std::string sparse = driveC.WriteFile(name + "sparse");
      std::filesystem::resize_file(sparse, std::uintmax_t{1} << 30);
    }
    std::uint64_t allocated = AllocatedBytes(driveC.Path());
    if (allocated == 0) GTEST_SKIP() << "the temporary folder's file system allocates no blocks to these files";
    platform.diskSpace["C:\\"] = DiskSpace{1000, 1000 + allocated};
  }

  static std::uint64_t AllocatedBytes(const std::string& hostFolder) {
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(hostFolder)) {
      struct stat status {};
      if (lstat(entry.path().c_str(), &status) == 0) bytes += static_cast<std::uint64_t>(status.st_blocks) * 512;
    }
    return bytes;
  }

  // Runs the scan, recording what the bar and the caption show until it ends.
  ShownProgress Record(TDriftmark& w, const std::function<void()>& scan) {
    Controls ui(w);
    ShownProgress shown;
    QMetaObject::Connection bar = QObject::connect(ui.ProgressBar1, &QProgressBar::valueChanged,
                                                   [&](int position) { shown.positions.push_back(position); });
    QMetaObject::Connection caption = QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& title) {
      QRegularExpressionMatch percent = QRegularExpression(QStringLiteral("^Driftmark \\[(\\d+)%\\]$")).match(title);
      if (percent.hasMatch()) shown.percentages.push_back(percent.captured(1).toInt());
    });
    scan();
    QObject::disconnect(bar);
    QObject::disconnect(caption);
    return shown;
  }
};

TEST_P(ProgressWindowTest, MovesStepByStepToTheEnd) {
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  ShownProgress shown;
  if (GetParam().scan == Scan::kSnapshot) {
    shown = Record(w, [&] { w.TakeSnapClick(); });
  } else {
    w.TakeSnapClick();
    // Without new files the comparison is the whole pass: its progress runs from 1 to 5000.
    ui.NewCheck->setChecked(false);
    shown = Record(w, [&] { w.FindChangesClick(); });
    ASSERT_EQ(platform.opened.size(), 1u);
  }
  ASSERT_GE(shown.positions.size(), 3u);
  // The scan ends by setting the bar back to 1; before that, it came near the end.
  EXPECT_EQ(shown.positions.back(), 1);
  shown.positions.pop_back();
  EXPECT_GE(*std::max_element(shown.positions.begin(), shown.positions.end()), kUnits * 9 / 10);
  int previous = 1;
  int largestStep = 0;
  for (int position : shown.positions) {
    EXPECT_GE(position, previous) << "the bar went back";
    largestStep = std::max(largestStep, position - previous);
    previous = position;
  }
  // Some 300 entries share the work: none moves the bar by a tenth.
  EXPECT_LT(largestStep, kUnits / 10);
  EXPECT_GE(shown.positions.size(), 50u);
  // The caption counts up through the percentages on the way, not only at the end.
  std::vector<int> below100;
  for (int percent : shown.percentages)
    if (percent < 100) below100.push_back(percent);
  EXPECT_GE(below100.size(), 20u);
  ExpectIdle(w);
}

INSTANTIATE_TEST_SUITE_P(Scans, ProgressWindowTest,
                         ::testing::Values(ProgressCase{"Take Snapshot", Scan::kSnapshot},
                                           ProgressCase{"Find Changes", Scan::kComparison}),
                         LabelName());

}  // namespace
}  // namespace driftmark::testing
