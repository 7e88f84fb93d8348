/*
 * Walks a folder through one open descriptor, so that names are resolved relative to it and not
 * from a full path. OpenAt gives a handle that can list, or one that can merely look up and
 * carries the refusal for NextName to report. Lookup turns one statx answer into a record with its
 * attributes, times, sizes and mount root flag. Listing and look-ups share buffers and the last
 * error in the object, while link targets, contents, subfolders and the mount number use local
 * state.
 */
#include "platform/linux_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstddef>

#include "platform/file_calls.h"
#include "platform/file_contents.h"
#include "platform/mount_info.h"
#include "platform/name_mapping.h"

namespace driftmark {
namespace {

constexpr std::size_t kListingBufferSize = 1 << 17;
constexpr unsigned kRecordMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME | STATX_BLOCKS |
                                   STATX_CTIME | STATX_UID | STATX_GID | STATX_INO | STATX_NLINK |
                                   STATX_MNT_ID;
#ifndef STATX_ATTR_MOUNT_ROOT
constexpr std::uint64_t STATX_ATTR_MOUNT_ROOT = 0x00002000;
#endif

// The layout in which getdents64 fills the buffer: records of varying length, each with a
// zero-terminated name at its end.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// A second past what milliseconds hold (near the year 292 million either way, which some file
// systems record) is taken as the last that they do.
FileTime ToFileTime(const struct statx_timestamp& stamp) {
  // One second below the limit leaves room for the milliseconds: 9223372036854774 * 1000 + 999
  // still fits in 64 bits.
  constexpr std::int64_t kLastSecond = INT64_MAX / 1000 - 1;
  std::int64_t seconds = std::clamp<std::int64_t>(stamp.tv_sec, -kLastSecond, kLastSecond);
  // Nanoseconds count forward even before 1970: -1 s and 500000000 ns give -500 ms.
  return seconds * 1000 + stamp.tv_nsec / 1000000;
}

std::uint32_t AttributesOf(const struct statx& status, std::string_view hostName) {
  std::uint32_t attributes = 0;
  // The mask tells which attributes the file system reports at all; a bit outside it counts as not
  // set.
  bool immutable = (status.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (status.stx_attributes & STATX_ATTR_IMMUTABLE);
  if (!(status.stx_mode & S_IWUSR) || immutable) attributes |= kReadOnly;
  if (!hostName.empty() && hostName.front() == '.') attributes |= kHidden;
  mode_t type = status.stx_mode & S_IFMT;
  if (type == S_IFCHR || type == S_IFBLK || type == S_IFIFO || type == S_IFSOCK) attributes |= kSystem;
  if (type == S_IFDIR) attributes |= kDirectory;
  bool noDump = (status.stx_attributes_mask & STATX_ATTR_NODUMP) && (status.stx_attributes & STATX_ATTR_NODUMP);
  if (!noDump) attributes |= kArchive;
  if ((status.stx_attributes_mask & STATX_ATTR_COMPRESSED) && (status.stx_attributes & STATX_ATTR_COMPRESSED))
    attributes |= kCompressed;
  return attributes;
}

// The deep snapshot's fields: part of every statx answer, so taken whether asked for or not.
void SetDeepFields(const struct statx& status, DeepFields& deep) {
  deep.changeSeconds = status.stx_ctime.tv_sec;
  deep.changeNanoseconds = status.stx_ctime.tv_nsec;
  deep.mode = status.stx_mode;
  deep.owner = status.stx_uid;
  deep.group = status.stx_gid;
  deep.inode = status.stx_ino;
  deep.links = status.stx_nlink;
  // Not part of a statx answer, so emptied lest a reused record keep those of an earlier entry.
  deep.linkTarget.clear();
  deep.contents.clear();
}

}  // namespace

LinuxFolder::LinuxFolder(int descriptor, std::optional<SystemError> listingError)
    : descriptor_(descriptor), listingError_(listingError) {}

LinuxFolder::~LinuxFolder() { close(descriptor_); }

Result<std::unique_ptr<Folder>> LinuxFolder::Open(const std::string& hostPath) {
  return OpenAt(AT_FDCWD, hostPath.c_str());
}

Result<std::unique_ptr<Folder>> LinuxFolder::OpenAt(int parent, const char* name) {
  int descriptor = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor >= 0) return std::make_unique<LinuxFolder>(descriptor, std::nullopt);
  SystemError refused{errno};
  if (refused.number != EACCES) return refused;
  // A folder that may be passed through but not read still answers look-ups.
  descriptor = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return SystemError{errno};
  // The EACCES is kept as the listing error: NextName gives it at the first step, while Lookup
  // works through the O_PATH descriptor.
  return std::make_unique<LinuxFolder>(descriptor, refused);
}

Result<ListingStep> LinuxFolder::NextName(std::string& hostName) {
  // A failure is final: later calls repeat the same error without asking the kernel again.
  if (listingError_) return *listingError_;
  if (listingDone_) return ListingStep::kEnd;
  // Each name served moves offset_ on; the kernel is asked for more once it reaches filled_.
  if (offset_ >= filled_) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kListingBufferSize);
    long read = syscall(SYS_getdents64, descriptor_, buffer_.get(), kListingBufferSize);
    if (read <= 0) {
      // The buffer is released at the end or on an error, so a folder kept open after its listing
      // does not hold 128 KiB.
      buffer_.reset();
      if (read < 0) {
        listingError_ = SystemError{errno};
        return *listingError_;
      }
      listingDone_ = true;
      return ListingStep::kEnd;
    }
    filled_ = static_cast<std::size_t>(read);
    offset_ = 0;
  }
  auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer_.get() + offset_);
  // Steps by the record's own length, which includes padding: a first record of 24 bytes puts the
  // next at offset 24.
  offset_ += entry->d_reclen;
  hostName.assign(entry->d_name);
  return ListingStep::kName;
}

