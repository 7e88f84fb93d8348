/*
 * Joins path and reason into the exception's message, before either is moved into its own field.
 */
#include "platform/io_error.h"

#include <cstring>

namespace driftmark {

IoError::IoError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

IoError::IoError(std::string path, int error) : IoError(std::move(path), std::strerror(error)) {}

}  // namespace driftmark
