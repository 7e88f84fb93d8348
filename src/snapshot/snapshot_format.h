#pragma once

#include <cstddef>
#include <string_view>

namespace driftmark {

// What the writer of a snapshot and its readers agree on.

// A file's entry line is kFileLabel + its path, and its details line follows; a folder's
// entry line is kFolderLabel + its path. Line 3 of a snapshot is its drive root's folder entry.
inline constexpr std::string_view kFileLabel = "File: ";
inline constexpr std::string_view kFolderLabel = "Directory: ";

// A details line: "FS: 512 [-R---A---] CD: 5-1-2003 CDTime: 9:7:3:120 MD: 19-6-2003 MDTime: 14:30:5:0".
// Its labels, and the places of its values among its blank-separated tokens.
inline constexpr std::string_view kSizeLabel = "FS: ";
inline constexpr std::string_view kCreationDateLabel = " CD: ";
inline constexpr std::string_view kCreationTimeLabel = " CDTime: ";
inline constexpr std::string_view kLastWriteDateLabel = " MD: ";
inline constexpr std::string_view kLastWriteTimeLabel = " MDTime: ";
enum DetailsToken : std::size_t {
  kSizeToken = 1,
  kAttributesToken = 2,
  kCreationDateToken = 4,
  kCreationTimeToken = 6,
  kLastWriteDateToken = 8,
  kLastWriteTimeToken = 10,
};

}  // namespace driftmark
