#pragma once

#include <string>

#include "random.h"

namespace driftmark::bench {

// Names like a real disk's: one to three words (now and then many), in lower, title or upper
// case, joined by blanks, underscores, hyphens, dots or nothing, often with a number, mostly
// with an extension for files; some hidden, some with UTF-8 words.
std::string MakeFileName(Random& random);
std::string MakeFolderName(Random& random);

// ASCII letters folded to lower case: two names equal under it would compare equal in the
// program's case-insensitive order, so the generator makes such twins in one folder only on
// purpose.
std::string FoldedCase(const std::string& name);

// The name in other letter case, as a copy or a download from another system would give it:
// folded to lower case where it holds a capital, else with its first ASCII letter capitalized.
// Empty when the name holds no ASCII letter.
std::string CaseTwin(const std::string& name);

}  // namespace driftmark::bench
