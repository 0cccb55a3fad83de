/*
 * Hands a single turn round the numbers in order_: a thread sleeps on turned_ until turn_ is its
 * own number, and waiting, joining or ending moves turn_ on. mutex_ guards this state, not the
 * threads' work, which runs without it.
 */
#include "tests/serialthreads.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "host/signals.h"

namespace testutil {

SerialThreads::SerialThreads() {
  host::Lock lock(mutex_);
  order_.push_back(0);
  numbers_[std::this_thread::get_id()] = 0;
}

size_t SerialThreads::self() {
  auto found = numbers_.find(std::this_thread::get_id());
  if (found == numbers_.end()) std::abort();  // a thread that takes no turns
  return found->second;
}

void SerialThreads::awaitturn(size_t self) {
  while (turn_ != self) waitfor(turned_, mutex_);
}

void SerialThreads::passturn(size_t self) {
  auto at = std::find(order_.begin(), order_.end(), self);
  turn_ = ++at == order_.end() ? order_.front() : *at;
  turned_.notify_all();
  awaitturn(self);
}

std::thread SerialThreads::start(std::function<void()> work) {
  host::Lock lock(mutex_);
  size_t number = next_++;
  order_.push_back(number);
  std::thread thread;
  try {
    thread = host::startthread([this, number, work = std::move(work)] {
      {
        host::Lock lock(mutex_);
        awaitturn(number);
      }
      work();
      host::Lock lock(mutex_);
      auto at = order_.erase(std::find(order_.begin(), order_.end(), number));
      // With order_ 0, 1, 2, the end of 2 passes the turn to 0. The maker's 0 is not erased, so
      // front() exists.
      turn_ = at == order_.end() ? order_.front() : *at;
      turned_.notify_all();
    });
  } catch (...) {
    order_.pop_back();
    throw;
  }
  // The new thread can't pass its first lock until start() releases mutex_, so its number is
  // entered before its work can call self().
  numbers_[thread.get_id()] = number;
  return thread;
}

void SerialThreads::wait(host::CondVar&, host::Mutex& mutex) {
  // Released before the turn passes, or the next thread could block on it while holding the turn.
  mutex.unlock();
  {
    host::Lock lock(mutex_);
    passturn(self());
  }
  mutex.lock();
}

void SerialThreads::join(std::thread& thread) {
  {
    host::Lock lock(mutex_);
    size_t other = numbers_.at(thread.get_id());
    while (std::find(order_.begin(), order_.end(), other) != order_.end()) passturn(self());
    // The system may give an ended thread's id to a new one, so the old entry must go.
    numbers_.erase(thread.get_id());
  }
  thread.join();
}

size_t SerialThreads::started() {
  host::Lock lock(mutex_);
  return next_ - 1;
}

}  // namespace testutil
