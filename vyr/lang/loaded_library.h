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
// the program's life. A failure throws TVyrError with the message `tell` gives, tell(true)
// for a library that is missing and tell(false) for one that lacks a function; it is kept, as
// loading again would fail the same way. The messages are made only on a failure.
template <class TFunctions, class TTell>
const TFunctions& LoadedLibraryTelling(const char* soname, TTell tell, void (*take)(TFunctions&, void*, bool&)) {
  static TFunctions functions;
  static std::string failure;
  static std::once_flag once;
  std::call_once(once, [&] {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failure = tell(true);
      return;
    }
    bool all = true;
    take(functions, handle, all);
    if (!all) failure = tell(false);
  });
  if (!failure.empty()) throw TVyrError(failure);
  return functions;
}

// The same, with the message the error window shows, beginning with `purpose` and naming the
// package that holds the library.
template <class TFunctions>
const TFunctions& LoadedLibrary(const char* soname, const char* purpose, const char* package,
                                void (*take)(TFunctions&, void*, bool&)) {
  return LoadedLibraryTelling<TFunctions>(
      soname,
      [=](bool missing) {
        return missing ? std::string(purpose) + "ライブラリー " + soname + " がありません。パッケージ " + package +
                             " を入れてください"
                       : std::string(purpose) + "ライブラリー " + soname + " に必要な関数がありません";
      },
      take);
}

}  // namespace vyr
