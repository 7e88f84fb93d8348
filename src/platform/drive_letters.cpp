#include "platform/drive_letters.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/letter_table.h"

namespace driftmark {
namespace {

using Words = std::vector<std::string>;

// A record of the table, and whether a drive mounted now holds it.
struct Entry {
  LetterRecord record;
  bool mountedNow = false;
};

bool IsRoot(const Drive& drive) { return drive.mountPoint == "/"; }

// How the table knows a drive: by its UUID where the system tells one, else by its source and
// type; with the folder of the file system shown at the mount point, which tells btrfs
// subvolumes apart. A drive with a UUID is never known by its source: another disk may have
// had its device node.
Words IdentityOf(const Drive& drive) {
  if (!drive.uuid.empty()) return {"uuid", drive.uuid, drive.fileSystemRoot};
  return {"source", drive.source, drive.fileSystem, drive.fileSystemRoot};
}

// Where a drive with a UUID is mounted: all that tells a disk from its block copy.
Words PlaceOf(const Drive& drive) {
  if (drive.uuid.empty()) return {};
  return {drive.source, drive.mountPoint};
}

// How many drives mounted now, the root aside, carry each identity.
std::map<Words, int> Carriers(const std::vector<Drive>& mounted) {
  std::map<Words, int> carriers;
  for (const Drive& drive : mounted)
    if (!IsRoot(drive)) ++carriers[IdentityOf(drive)];
  return carriers;
}

Entry* Find(std::vector<Entry>& table, const Words& identity, const Words& place) {
  auto found = std::find_if(table.begin(), table.end(), [&](const Entry& e) {
    return e.record.identity == identity && e.record.place == place;
  });
  return found == table.end() ? nullptr : &*found;
}

// The one record of an identity; null where the table holds none or more.
Entry* OnlyRecordOf(std::vector<Entry>& table, const Words& identity) {
  Entry* only = nullptr;
  for (Entry& entry : table) {
    if (entry.record.identity != identity) continue;
    if (only) return nullptr;
    only = &entry;
  }
  return only;
}

// The one record of an identity last seen at a mount point; null where the table holds none
// or more.
Entry* OnlyRecordAt(std::vector<Entry>& table, const Words& identity, const std::string& mountPoint) {
  Entry* only = nullptr;
  for (Entry& entry : table) {
    if (entry.record.identity != identity || entry.record.place.size() != 2 || entry.record.place[1] != mountPoint)
      continue;
    if (only) return nullptr;
    only = &entry;
  }
  return only;
}

// The record that a drive keeps, unless a drive mounted now has claimed it; null for a new
// drive. It is the record of the drive's identity at the place where the drive is mounted;
// else, of disks mounted with one UUID, the one record of it at the drive's mount point (a
// loop or USB device is often given another node when attached again); else, while the
// drive is the only one mounted with its identity and the table holds one record of it, that
// record wherever it was seen. Of disks with one UUID, one found elsewhere cannot be told
// from another.
Entry* KnownRecord(std::vector<Entry>& table, const Drive& drive, int carriers) {
  Words identity = IdentityOf(drive);
  Entry* known = Find(table, identity, PlaceOf(drive));
  if (!known && carriers > 1) known = OnlyRecordAt(table, identity, drive.mountPoint);
  if (!known && carriers == 1) known = OnlyRecordOf(table, identity);
  return known && !known->mountedNow ? known : nullptr;
}

// Makes room for a new file system: the lowest letter from D: that no record holds, else the
// letter of the file system seen least recently that is not mounted now, whose record goes.
// 0 when every letter belongs to a drive mounted now.
char FreeLetter(std::vector<Entry>& table) {
  for (char letter = 'D'; letter <= 'Z'; ++letter)
    if (std::none_of(table.begin(), table.end(), [&](const Entry& e) { return e.record.letter == letter; }))
      return letter;
  auto oldest = table.end();
  for (auto entry = table.begin(); entry != table.end(); ++entry)
    if (!entry->mountedNow && (oldest == table.end() || entry->record.lastSeen < oldest->record.lastSeen ||
                               (entry->record.lastSeen == oldest->record.lastSeen &&
                                entry->record.letter < oldest->record.letter)))
      oldest = entry;
  if (oldest == table.end()) return 0;
  char letter = oldest->record.letter;
  table.erase(oldest);
  return letter;
}

bool ByLetter(const Drive& a, const Drive& b) { return a.letter < b.letter; }

// "D:\ (/mnt/a, /dev/sdb1)": a drive as a note names it, where it is and what was mounted.
std::string PlacedDriveText(const Drive& drive) {
  return drive.Root() + " (" + drive.mountPoint + ", " + drive.source + ")";
}

// One line for each UUID (with its folder) that more than one drive carries, naming them in
// letter order: the user is told which disk is taken for which.
std::vector<std::string> SharedUuidNotes(const std::vector<Drive>& drives) {
  std::vector<std::pair<Words, std::vector<const Drive*>>> carriers;
  for (const Drive& drive : drives) {
    if (IsRoot(drive) || drive.uuid.empty()) continue;
    Words identity = IdentityOf(drive);
    auto same = std::find_if(carriers.begin(), carriers.end(), [&](const auto& c) { return c.first == identity; });
    if (same == carriers.end()) same = carriers.insert(carriers.end(), {identity, {}});
    same->second.push_back(&drive);
  }
  std::vector<std::string> notes;
  for (const auto& [identity, sharing] : carriers) {
    if (sharing.size() < 2) continue;
    std::string names;
    for (std::size_t i = 0; i < sharing.size(); ++i)
      names += (i == 0 ? "" : i + 1 == sharing.size() ? " and " : ", ") + PlacedDriveText(*sharing[i]);
    notes.push_back(names + " carry one UUID (" + identity[1] +
                    "), as a disk and its block copy do: the letter table tells them apart only by source and "
                    "mount point, and takes one mounted elsewhere for a new drive");
  }
  return notes;
}

// A file system away whose letter names none of the program's files leaves the letter free:
// short-lived disks (a test's, an installer's) would otherwise hold letters for good.
void ForgetAwayWithoutFiles(std::vector<Entry>& table, std::string_view lettersWithFiles) {
  std::erase_if(table, [&](const Entry& e) {
    return !e.mountedNow && lettersWithFiles.find(e.record.letter) == std::string_view::npos;
  });
}

// Today's drives that the table does not know take free letters, in today's order (so that on
// a first start the letters are today's), and are recorded.
void GiveNewLetters(std::vector<Entry>& table, std::vector<Drive>& newcomers, std::int64_t now,
                    std::vector<Drive>& drives) {
  for (Drive& drive : newcomers) {
    // Held by another drive mounted now, as one network share mounted twice is.
    if (Find(table, IdentityOf(drive), PlaceOf(drive))) continue;
    char letter = FreeLetter(table);
    if (!letter) continue;
    table.push_back({{letter, IdentityOf(drive), PlaceOf(drive), now}, true});
    drive.letter = letter;
    drives.push_back(std::move(drive));
  }
}

}  // namespace

std::vector<Drive> TodaysLetters(std::vector<Drive> mounted) {
  std::vector<Drive> drives;
  char next = 'D';
  for (Drive& drive : mounted) {
    if (!IsRoot(drive) && next > 'Z') continue;
    drive.letter = IsRoot(drive) ? 'C' : next++;
    drives.push_back(std::move(drive));
  }
  std::stable_sort(drives.begin(), drives.end(), ByLetter);
  return drives;
}

LetterAssignment AssignDriveLetters(const std::optional<std::string>& recordedTable,
                                    const std::vector<Drive>& mounted, std::int64_t now,
                                    std::string_view lettersWithFiles) {
  std::vector<Entry> table;
  try {
    if (recordedTable)
      for (LetterRecord& record : ReadLetterTable(*recordedTable)) table.push_back({std::move(record)});
  } catch (const LetterTableDamage& damage) {
    return {TodaysLetters(mounted), std::nullopt, damage.what(), {}};
  }
  std::map<Words, int> carriers = Carriers(mounted);
  std::vector<Drive> drives;
  std::vector<Drive> newcomers;
  for (Drive drive : mounted) {
    Entry* known = IsRoot(drive) ? nullptr : KnownRecord(table, drive, carriers[IdentityOf(drive)]);
    if (!IsRoot(drive) && !known) {
      newcomers.push_back(std::move(drive));
      continue;
    }
    if (known) {
      known->mountedNow = true;
      known->record.place = PlaceOf(drive);
      known->record.lastSeen = now;
    }
    drive.letter = known ? known->record.letter : 'C';
    drives.push_back(std::move(drive));
  }
  ForgetAwayWithoutFiles(table, lettersWithFiles);
  GiveNewLetters(table, newcomers, now, drives);
  std::sort(drives.begin(), drives.end(), ByLetter);
  std::sort(table.begin(), table.end(),
            [](const Entry& a, const Entry& b) { return a.record.letter < b.record.letter; });
  std::vector<LetterRecord> records;
  records.reserve(table.size());
  for (Entry& entry : table) records.push_back(std::move(entry.record));
  std::vector<std::string> notes = SharedUuidNotes(drives);
  return {std::move(drives), LetterTableText(records), "", std::move(notes)};
}

}  // namespace driftmark
