/*
 * Renders the outcome of a run as Prometheus text or as one line of JSON. MetricsText makes an
 * Exposition, whose constructor fixes the labels that its series share, adds the gauges in turn
 * and takes the text; JsonSummary fills an object and dumps it. They treat a missing section count
 * differently: its gauge is left out, while its JSON key stays, with null.
 */
#include "cli/run_summary.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "cli/escaped_text.h"

namespace driftmark {
namespace {

// A label's value with backslash, double quote and line feed escaped, as the format asks.
std::string LabelValue(const std::string& text) {
  // The text is gone through once, so the backslashes put in are not escaped again: a"b becomes
  // a\"b.
  return EscapedText(text, {{'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}});
}

// Decimal with three places, whatever the locale.
std::string Seconds(double seconds) {
  char text[64];
  // No terminating null is written, so the string is cut at the returned end. 2.5 gives "2.500".
  std::to_chars_result end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
  return std::string(text, end.ptr);
}

// A gauge's name and its help text.
struct Metric {
  std::string name;
  std::string help;
};

// A label of a series's own, such as a key's fingerprint.
struct Label {
  std::string name;
  std::string value;
};

// Collects the text as gauges are added. Each call that writes a gauge writes its HELP and TYPE
// lines too, which the format allows once per name, so a metric must be added in a single call.
class Exposition {
 public:
  explicit Exposition(const RunSummary& summary)
      : labels_("command=\"" + LabelValue(summary.command) + "\",drive=\"" + LabelValue(summary.drive) +
                "\",mount_point=\"" + LabelValue(summary.mountPoint) + "\"") {}

  void Gauge(const Metric& metric, const std::string& value) {
    Head(metric);
    Series(metric.name, "", value);
  }
  // Without a value not even the head is written, so a section that was not wanted cannot be taken
  // for a count of zero.
  void Gauge(const Metric& metric, std::optional<std::int64_t> value) {
    if (value) Gauge(metric, std::to_string(*value));
  }
  // One series for each kind of deep change, told apart by a label "kind".
  void Gauge(const Metric& metric, const DeepChangeCounts& counts) {
    // One head for the whole group, since the format wants the series of a metric together under
    // it.
    Head(metric);
    // The index serves both as the enum's value and as the place in entries, so the kinds must run
    // from 0 without gaps.
    for (std::size_t kind = 0; kind < kDeepChangeKinds; ++kind)
      Series(metric.name, ",kind=\"" + std::string(DeepChangeKindName(static_cast<DeepChangeKind>(kind))) + "\"",
             std::to_string(counts.entries[kind]));
  }
  // One series with a label of its own.
  void LabelledGauge(const Metric& metric, const Label& label, const std::string& value) {
    Head(metric);
    // The comma can be written unconditionally because the shared labels are never empty. The
    // value is escaped here; the label's name is not.
    Series(metric.name, "," + label.name + "=\"" + LabelValue(label.value) + "\"", value);
  }
  const std::string& Text() const { return text_; }

 private:
  void Head(const Metric& metric) {
    // The help text goes in as it is, so it must hold no line feed or backslash.
    text_ += "# HELP " + metric.name + " " + metric.help + "\n# TYPE " + metric.name + " gauge\n";
  }
  void Series(const std::string& name, const std::string& moreLabels, const std::string& value) {
    // Gives, for example, driftmark_new_entries{command="changes",drive="C:",mount_point="/"} 12.
    text_ += name + "{" + labels_ + moreLabels + "} " + value + "\n";
  }

  std::string labels_;
  std::string text_;
};

nlohmann::ordered_json CountOrNull(std::optional<std::int64_t> count) {
  // A count of 0 stays 0; only an absent one becomes null.
  return count ? nlohmann::ordered_json(*count) : nlohmann::ordered_json(nullptr);
}

// {"contents":0,"mode":1,...}.
nlohmann::ordered_json CountsByKind(const DeepChangeCounts& counts) {
  nlohmann::ordered_json byKind = nlohmann::ordered_json::object();
  for (std::size_t kind = 0; kind < kDeepChangeKinds; ++kind)
    byKind[std::string(DeepChangeKindName(static_cast<DeepChangeKind>(kind)))] = counts.entries[kind];
  return byKind;
}

}  // namespace

std::string MetricsText(const RunSummary& summary) {
  Exposition metrics(summary);
  metrics.Gauge({.name = "driftmark_new_entries", .help = "Files and folders that the last run listed as new."},
                summary.counts.newEntries);
  metrics.Gauge({.name = "driftmark_modified_entries", .help = "Files that the last run listed as modified."},
                summary.counts.modifiedEntries);
  // Tested here because the overload for kinds takes the counts themselves, not an optional.
  if (summary.counts.deepChanges)
    metrics.Gauge({.name = "driftmark_deep_changed_entries",
                   .help = "Files and folders that the last run listed as modified whose deep record shows a change "
                           "of the kind."},
                  *summary.counts.deepChanges);
  metrics.Gauge(
      {.name = "driftmark_deleted_entries", .help = "Files and folders that the last run listed as deleted."},
      summary.counts.deletedEntries);
  metrics.Gauge({.name = "driftmark_folders_not_checked",
                 .help = "Folders that the last run's report names as not read fully or not checked."},
                summary.foldersNotChecked);
  if (summary.walked) {
    metrics.Gauge({.name = "driftmark_walked_files", .help = "Files that the last run found on the drive."},
                  summary.walked->files);
    metrics.Gauge({.name = "driftmark_walked_folders",
                   .help = "Folders that the last run found on the drive, its root included."},
                  summary.walked->folders);
  }
  // A gauge's value must be a number, so the fingerprint travels as a label beside a constant 1.
  if (!summary.signedBy.empty())
    metrics.LabelledGauge(
        {.name = "driftmark_snapshot_signed",
         .help = "1: the snapshot was signed, or its signature verified, by the key of the fingerprint."},
        {.name = "fingerprint", .value = summary.signedBy}, "1");
  metrics.Gauge({.name = "driftmark_scan_duration_seconds", .help = "How long the last run's scan took."},
                Seconds(summary.durationSeconds));
  metrics.Gauge({.name = "driftmark_scan_end_timestamp_seconds",
                 .help = "When the last run's scan ended, in seconds since 1970."},
                Seconds(summary.endedAt));
  // Text returns a reference into metrics, which ends with this function; returning by value
  // copies the string first.
  return metrics.Text();
}

std::string JsonSummary(const std::string& reportPath, const ChangeCounts& counts, std::size_t foldersNotChecked,
                        const std::string& signedBy) {
  // The ordered kind keeps the keys as inserted, so the order of the assignments below is the
  // order in the line.
  nlohmann::ordered_json summary;
  summary["report"] = reportPath;
  summary["new"] = CountOrNull(counts.newEntries);
  summary["modified"] = CountOrNull(counts.modifiedEntries);
  summary["deleted"] = CountOrNull(counts.deletedEntries);
  summary["not_checked"] = foldersNotChecked;
  // Only where there is something to count: a line without a deep record is as it always was.
  if (counts.deepChanges) summary["changed"] = CountsByKind(*counts.deepChanges);
  if (!signedBy.empty()) summary["signed_by"] = signedBy;
  // An indent of -1 keeps all on one line. The replace handler puts U+FFFD for invalid UTF-8,
  // where the default handler would throw.
  return summary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace driftmark
