#include "cli/run_summary.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "cli/escaped_text.h"

namespace driftmark {
namespace {

// A label's value with backslash, double quote and line feed escaped, as the format asks.
std::string LabelValue(const std::string& text) {
  return EscapedText(text, {{'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}});
}

// Decimal with three places, whatever the locale.
std::string Seconds(double seconds) {
  char text[64];
  std::to_chars_result end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3);
  return std::string(text, end.ptr);
}

class Exposition {
 public:
  explicit Exposition(const RunSummary& summary)
      : labels_("{command=\"" + LabelValue(summary.command) + "\",drive=\"" + LabelValue(summary.drive) +
                "\",mount_point=\"" + LabelValue(summary.mountPoint) + "\"}") {}

  void Gauge(const std::string& name, const std::string& help, const std::string& value) {
    text_ += "# HELP " + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + labels_ + " " + value + "\n";
  }
  void Gauge(const std::string& name, const std::string& help, std::optional<std::int64_t> value) {
    if (value) Gauge(name, help, std::to_string(*value));
  }
  const std::string& Text() const { return text_; }

 private:
  std::string labels_;
  std::string text_;
};

nlohmann::ordered_json CountOrNull(std::optional<std::int64_t> count) {
  return count ? nlohmann::ordered_json(*count) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string MetricsText(const RunSummary& summary) {
  Exposition metrics(summary);
  metrics.Gauge("driftmark_new_entries", "Files and folders that the last run listed as new.",
                summary.counts.newEntries);
  metrics.Gauge("driftmark_modified_entries", "Files that the last run listed as modified.",
                summary.counts.modifiedEntries);
  metrics.Gauge("driftmark_deleted_entries", "Files and folders that the last run listed as deleted.",
                summary.counts.deletedEntries);
  metrics.Gauge("driftmark_folders_not_checked",
                "Folders that the last run's report names as not read fully or not checked.",
                summary.foldersNotChecked);
  if (summary.walked) {
    metrics.Gauge("driftmark_walked_files", "Files that the last run found on the drive.", summary.walked->files);
    metrics.Gauge("driftmark_walked_folders", "Folders that the last run found on the drive, its root included.",
                  summary.walked->folders);
  }
  metrics.Gauge("driftmark_scan_duration_seconds", "How long the last run's scan took.",
                Seconds(summary.durationSeconds));
  metrics.Gauge("driftmark_scan_end_timestamp_seconds", "When the last run's scan ended, in seconds since 1970.",
                Seconds(summary.endedAt));
  return metrics.Text();
}

std::string JsonSummary(const std::string& reportPath, const ChangeCounts& counts, std::size_t foldersNotChecked) {
  nlohmann::ordered_json summary;
  summary["report"] = reportPath;
  summary["new"] = CountOrNull(counts.newEntries);
  summary["modified"] = CountOrNull(counts.modifiedEntries);
  summary["deleted"] = CountOrNull(counts.deletedEntries);
  summary["not_checked"] = foldersNotChecked;
  return summary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace driftmark