LookupStatus LinuxFolder::Lookup(std::string_view hostName, DirectoryRecord& record) {
  // statx needs a zero-terminated name, which a view does not promise. The shared string saves an
  // allocation per look-up, and is one reason why look-ups belong to one thread at a time.
  terminatedName_.assign(hostName);
  struct statx status {};
  if (statx(descriptor_, terminatedName_.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kRecordMask, &status) != 0) {
    lookupError_ = SystemError{errno};
    return lookupError_.Missing() ? LookupStatus::kMissing : LookupStatus::kUnknown;
  }
  record.attributes = AttributesOf(status, hostName);
  record.lastWriteTime = ToFileTime(status.stx_mtime);
  record.lastAccessTime = ToFileTime(status.stx_atime);
  // Where the file system tells no birth time, the last write time stands in for it.
  record.creationTime = (status.stx_mask & STATX_BTIME) ? ToFileTime(status.stx_btime) : record.lastWriteTime;
  // A size of 5 GiB (5368709120 bytes) is split into sizeHigh 1 and sizeLow 1073741824.
  record.sizeHigh = static_cast<std::uint32_t>(status.stx_size >> 32);
  record.sizeLow = static_cast<std::uint32_t>(status.stx_size);
  record.allocatedBytes = status.stx_blocks * 512;  // statx counts 512-byte blocks whatever the file system's
  AssignProgramName(record.name, hostName);
  SetDeepFields(status, record.deep);
  bool kernelTellsMountRoot = status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT;
  // A folder bound onto itself (a hardened service's writable folder) holds the drive's own
  // files: walked as any folder, as where the kernel tells no mount root.
  auto boundOntoItself = [&] {
    // Reads the whole mount table, so the condition below comes to it last, for folders that the
    // kernel has already called mount roots.
    return (status.stx_mask & STATX_MNT_ID) &&
           ShowsWhatItCovers(ReadWholeFile("/proc/self/mountinfo"), status.stx_mnt_id);
  };
  record.mountRoot = record.IsDirectory() &&
                     (kernelTellsMountRoot ? (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 && !boundOntoItself()
                                           : makedev(status.stx_dev_major, status.stx_dev_minor) != Device());
  return LookupStatus::kFound;
}

// Asked only where the kernel does not tell a mount root itself, so most folders never pay
// for the call.
dev_t LinuxFolder::Device() {
  // Asked once and kept, as the descriptor stays on the same file system for the folder's life.
  if (!device_) {
    struct stat status {};
    device_ = fstat(descriptor_, &status) == 0 ? status.st_dev : 0;
  }
  return *device_;
}

std::optional<std::uint64_t> LinuxFolder::MountId() {
  struct statx status {};
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself. A kernel may answer
  // without the mount number, so the mask is checked too.
  if (statx(descriptor_, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || !(status.stx_mask & STATX_MNT_ID))
    return std::nullopt;
  return status.stx_mnt_id;
}

std::optional<std::string> LinuxFolder::LinkTarget(std::string_view hostName) {
  // A copy of its own instead of terminatedName_, so that it can run beside a Lookup on another
  // thread.
  std::string name(hostName);
  // A target is at most PATH_MAX bytes; one that fills the buffer may have been cut and is
  // read again into a larger one.
  for (std::size_t size = 256; size <= (std::size_t{1} << 20); size *= 16) {
    std::string target(size, '\0');
    ssize_t length = readlinkat(descriptor_, name.c_str(), target.data(), size);
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < size) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
  }
  return std::nullopt;
}

Result<ContentsRead> LinuxFolder::ReadContents(std::string_view hostName,
                                               const std::function<void(std::string_view)>& consume) {
  std::string name(hostName);
  return ReadFileContents(descriptor_, name.c_str(), consume);
}

Result<std::unique_ptr<Folder>> LinuxFolder::OpenSubfolder(std::string_view hostName) {
  std::string name(hostName);
  // Relative to this folder's descriptor, and OpenAt refuses a link, so the walk stays below the
  // folder it holds.
  return OpenAt(descriptor_, name.c_str());
}

}  // namespace driftmark
