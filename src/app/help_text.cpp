#include "app/help_text.h"

namespace driftmark {

QStringList HelpTextLines() { return {QStringLiteral("Welcome to Abbreviated Help for Driftmark v1.01")}; }

}  // namespace driftmark
