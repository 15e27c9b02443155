// SPDX-License-Identifier: MIT
// A shared library opened at its first use instead of at the program's start, so that a run
// that never needs it (a program without text, a picture saved as BMP) neither maps it nor
// pays for its relocations and those of the libraries it brings.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "types.h"

namespace vyr {

// Takes one function of an opened library; `all` turns false when the library lacks it.
template <class TFunction>
void TakeFunction(void* handle, const char* name, TFunction& function, bool& all) {
  function = reinterpret_cast<TFunction>(dlsym(handle, name));
  all = all && function != nullptr;
}

// The functions of a library, taken by `take` when the library is first needed and kept for
// the program's life. A failure throws TVyrError, its message beginning with `purpose`, and
// is kept, as loading again would fail the same way.
template <class TFunctions>
const TFunctions& LoadedLibrary(const char* soname, const char* purpose, const char* package,
                                void (*take)(TFunctions&, void*, bool&)) {
  static TFunctions functions;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [&] {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failure = std::string(purpose) + "ライブラリー " + soname + " がありません。パッケージ " + package +
                " を入れてください";
      return;
    }
    bool all = true;
    take(functions, handle, all);
    if (!all) failure = std::string(purpose) + "ライブラリー " + soname + " に必要な関数がありません";
  });
  if (!failure.empty()) throw TVyrError(failure);
  return functions;
}

}  // namespace vyr
