/* The least work any program that writes these lists has to do, to time
 * velkaro against: every entry of every area directory read and its
 * status taken, every FILES.BBS read whole, and as many bytes written as the
 * program wrote to its four outputs, each synced, as the program syncs
 * them before it puts them in place.
 *
 *     floor [-2] OUTDIR LISTING NEWFILES CATALOGUE SEARCH DIR...
 *
 * LISTING to SEARCH are byte counts; the files are written in OUTDIR. A DIR
 * of "-" reads the directories from standard input, one a line (more than
 * a command line holds). With -2 the status of a directory's entries is
 * taken by two threads, each half of them, once a directory has 512
 * entries: the floor of a program that uses both cores. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBuffer = 1 << 16, kSharedFrom = 512 };
static char buffer[kBuffer];
static int twothreads;

static void fail(const char *what, const char *path) {
  perror(path);
  fprintf(stderr, "floor: %s failed\n", what);
  exit(1);
}

struct names {
  int fd;
  char **name;
  size_t from, to;
};

static void *statnames(void *arg) {
  struct names *part = arg;
  struct stat st;
  for (size_t i = part->from; i < part->to; ++i)
    if (fstatat(part->fd, part->name[i], &st, 0) != 0) fail("fstatat", part->name[i]);
  return NULL;
}

static void readarea(const char *path) {
  DIR *dir = opendir(path);
  if (!dir) fail("opendir", path);
  int fd = dirfd(dir);
  struct dirent *entry;
  char **name = NULL;
  size_t count = 0, room = 0;
  while ((entry = readdir(dir)) != NULL) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (count == room) {
      room = room ? 2 * room : 64;
      name = realloc(name, room * sizeof *name);
      if (!name) fail("realloc", path);
    }
    name[count++] = strdup(entry->d_name);
  }
  struct names whole = {fd, name, 0, count};
  if (twothreads && count >= kSharedFrom) {
    struct names first = {fd, name, 0, count / 2};
    pthread_t helper;
    if (pthread_create(&helper, NULL, statnames, &first) != 0) fail("pthread_create", path);
    whole.from = count / 2;
    statnames(&whole);
    pthread_join(helper, NULL);
  } else {
    statnames(&whole);
  }
  for (size_t i = 0; i < count; ++i) free(name[i]);
  free(name);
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
  if (argc > 1 && strcmp(argv[1], "-2") == 0) {
    twothreads = 1;
    --argc;
    ++argv;
  }
  if (argc < 6) {
    fprintf(stderr, "usage: floor [-2] OUTDIR LISTING NEWFILES CATALOGUE SEARCH DIR...\n");
    return 2;
  }
  for (int i = 6; i < argc; ++i) {
    if (strcmp(argv[i], "-") != 0) {
      readarea(argv[i]);
      continue;
    }
    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
      line[strcspn(line, "\n")] = '\0';
      if (line[0]) readarea(line);
    }
  }
  writeout(argv[1], "listing", atoll(argv[2]), 1);
  writeout(argv[1], "newfiles", atoll(argv[3]), 1);
  writeout(argv[1], "catalogue", atoll(argv[4]), 1);
  writeout(argv[1], "search", atoll(argv[5]), 1);
  return 0;
}
