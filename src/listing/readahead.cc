#include "listing/readahead.h"

#include <algorithm>
#include <system_error>
#include <utility>


namespace listing {

namespace {

// Directories read ahead and not yet taken, at most: enough that the
// threads seldom wait on a board of many small areas (make bench: the
// 20,000 areas of 5 files).
constexpr size_t kAreasAhead = 8;
// Directories read before a take that waits is woken, at most.
constexpr size_t kAreasWoken = 4;
// Threads that list directories. While one reads a large directory's
// names, which one thread does alone, the other's lookups keep the second
// core at work; so the second takes part only after a large directory: on
// small ones three threads on two cores would slow each other (make bench:
// the board of 120,000 files gains by the second, the 20,000 areas of 5
// files lose nothing).
constexpr size_t kThreads = 2;
constexpr size_t kLargeDirectory = 512;

}  // namespace

DirectoryReader::DirectoryReader(host::Fs& fs) : fs_(fs), threads_(fs.threads()), maystart_(fs.threadsafe()) {}

void DirectoryReader::startworkers() {
  maystart_ = false;
  // The threads begin by taking the lock, which the caller holds: they
  // find the list of workers whole.
  for (size_t i = 0; i < kThreads; ++i) {
    workers_.push_back(std::make_unique<worker>());
    try {
      workers_.back()->thread = threads_.start([this, i] { work(i); });
    } catch (const std::system_error&) {
      // Fewer threads, or none: then each directory is read when it is taken.
      workers_.pop_back();
      break;
    }
  }
}

DirectoryReader::~DirectoryReader() {
  // `workers_` is changed only by the first ask that finds two
  // directories, which is over.
  if (workers_.empty()) return;
  {
    host::Lock lock(mutex_);
    stopping_ = true;
  }
  for (auto& each : workers_) each->wake.notify_one();
  for (auto& each : workers_) threads_.join(each->thread);
}

void DirectoryReader::wakeworkers() {
  for (size_t i = 0; i < workers_.size(); ++i)
    if (workers_[i]->waiting && mayread(i)) workers_[i]->wake.notify_one();
}

void DirectoryReader::ask(std::string hostdir) {
  host::Lock lock(mutex_);
  asked_.emplace_back().hostdir = std::move(hostdir);
  // The threads pay only with a directory to read ahead of the one taken
  // next: on a board of one area (`make bench`'s one big FILES.BBS and one
  // big folder) they would list its directory while the take waits, two
  // threads started for nothing.
  if (maystart_ && asked_.size() >= 2) startworkers();
  wakeworkers();
}

leftout DirectoryReader::take(entries::filetable& table, host::LocalDays& days) {
  host::Lock lock(mutex_);
  if (workers_.empty()) {
    std::string hostdir = std::move(asked_.front().hostdir);
    asked_.pop_front();
    lock.unlock();
    return loadfiles(fs_, hostdir, table, days);
  }
  if (!asked_.front().done) {
    mainwaiting_ = true;
    while (!enoughread()) threads_.wait(read_, mutex_);
    mainwaiting_ = false;
  }
  askeddir read = std::move(asked_.front());
  asked_.pop_front();
  --startedahead_;
  --doneahead_;
  filesahead_ -= read.listed ? read.listed->files.size() : 0;
  // The threads, once they wait for room, are woken when half the room is
  // free, not at every take: on a board of small areas that would be a
  // wake-up per area (make bench: the 20,000 areas of 5 files).
  if (startedahead_ <= kAreasAhead / 2) wakeworkers();
  lock.unlock();
  if (read.failure) std::rethrow_exception(read.failure);
  return intotable(std::move(read.listed), table, days);
}

bool DirectoryReader::enoughread() {
  // A take that has to wait is woken once a few directories are read, or
  // as many as the threads read ahead: on a board of small areas it would
  // otherwise be woken for each (make bench: the 20,000 areas of 5 files).
  return asked_.front().done && (doneahead_ >= std::min(kAreasWoken, asked_.size()) || nexttoread() == nullptr);
}

DirectoryReader::askeddir* DirectoryReader::nexttoread() {
  // The directories begun come first in the queue.
  if (startedahead_ == asked_.size() || startedahead_ >= kAreasAhead || filesahead_ >= entries::kMaxFiles)
    return nullptr;
  return &asked_[startedahead_];
}

bool DirectoryReader::mayread(size_t index) const { return index == 0 || lastlarge_; }

void DirectoryReader::work(size_t index) {
  host::Lock lock(mutex_);
  worker& self = *workers_[index];
  for (;;) {
    askeddir* next = nullptr;
    self.waiting = true;
    while (!stopping_ && !(mayread(index) && (next = nexttoread()) != nullptr)) threads_.wait(self.wake, mutex_);
    self.waiting = false;
    if (stopping_) return;
    ++startedahead_;
    // Asks only add to the back of the queue and takes only remove read
    // directories from its front, so `next` stays in place meanwhile.
    lock.unlock();
    try {
      next->listed = listdirectory(fs_, next->hostdir);
    } catch (...) {
      next->failure = std::current_exception();
    }
    lock.lock();
    next->done = true;
    ++doneahead_;
    filesahead_ += next->listed ? next->listed->files.size() : 0;
    lastlarge_ = next->listed && next->listed->files.size() + next->listed->beyond >= kLargeDirectory;
    if (lastlarge_) wakeworkers();
    if (mainwaiting_ && enoughread()) read_.notify_one();
  }
}

}  // namespace listing
