/*
 * Escapes and unescapes words through libmount, freeing its malloc'ed results; where it returns
 * null, the word comes back as given.
 */
#include "platform/mount_words.h"

#include <libmount/libmount.h>

#include <cstdlib>
#include <memory>

namespace driftmark {

std::string MountWordEscaped(const std::string& word) {
  std::unique_ptr<char, void (*)(void*)> text(mnt_mangle(word.c_str()), std::free);
  return text ? text.get() : word;
}

std::string MountWordUnescaped(std::string_view word) {
  // A string_view need not end in the zero byte that mnt_unmangle reads up to.
  std::string escaped(word);
  std::unique_ptr<char, void (*)(void*)> text(mnt_unmangle(escaped.c_str()), std::free);
  return text ? text.get() : escaped;
}

}  // namespace driftmark
