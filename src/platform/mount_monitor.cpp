/*
 * Wraps libmount's monitor of kernel mounts as a MountWatch that owns it, with a descriptor to
 * wait on and a call that takes the pending changes.
 */
#include "platform/mount_monitor.h"

#include <libmount/libmount.h>

namespace driftmark {
namespace {

class LibmountWatch : public MountWatch {
 public:
  explicit LibmountWatch(libmnt_monitor* monitor) : monitor_(monitor) {}
  ~LibmountWatch() override { mnt_unref_monitor(monitor_); }

  int Descriptor() override { return mnt_monitor_get_fd(monitor_); }
  bool Drain() override {
    // Takes every queued change, so several give one true; an error ends the loop too.
    bool changed = false;
    while (mnt_monitor_next_change(monitor_, nullptr, nullptr) == 0) changed = true;
    return changed;
  }

 private:
  libmnt_monitor* monitor_;
};

}  // namespace

std::unique_ptr<MountWatch> WatchKernelMounts() {
  libmnt_monitor* monitor = mnt_new_monitor();
  if (!monitor) return nullptr;
  // No object owns the monitor yet, so a failure here must release it by hand.
  if (mnt_monitor_enable_kernel(monitor, 1) != 0 || mnt_monitor_get_fd(monitor) < 0) {
    mnt_unref_monitor(monitor);
    return nullptr;
  }
  return std::make_unique<LibmountWatch>(monitor);
}

}  // namespace driftmark
