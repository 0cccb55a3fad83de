/* The least work any program that writes these lists has to do, to time
 * velkaro against: every entry of every area directory read and its
 * status taken, every FILES.BBS read whole, and as many bytes written as the
 * program wrote to its four outputs, each synced, as the program syncs
 * them before it puts them in place.
 *
 *     floor OUTDIR LISTING NEWFILES CATALOGUE SEARCH DIR...
 *
 * LISTING to SEARCH are byte counts; the files are written in OUTDIR. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBuffer = 1 << 16 };
static char buffer[kBuffer];

static void fail(const char *what, const char *path) {
  perror(path);
  fprintf(stderr, "floor: %s failed\n", what);
  exit(1);
}

static void readarea(const char *path) {
  DIR *dir = opendir(path);
  if (!dir) fail("opendir", path);
  int fd = dirfd(dir);
  struct dirent *entry;
  struct stat st;
  while ((entry = readdir(dir)) != NULL) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (fstatat(fd, entry->d_name, &st, 0) != 0) fail("fstatat", entry->d_name);
  }
  int list = openat(fd, "FILES.BBS", O_RDONLY);
  closedir(dir);
  if (list < 0) fail("open", "FILES.BBS");
  ssize_t got;
  while ((got = read(list, buffer, kBuffer)) > 0) {
  }
  if (got < 0) fail("read", "FILES.BBS");
  close(list);
}

static void writeout(const char *outdir, const char *name, long long bytes, int sync) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", outdir, name);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("open", path);
  memset(buffer, 'x', kBuffer);
  while (bytes > 0) {
    size_t chunk = bytes < kBuffer ? (size_t)bytes : kBuffer;
    ssize_t done = write(fd, buffer, chunk);
    if (done <= 0) fail("write", path);
    bytes -= done;
  }
  if (sync && fsync(fd) != 0) fail("fsync", path);
  close(fd);
}

int main(int argc, char **argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: floor OUTDIR LISTING NEWFILES CATALOGUE SEARCH DIR...\n");
    return 2;
  }
  for (int i = 6; i < argc; ++i) readarea(argv[i]);
  writeout(argv[1], "listing", atoll(argv[2]), 1);
  writeout(argv[1], "newfiles", atoll(argv[3]), 1);
  writeout(argv[1], "catalogue", atoll(argv[4]), 1);
  writeout(argv[1], "search", atoll(argv[5]), 1);
  return 0;
}
