#include "cli/change_events.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/json_names.h"
#include "platform/digest.h"
#include "platform/machine_names.h"
#include "platform/name_mapping.h"
#include "platform/program_path.h"
#include "report/deep_change_items.h"
#include "report/entry_writers.h"

namespace driftmark {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kBlockSize = 1 << 16;
// The version of the Elastic Common Schema whose names the lines use.
constexpr const char* kEcsVersion = "8.11.0";

// The whole numbers of a text such as "19-6-2003" or "14:30:5:0", split at separator; none
// when the text is not exactly count of them.
std::optional<std::vector<std::uint64_t>> NumbersOf(std::string_view text, char separator, std::size_t count) {
  std::vector<std::uint64_t> numbers;
  while (numbers.size() < count) {
    std::uint64_t number = 0;
    std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), number);
    if (read.ec != std::errc()) return std::nullopt;
    numbers.push_back(number);
    text.remove_prefix(static_cast<std::size_t>(read.ptr - text.data()));
    if (numbers.size() < count && (text.empty() || text.front() != separator)) return std::nullopt;
    if (numbers.size() < count) text.remove_prefix(1);
  }
  if (!text.empty()) return std::nullopt;
  return numbers;
}

// A details line's date ("19-6-2003") and time ("14:30:5:0"), as written.
struct WrittenTime {
  std::string_view date;
  std::string_view time;
};

// The reading of a details line's date and time, within the written years (LocalTimes); none
// for a date or time that no clock shows. Earlier versions wrote a year before the year 0 as
// its unsigned reading, from 2^63 up.
std::optional<LocalTime> ReadingOf(const WrittenTime& written) {
  std::optional<std::vector<std::uint64_t>> day = NumbersOf(written.date, '-', 3);
  std::optional<std::vector<std::uint64_t>> clock = NumbersOf(written.time, ':', 4);
  if (!day || !clock) return std::nullopt;
  auto [dayOfMonth, month, year] = std::array{(*day)[0], (*day)[1], (*day)[2]};
  auto [hour, minute, second, millisecond] = std::array{(*clock)[0], (*clock)[1], (*clock)[2], (*clock)[3]};
  if (dayOfMonth < 1 || dayOfMonth > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60 ||
      millisecond > 999)
    return std::nullopt;
  int yearNumber = year >= (std::uint64_t{1} << 63) ? 0 : static_cast<int>(std::min<std::uint64_t>(year, INT_MAX));
  return WithinWrittenYears({yearNumber, static_cast<int>(month), static_cast<int>(dayOfMonth), static_cast<int>(hour),
                             static_cast<int>(minute), static_cast<int>(second), static_cast<int>(millisecond)});
}

// A local time of this machine's zone in ISO 8601 (RFC 3339) with the offset in force then
// ("2003-06-19T14:30:05.000+02:00"); null where the offset cannot be told.
Json IsoText(const LocalTime& local, LocalTimes& zone) {
  std::optional<std::int64_t> offset = zone.OffsetAtReading(local);
  if (!offset) return nullptr;
  int minutes = static_cast<int>(*offset / 60);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", local.year, local.month,
                local.day, local.hour, local.minute, local.second, local.millisecond, minutes < 0 ? '-' : '+',
                std::abs(minutes) / 60, std::abs(minutes) % 60);
  return text;
}

// A details line's date and time so; null when they do not read as such.
Json IsoTime(std::string_view date, std::string_view time, LocalTimes& zone) {
  std::optional<LocalTime> local = ReadingOf({.date = date, .time = time});
  return local ? IsoText(*local, zone) : Json();
}

// Size and times of a details line into ECS's object, its attribute code into ours; nothing
// for an empty one, and nothing of a value that a damaged line does not tell.
void AddValues(const ChangeEventLines::JsonObjects& into, std::string_view details, LocalTimes& zone) {
  if (details.empty()) return;
  CurrentValues values = RecordedValues(details);
  std::string_view sizeAndCode = values.sizeAndCode;
  std::size_t blank = sizeAndCode.find(' ');
  std::uint64_t size = 0;
  std::string_view sizeText = sizeAndCode.substr(0, blank);
  std::from_chars_result read = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (read.ec == std::errc() && read.ptr == sizeText.data() + sizeText.size()) into.ecs["size"] = size;
  for (auto [key, time] : {std::pair{"mtime", IsoTime(values.lastWriteDate, values.lastWriteTime, zone)},
                            std::pair{"created", IsoTime(values.creationDate, values.creationTime, zone)}})
    if (!time.is_null()) into.ecs[key] = std::move(time);
  if (blank != std::string_view::npos)
    into.ours["attribute_code"] = JsonNameText(sizeAndCode.substr(blank + 1), NameForm::kDrive);
}

// What the deep record shows changed, one object per item: [{"kind":"mode","detail":"mode 0644 -> 4755"}].
Json ChangedItems(const std::vector<DeepChange>& changed) {
  Json items = Json::array();
  for (const DeepChange& change : changed)
    items.push_back(
        {{"kind", DeepChangeKindName(change.kind)}, {"detail", JsonNameText(DeepChangeText(change), NameForm::kHost)}});
  return items;
}

// Of a digest's text ("sha256:<hex>"): the hexadecimal digits, into the hash object that its
// kind belongs in (ECS's for SHA-256, ours for XXH3); nothing for bytes that were not read.
void AddDigest(const ChangeEventLines::JsonObjects& hashes, std::string_view contents) {
  std::optional<DigestKind> kind = DigestKindOf(contents);
  std::string_view digits = contents.substr(contents.find(':') + 1);
  if (!kind || digits.starts_with('!')) return;
  if (*kind == DigestKind::kSha256) hashes.ecs["sha256"] = digits;
  else hashes.ours["xxh3"] = digits;
}

