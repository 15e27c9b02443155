// SPDX-License-Identifier: MIT
#include "classifier.h"

#include "keywords.h"

namespace vyr {

TStatementKind ClassifyStatement(std::string_view line) {
  // The first entry of kKeywords, in table order, whose prefix starts the line wins.
  for (const TKeyword& k : kKeywords)
    if (line.starts_with(k.prefix)) return k.kind;
  return skUnknown;
}

}  // namespace vyr
