#pragma once

#include <string>

#include "tree_plan.h"

namespace driftmark::bench {

// Creates the planned tree in the empty or missing folder root: every folder, then every
// file as a sparse file of its planned size (no data blocks) with its planned last-write
// time. Throws std::runtime_error naming the path and the reason.
void WriteTree(const TreePlan& plan, const std::string& root);

// One sparse file in an open folder, with the given last-write time; creating it fails when
// the name exists.
void WriteSparseFile(int folderDescriptor, const std::string& name, std::uint64_t size, std::int64_t lastWriteMs,
                     const std::string& pathForErrors);

// Removes a folder with everything in it; a missing folder is no error.
void RemoveTree(const std::string& path);

// Throws std::runtime_error naming what and the reason held in errno.
[[noreturn]] void ThrowSystemError(const std::string& what);

}  // namespace driftmark::bench
