// One table over the seven ways to tick the three option boxes, through the window: each
// report holds exactly the sections wanted, and the status line their totals. The drive has one new, one modified and one
// deleted file, so that a box read for another one shows in the report.
#include <QCheckBox>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "window_fixture.h"

namespace driftmark::testing {
namespace {

// Failing cases print by their labels.
using driftmark::testing::operator<<;

using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A report's sections in order, each with the paths of its entries.
Sections SectionsOf(const std::vector<std::string>& report) {
  Sections sections;
  for (std::size_t i = 3; i < report.size(); ++i) {
    const std::string& line = report[i];
    bool rule = !line.empty() && line == std::string(line.size(), '-');
    if (rule && i + 2 < report.size() && report[i + 2] == line) {
      sections.push_back({report[i + 1], {}});
      i += 2;
    } else if (line.starts_with("C:\\") && !sections.empty()) {
      sections.back().second.push_back(line);
    }
  }
  return sections;
}

struct OptionsCase {
  const char* label;
  bool wantNew, wantModified, wantDeleted;
};

class FindChangesOptionsTest : public WindowTest, public ::testing::WithParamInterface<OptionsCase> {
 protected:
  FindChangesOptionsTest() {
    driveC.WriteFile("kept.txt", "kept");
    driveC.WriteFile("changed.txt", "before");
    driveC.WriteFile("gone.txt", "gone");
    platform.diskSpace["C:\\"] = DiskSpace{1000, 51000};
  }
};

TEST_P(FindChangesOptionsTest, TheReportHoldsExactlyTheWantedSections) {
  const OptionsCase& options = GetParam();
  TDriftmark& w = Window();
  Controls ui(w);
  w.show();
  w.TakeSnapClick();
  std::filesystem::remove(driveC.Path() + "/gone.txt");
  driveC.WriteFile("changed.txt", "after the change");
  driveC.WriteFile("new.txt", "new");
  ui.NewCheck->setChecked(options.wantNew);
  ui.ModCheck->setChecked(options.wantModified);
  ui.DelCheck->setChecked(options.wantDeleted);

  w.FindChangesClick();

  Sections expected;
  std::vector<std::string> totals;
  if (options.wantNew) expected.push_back({"New Files", {"C:\\new.txt"}}), totals.push_back("1 new");
  if (options.wantModified) expected.push_back({"Modified Files", {"C:\\changed.txt"}}), totals.push_back("1 modified");
  if (options.wantDeleted)
    expected.push_back({"Deleted Files/Directories", {"C:\\gone.txt"}}), totals.push_back("1 deleted");
  EXPECT_EQ(SectionsOf(ReadLines(work.Path() + "/Reports/Changes Of C on 1962003, 143005.txt")), expected);
  std::string shown;
  for (const std::string& total : totals) shown += (shown.empty() ? "" : ", ") + total;
  w.repaint();  // the window's repaints show the last scan's outcome again
  EXPECT_EQ(w.StatusText().toStdString(), "Finished scanning: C:\\ [" + shown + "]");
  EXPECT_TRUE(dialogs->errors.empty());
  ExpectIdle(w);
}

INSTANTIATE_TEST_SUITE_P(Subsets, FindChangesOptionsTest,
                         ::testing::Values(OptionsCase{"new", true, false, false},
                                           OptionsCase{"modified", false, true, false},
                                           OptionsCase{"deleted", false, false, true},
                                           OptionsCase{"new and modified", true, true, false},
                                           OptionsCase{"new and deleted", true, false, true},
                                           OptionsCase{"modified and deleted", false, true, true},
                                           OptionsCase{"all three", true, true, true}),
                         LabelName());

}  // namespace
}  // namespace driftmark::testing
