#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/drive_scene.h"

namespace driftmark::testing {

// The command line over the drive scene: C: to scan, D: holding the program's working folder
// (D:\Snapshots\, D:\Reports\), the fixed clock, and a cancel request a test can raise.
class CliTest : public ::testing::Test {
 protected:
  CliTest() { scene.platform.workingFolder = "D:\\"; }

  CliRun Cli(const std::vector<std::string>& arguments) { return RunCli(scene.platform, arguments, &cancel); }
  std::string Host(const std::string& programPath) { return *scene.platform.HostPath(programPath); }
  // A message's text with <C> and <D> put in for the host folders that the drives stand on.
  std::string WithMountPoints(std::string text) const;
  // The lines of a text, split at CR LF.
  static Lines LinesOfText(const std::string& text);
  // The names in a folder of D:.
  std::vector<std::string> FilesIn(const std::string& folder);

  DriveScene scene;
  std::atomic<bool> cancel{false};
};

}  // namespace driftmark::testing
