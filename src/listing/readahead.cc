#include "listing/readahead.h"

#include <system_error>
#include <utility>

namespace listing {

namespace {

// Directories read ahead and not yet taken, at most: enough that the thread
// seldom waits on a board of many small areas.
constexpr size_t kAreasAhead = 8;

}  // namespace

DirectoryReader::DirectoryReader(host::Fs& fs) : fs_(fs) {
  if (!fs.threadsafe()) return;
  try {
    thread_ = std::thread(&DirectoryReader::work, this);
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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.emplace_back().hostdir = std::move(hostdir);
  }
  changed_.notify_all();
}

size_t DirectoryReader::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_.size();
}

leftout DirectoryReader::take(entries::filetable& table) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) {
    std::string hostdir = std::move(asked_.front().hostdir);
    asked_.pop_front();
    lock.unlock();
    return loadfiles(fs_, hostdir, table);
  }
  changed_.wait(lock, [&] { return asked_.front().done; });
  readdir read = std::move(asked_.front());
  asked_.pop_front();
  filesahead_ -= read.table.size();
  lock.unlock();
  changed_.notify_all();
  if (read.failure) std::rethrow_exception(read.failure);
  table.swap(read.table);
  return std::move(read.left);
}

DirectoryReader::readdir* DirectoryReader::nexttoread() {
  size_t done = 0;
  for (readdir& dir : asked_) {
    if (!dir.done) return done < kAreasAhead && filesahead_ < entries::kMaxFiles ? &dir : nullptr;
    ++done;
  }
  return nullptr;
}

void DirectoryReader::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    readdir* next = nullptr;
    changed_.wait(lock, [&] { return stopping_ || (next = nexttoread()) != nullptr; });
    if (stopping_) return;
    // Asks only add to the back of the queue and takes only remove read
    // directories from its front, so `next` stays in place meanwhile.
    lock.unlock();
    try {
      next->left = loadfiles(fs_, next->hostdir, next->table);
    } catch (...) {
      next->failure = std::current_exception();
    }
    lock.lock();
    next->done = true;
    filesahead_ += next->table.size();
    changed_.notify_all();
  }
}

}  // namespace listing
