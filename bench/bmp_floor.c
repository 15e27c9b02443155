// SPDX-License-Identifier: MIT
// The floor a single run of vyr-render is measured against: a process that reads a program
// file whole and saves a BMP the way vyr-render saves one, running nothing.
//
//   bmp_floor PROGRAM OUT.bmp [PICTURE.bmp]
//
// Without PICTURE it writes the white 641 x 481 picture of 24 bits (bottom-up rows padded to
// four bytes, no resolution given), the same bytes as vyr-render -o OUT.bmp gives for an empty
// program; with PICTURE it reads that file whole and writes its bytes, so that for a drawn
// program it writes a file of the same size as vyr-render's. The save is vyr-render's: a new
// file beside OUT, written, flushed to the disk, renamed over OUT, and the folder flushed.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kWidth = 641, kHeight = 481, kRowBytes = (kWidth * 3 + 3) / 4 * 4, kHeaderBytes = 54 };

static unsigned char* ReadWhole(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  struct stat st;
  unsigned char* bytes = NULL;
  if (fstat(fd, &st) == 0 && (bytes = malloc((size_t)st.st_size + 1)) != NULL) {
    size_t got = 0;
    ssize_t n;
    while ((n = read(fd, bytes + got, (size_t)st.st_size + 1 - got)) > 0) got += (size_t)n;
    *size = got;
  }
  close(fd);
  return bytes;
}

static void Put32(unsigned char* at, uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = (unsigned char)(v >> (8 * k));
}

static unsigned char* WhitePicture(size_t* size) {
  const uint32_t pixels = (uint32_t)kRowBytes * kHeight;
  *size = kHeaderBytes + pixels;
  unsigned char* bmp = calloc(1, *size);
  if (bmp == NULL) return NULL;
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp + 2, (uint32_t)*size);
  Put32(bmp + 10, kHeaderBytes);
  Put32(bmp + 14, 40);
  Put32(bmp + 18, kWidth);
  Put32(bmp + 22, kHeight);
  bmp[26] = 1;
  bmp[28] = 24;
  Put32(bmp + 34, pixels);
  for (int y = 0; y < kHeight; ++y) memset(bmp + kHeaderBytes + (size_t)y * kRowBytes, 0xFF, kWidth * 3);
  return bmp;
}

static int Save(const char* path, const unsigned char* bytes, size_t size) {
  const char* slash = strrchr(path, '/');
  const size_t folderLength = slash == NULL ? 0 : (size_t)(slash - path) + 1;
  char temporary[4096];
  if (folderLength + 20 > sizeof temporary) return -1;
  memcpy(temporary, path, folderLength);
  strcpy(temporary + folderLength, ".floor-save-XXXXXX");
  const int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) return -1;
  size_t put = 0;
  while (put < size) {
    const ssize_t n = write(fd, bytes + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += (size_t)n;
  }
  const int synced = fsync(fd);
  if (close(fd) != 0 || synced != 0 || put != size || rename(temporary, path) != 0) {
    unlink(temporary);
    return -1;
  }
  char folder[4096] = ".";
  if (folderLength > 0) {
    memcpy(folder, path, folderLength);
    folder[folderLength] = '\0';
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: bmp_floor PROGRAM OUT.bmp [PICTURE.bmp]\n");
    return 2;
  }
  size_t programSize = 0;
  unsigned char* program = ReadWhole(argv[1], &programSize);
  if (program == NULL) {
    fprintf(stderr, "bmp_floor: cannot read %s\n", argv[1]);
    return 2;
  }
  size_t size = 0;
  unsigned char* picture = argc == 4 ? ReadWhole(argv[3], &size) : WhitePicture(&size);
  if (picture == NULL || Save(argv[2], picture, size) != 0) {
    fprintf(stderr, "bmp_floor: cannot write %s\n", argv[2]);
    return 2;
  }
  free(picture);
  free(program);
  return 0;
}
