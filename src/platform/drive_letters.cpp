#include "platform/drive_letters.h"

#include <algorithm>

#include "platform/letter_table.h"

namespace driftmark {
namespace {

using Identity = std::vector<std::string>;

// A record of the table, and whether a drive mounted now holds it.
struct Entry {
  LetterRecord record;
  bool mountedNow = false;
};

bool IsRoot(const Drive& drive) { return drive.mountPoint == "/"; }

// How the table may know a drive, in the order tried: by its UUID, and by its source, which
// keeps a copy of a disk (that carries the same UUID) apart from the original.
std::vector<Identity> IdentitiesOf(const Drive& drive) {
  std::vector<Identity> identities;
  if (!drive.uuid.empty()) identities.push_back({"uuid", drive.uuid, drive.fileSystemRoot});
  identities.push_back({"source", drive.source, drive.fileSystem, drive.fileSystemRoot});
  return identities;
}

Entry* Find(std::vector<Entry>& table, const Identity& identity) {
  auto found = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.record.identity == identity; });
  return found == table.end() ? nullptr : &*found;
}

// The record of a drive that another drive mounted now has not claimed.
Entry* KnownRecord(std::vector<Entry>& table, const Drive& drive) {
  for (const Identity& identity : IdentitiesOf(drive))
    if (Entry* entry = Find(table, identity); entry && !entry->mountedNow) return entry;
  return nullptr;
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
                                    const std::vector<Drive>& mounted, std::int64_t now) {
  std::vector<Entry> table;
  try {
    if (recordedTable)
      for (LetterRecord& record : ReadLetterTable(*recordedTable)) table.push_back({std::move(record)});
  } catch (const LetterTableDamage& damage) {
    return {TodaysLetters(mounted), std::nullopt, damage.what()};
  }
  std::vector<Drive> drives;
  std::vector<Drive> newcomers;
  for (Drive drive : mounted) {
    Entry* known = IsRoot(drive) ? nullptr : KnownRecord(table, drive);
    if (!IsRoot(drive) && !known) {
      newcomers.push_back(std::move(drive));
      continue;
    }
    if (known) {
      known->mountedNow = true;
      known->record.lastSeen = now;
    }
    drive.letter = known ? known->record.letter : 'C';
    drives.push_back(std::move(drive));
  }
  // In today's order, so that on a first start the letters are today's.
  for (Drive& drive : newcomers) {
    std::vector<Identity> identities = IdentitiesOf(drive);
    auto unheld =
        std::find_if(identities.begin(), identities.end(), [&](const Identity& i) { return !Find(table, i); });
    char letter = unheld == identities.end() ? 0 : FreeLetter(table);
    if (!letter) continue;
    table.push_back({{letter, *unheld, now}, true});
    drive.letter = letter;
    drives.push_back(std::move(drive));
  }
  std::sort(drives.begin(), drives.end(), ByLetter);
  std::sort(table.begin(), table.end(),
            [](const Entry& a, const Entry& b) { return a.record.letter < b.record.letter; });
  std::vector<LetterRecord> records;
  for (Entry& entry : table) records.push_back(std::move(entry.record));
  return {std::move(drives), LetterTableText(records), ""};
}

}  // namespace driftmark
