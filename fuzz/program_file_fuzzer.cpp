// SPDX-License-Identifier: MIT
// The program-file reader and writer on any bytes.
//
// Checks that reading gives the text of the rules (line ends all "\r\n", nothing after a zero
// byte, every other byte kept), that the file read from disk is the text of its bytes, that
// the text splits into a listing and joins back to itself, and that saving the text and
// reading it again loses nothing.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "check.h"
#include "files.h"
#include "lang.h"

namespace {

std::string folder;

using vyr::fuzz::Check;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The bytes with every line-end byte taken out, up to the first zero byte.
std::string WithoutLineEnds(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string out;
  for (char c : bytes)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Files go to memory where the system offers it: every input is written and read twice.
  const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/vyr-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  folder = pattern;
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = vyr::ProgramTextFromBytes(bytes);

  Check(text.find('\0') == std::string::npos, "no zero byte is read");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r')
      Check(i + 1 < text.size() && text[i + 1] == '\n', "a carriage return ends a line with a line feed");
    if (text[i] == '\n') Check(i > 0 && text[i - 1] == '\r', "a line feed follows a carriage return");
  }
  Check(WithoutLineEnds(text) == WithoutLineEnds(bytes), "every byte but the line ends is kept");
  Check(vyr::ProgramTextFromBytes(text) == text, "reading a text that was read changes nothing");
  Check(vyr::TTextListing(text).Text() == text, "the listing joins back to the text");

  const std::string original = folder + "/input.vyr";
  {
    std::FILE* f = std::fopen(original.c_str(), "wb");
    Check(f != nullptr, "the input file can be made");
    Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
          "the input file can be written");
  }
  Check(vyr::ReadProgramFile(original) == text, "the file reads as its bytes' text");

  const std::string saved = folder + "/saved.vyr";
  vyr::WriteProgramFile(saved, text);
  Check(vyr::ReadProgramFile(saved) == text, "a saved text reads back unchanged");
  return 0;
}
