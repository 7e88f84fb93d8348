#pragma once

#include <string>

#include "support/fake_mounts.h"
#include "support/placed_machine.h"

namespace driftmark::testing {

// This machine's platform over a mount table and devices that the test tells, with the
// executable, and so the letter table, in a test's folder.
class FakeMachine : public PlacedMachine {
 public:
  std::string mountTable;
  FakeProbes probes;

 protected:
  std::string MountTable() override { return mountTable; }
  DriveProbes Probes() override { return probes.Probes(); }
};

}  // namespace driftmark::testing
