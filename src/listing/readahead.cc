#include "listing/readahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "host/signals.h"

namespace listing {

namespace {

// Directories read ahead and not yet taken, at most: enough that the thread
// seldom waits on a board of many small areas.
constexpr size_t kAreasAhead = 8;
// Directories read before a take that waits is woken, at most.
constexpr size_t kAreasWoken = 4;

}  // namespace

DirectoryReader::DirectoryReader(host::Fs& fs) : fs_(fs) {
  if (!fs.threadsafe()) return;
  try {
    thread_ = host::startthread([this] { work(); });
  } catch (const std::system_error&) {
    // No thread to be had: each directory is read when it is taken.
  }
}

DirectoryReader::~DirectoryReader() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DirectoryReader::ask(std::string hostdir) {
  std::unique_lock<std::mutex> lock(mutex_);
  asked_.emplace_back().hostdir = std::move(hostdir);
  bool wake = workerwaiting_;
  lock.unlock();
  if (wake) changed_.notify_all();
}

leftout DirectoryReader::take(entries::filetable& table) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    std::string hostdir = std::move(asked_.front().hostdir);
    asked_.pop_front();
    lock.unlock();
    return loadfiles(fs_, hostdir, table);
  }
  if (!asked_.front().done) {
    mainwaiting_ = true;
    changed_.wait(lock, [&] { return enoughread(); });
    mainwaiting_ = false;
  }
  askeddir read = std::move(asked_.front());
  asked_.pop_front();
  --doneahead_;
  filesahead_ -= read.listed ? read.listed->files.size() : 0;
  // The thread, once it waits for room, is woken when half the room is
  // free, for the same reason.
  bool wake = workerwaiting_ && doneahead_ <= kAreasAhead / 2;
  lock.unlock();
  if (wake) changed_.notify_all();
  if (read.failure) std::rethrow_exception(read.failure);
  return intotable(std::move(read.listed), table);
}

bool DirectoryReader::enoughread() {
  // A take that has to wait is woken once a few directories are read, or
  // as many as the thread reads ahead: on a board of small areas it would
  // otherwise be woken for each.
  return asked_.front().done && (doneahead_ >= std::min(kAreasWoken, asked_.size()) || nexttoread() == nullptr);
}

DirectoryReader::askeddir* DirectoryReader::nexttoread() {
  // The directories read come first in the queue.
  if (doneahead_ == asked_.size() || doneahead_ >= kAreasAhead || filesahead_ >= entries::kMaxFiles) return nullptr;
  return &asked_[doneahead_];
}

void DirectoryReader::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    askeddir* next = nullptr;
    workerwaiting_ = true;
    changed_.wait(lock, [&] { return stopping_ || (next = nexttoread()) != nullptr; });
    workerwaiting_ = false;
    if (stopping_) return;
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
    if (mainwaiting_ && enoughread()) changed_.notify_all();
  }
}

}  // namespace listing
