// Reading the directories of the areas to come while the current one is
// indexed and written.
#ifndef VELKARO_LISTING_READAHEAD_H_
#define VELKARO_LISTING_READAHEAD_H_

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "entries/filetable.h"
#include "host/fs.h"
#include "host/threads.h"
#include "listing/loadfiles.h"

namespace listing {

// Reads the directories asked for, in the order asked, as `loadfiles` does,
// on threads of its own a few directories ahead of the one taken: looking
// up a directory's files is most of a run's time, and the work on the area
// before can be done meanwhile (make bench: the board of 120,000 files).
// The threads start once two directories wait. A file system that can't be
// called from two threads at once, or a thread that can't be had, reads
// each directory when it is taken, and so does a board of one area. Memory
// stays bounded: the threads stop once the directories read and not yet
// taken hold a full table of files, or a few areas.
class DirectoryReader {
 public:
  explicit DirectoryReader(host::Fs& fs);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  void ask(std::string hostdir);
  // Fills `table` with the files of the oldest directory asked for and not
  // yet taken, which there must be, its dates made local by `days`; what
  // loadfiles returns for it.
  leftout take(entries::filetable& table, host::LocalDays& days);

 private:
  // The threads only list a directory: the dates are made local time by
  // the take, which the threads have no need to wait for. `done` is the
  // mutex's; `listed` and `failure` belong to the thread that begins the
  // directory until it is done, and to the take after.
  struct askeddir {
    std::string hostdir;
    bool done = false;
    std::optional<host::FileList> listed;
    std::exception_ptr failure;  // out of memory on the thread
  };

  // Reached through `workers_`, under the mutex; `thread` is joined
  // without it, once the threads are stopping.
  struct worker {
    std::thread thread;
    host::CondVar wake;
    bool waiting = false;
  };

  // Starts the threads.
  void startworkers() REQUIRES(mutex_);
  void work(size_t index);
  // Whether thread `index` may begin a directory now.
  bool mayread(size_t index) const REQUIRES(mutex_);
  // Wakes the threads that wait and may read.
  void wakeworkers() REQUIRES(mutex_);
  // The first directory asked for that no thread has begun, when there is
  // room ahead for it; null otherwise.
  askeddir* nexttoread() REQUIRES(mutex_);
  // Whether a take that waits may go on.
  bool enoughread() REQUIRES(mutex_);

  host::Fs& fs_;
  host::Threads& threads_;
  host::Mutex mutex_;
  host::CondVar read_;                             // a take waits on it for a directory read
  std::deque<askeddir> asked_ GUARDED_BY(mutex_);  // oldest first; the begun ones before the others
  size_t startedahead_ GUARDED_BY(mutex_) = 0;     // directories begun and not taken
  size_t doneahead_ GUARDED_BY(mutex_) = 0;        // of them, those read
  size_t filesahead_ GUARDED_BY(mutex_) = 0;       // files in those
  bool lastlarge_ GUARDED_BY(mutex_) = false;      // the directory read last was large
  bool mainwaiting_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  // The threads are yet to be started, on a file system that allows them.
  bool maystart_ GUARDED_BY(mutex_);
  std::vector<std::unique_ptr<worker>> workers_ GUARDED_BY(mutex_);
};

}  // namespace listing

#endif  // VELKARO_LISTING_READAHEAD_H_
