// SPDX-License-Identifier: MIT
// VYR_ASSERT: a promise a caller makes that keeps memory safe or a result right, such as a
// palette index below eight or a pixel inside the picture. A broken promise stops the
// program at once with the place and the condition, instead of reading past the end of an
// array. The checks sit where a promise is taken, never inside a loop over pixels, so they
// cost nothing measurable and stay on in every build, NDEBUG or not.
#pragma once

namespace vyr {

[[noreturn]] void ContractFailed(const char* condition, const char* file, int line);

}  // namespace vyr

#define VYR_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::vyr::ContractFailed(#condition, __FILE__, __LINE__))