// A change time in milliseconds since 1970, as times are converted; a crafted record's
// seconds past what milliseconds hold are held at the end of them.
FileTime FileTimeOf(const DeepFields& deep) {
  constexpr std::int64_t kMostSeconds = std::numeric_limits<FileTime>::max() / 1000 - 1;
  std::int64_t seconds = std::clamp(deep.changeSeconds, -kMostSeconds, kMostSeconds);
  return seconds * 1000 + static_cast<FileTime>(deep.changeNanoseconds / 1000000);
}

Json EventOf(ChangeAction action) {
  static constexpr const char* kActions[] = {"created", "updated", "deleted"};
  static constexpr const char* kTypes[] = {"creation", "change", "deletion"};
  auto index = static_cast<std::size_t>(action);
  return Json{{"kind", "event"}, {"category", Json::array({"file"})}, {"type", Json::array({kTypes[index]})},
              {"action", kActions[index]}};
}

}  // namespace

ChangeEventLines::ChangeEventLines(OutputFile& out, std::vector<Drive> drives, std::function<LocalTime()> clock)
    : out_(out), drives_(std::move(drives)), clock_(std::move(clock)), hostName_(MachineHostName()) {}

const Drive* ChangeEventLines::DriveOf(std::string_view path) const {
  for (const Drive& drive : drives_)
    if (!path.empty() && drive.letter == path.front()) return &drive;
  return nullptr;
}

// Mode, owner, group, inode and change time of deep into ECS's object (a link's target too),
// its digest into the hash object there or, for XXH3, into ours; the numbers that ECS keeps
// as keywords as strings.
void ChangeEventLines::AddDeepValues(const JsonObjects& into, const DeepFields& deep) {
  Json& object = into.ecs;
  object["mode"] = OctalText(deep.mode & kPermissionBits, 4);
  object["uid"] = std::to_string(deep.owner);
  object["gid"] = std::to_string(deep.group);
  if (const std::optional<std::string>& owner = NameOf(userNames_, deep.owner, UserNameOf))
    object["owner"] = JsonNameText(*owner, NameForm::kHost);
  if (const std::optional<std::string>& group = NameOf(groupNames_, deep.group, GroupNameOf))
    object["group"] = JsonNameText(*group, NameForm::kHost);
  object["inode"] = std::to_string(deep.inode);
  if (Json changed = IsoText(zone_.Of(FileTimeOf(deep)), zone_); !changed.is_null()) object["ctime"] = std::move(changed);
  if (deep.IsLink()) object["target_path"] = JsonNameText(deep.linkTarget, NameForm::kHost);
  Json hash = Json::object();
  AddDigest({.ecs = hash, .ours = into.ours}, deep.contents);
  if (!hash.empty()) object["hash"] = std::move(hash);
}

const std::optional<std::string>& ChangeEventLines::NameOf(AccountNames& names, std::uint32_t number,
                                                           std::optional<std::string> (*lookUp)(std::uint32_t)) {
  auto known = names.find(number);
  if (known == names.end()) known = names.emplace(number, lookUp(number)).first;
  return known->second;
}

void ChangeEventLines::Found(ChangeAction action, std::string_view path, const DetailsLines& details,
                             const DeepState& deep) {
  Json foundAt = IsoText(clock_(), zone_);
  bool folder = path.ends_with('\\');
  const Drive* drive = DriveOf(path);
  std::optional<ProgramPathParts> parts = SplitProgramPath(std::string(path));
  Json file;
  if (drive && parts)
    file["path"] = JsonNameText(HostPathUnder(drive->mountPoint, parts->names, parts->trailingSeparator),
                                NameForm::kHost);
  file["type"] = folder ? "dir" : "file";
  Json mountPoint = drive ? Json(JsonNameText(drive->mountPoint, NameForm::kHost)) : Json();
  Json ours{{"path", JsonNameText(path, NameForm::kDrive)},
            {"drive", {{"letter", JsonNameText(path.substr(0, 2), NameForm::kDrive)}, {"mount_point", std::move(mountPoint)}}}};
  AddValues({.ecs = file, .ours = ours}, action == ChangeAction::kDeleted ? details.before : details.now, zone_);
  Json ourHash = Json::object();
  const DeepFields* deepNow = action == ChangeAction::kDeleted ? deep.recorded : deep.now;
  if (deepNow) AddDeepValues({.ecs = file, .ours = ourHash}, *deepNow);
  if (deepNow && deepNow->IsLink()) file["type"] = "symlink";
  if (!ourHash.empty()) ours["hash"] = std::move(ourHash);
  if (action == ChangeAction::kUpdated) {
    Json old = Json::object();
    AddValues({.ecs = old, .ours = old}, details.before, zone_);
    if (deep.recorded) {
      Json oldHash = Json::object();
      AddDeepValues({.ecs = old, .ours = oldHash}, *deep.recorded);
      if (!oldHash.empty()) old["hash"].update(oldHash);
    }
    ours["old"] = std::move(old);
  }
  if (deep.changed && !deep.changed->empty()) ours["changed"] = ChangedItems(*deep.changed);
  Json line{{"@timestamp", std::move(foundAt)}, {"event", EventOf(action)}, {"host", {{"name", JsonNameText(hostName_, NameForm::kHost)}}},
            {"ecs", {{"version", kEcsVersion}}}, {"file", std::move(file)}, {"driftmark", std::move(ours)}};
  pending_ += line.dump();
  pending_ += '\n';
  if (pending_.size() >= kBlockSize) Flush();
}

void ChangeEventLines::Flush() {
  if (pending_.empty()) return;
  out_.Write(pending_);
  pending_.clear();
}

}  // namespace driftmark
