// SPDX-License-Identifier: MIT
#include "contract.h"

#include <cstdio>
#include <cstdlib>

namespace vyr {

// Flushes before aborting, since std::abort need not flush stdio buffers and the message could be
// lost.
void ContractFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken contract: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace vyr
