// A file system that fails its n-th write (append, positioned write,
// truncation, flush of a file or a folder to disk, close or rename),
// counting from 0 over all files, as a full disk or an I/O error would;
// optionally without hard links, as FAT. One that dies at its n-th change
// (any of those, or a file created, opened for writing, linked or removed)
// fails every change from there on, as a run killed at that moment leaves
// the disk.
#ifndef VELKARO_TESTS_FAILINGFS_H_
#define VELKARO_TESTS_FAILINGFS_H_

#include <memory>
#include <string>

#include "host/fs.h"
#include "tests/forwardingfs.h"

namespace testutil {

class FailingFs : public ForwardingFs {
 public:
  enum class links { yes, no };
  enum class after { recovers, dies };
  FailingFs(host::Fs& target, long failat, links haslinks = links::yes, after then = after::recovers)
      : ForwardingFs(target),
        failat_(failat), haslinks_(haslinks), dies_(then == after::dies) {}
  long writes() const { return writes_; }

  std::unique_ptr<host::WritableFile> openwrite(const std::string& path, host::OpenMode mode,
                                                host::Status* status) override {
    if (!change(status)) return nullptr;
    auto file = ForwardingFs::openwrite(path, mode, status);
    if (!file) return nullptr;
    return std::make_unique<File>(*this, std::move(file));
  }
  std::unique_ptr<host::WritableFile> createnew(const std::string& path, host::Status* status) override {
    if (!change(status)) return nullptr;
    auto file = ForwardingFs::createnew(path, status);
    if (!file) return nullptr;
    return std::make_unique<File>(*this, std::move(file));
  }
  host::Status rename(const std::string& from, const std::string& to) override {
    host::Status injected = next();
    return injected.ok ? ForwardingFs::rename(from, to) : injected;
  }
  host::Status remove(const std::string& path) override {
    host::Status status;
    return change(&status) ? ForwardingFs::remove(path) : status;
  }
  host::Status link(const std::string& existing, const std::string& name) override {
    if (haslinks_ == links::no) return host::Status::failure("Operation not permitted");
    host::Status status;
    return change(&status) ? ForwardingFs::link(existing, name) : status;
  }
  host::Status syncdir(const std::string& dir) override {
    host::Status injected = next();
    // Whether a flush reaches the disk is not what these tests see; the
    // real one would only make them slow.
    return injected.ok && kind(dir) != host::FileKind::directory ? ForwardingFs::syncdir(dir) : injected;
  }
  // One file after the other, each flush a write and each removal a change
  // that can fail.
  host::Status syncfiles(const std::vector<std::string>& paths, std::string& failed) override {
    return Fs::syncfiles(paths, failed);
  }
  size_t removeowned(const std::vector<std::string>& paths) override { return Fs::removeowned(paths); }

 private:
  host::Status next() {
    long at = writes_++;
    return at == failat_ || (dies_ && at > failat_) ? host::Status::failure("injected failure") : host::Status{};
  }
  // The changes that only a file system that dies counts.
  bool change(host::Status* status) {
    if (!dies_) return true;
    host::Status injected = next();
    if (status) *status = injected;
    return injected.ok;
  }

  class File : public host::WritableFile {
   public:
    File(FailingFs& fs, std::unique_ptr<host::WritableFile> real) : fs_(fs), real_(std::move(real)) {}
    host::Status append(std::string_view data) override { return guard([&] { return real_->append(data); }); }
    host::Status writeat(uint64_t offset, std::string_view data) override {
      return guard([&] { return real_->writeat(offset, data); });
    }
    host::Status truncate(uint64_t size) override { return guard([&] { return real_->truncate(size); }); }
    host::Status sync() override { return guard([] { return host::Status{}; }); }
    host::Status close() override {
      host::Status closed = real_->close();
      host::Status injected = fs_.next();
      return injected.ok ? closed : injected;
    }
    uint64_t size() const override { return real_->size(); }
    std::unique_ptr<host::SequentialFile> readback(host::Status* status) override { return real_->readback(status); }

   private:
    template <typename Op>
    host::Status guard(Op op) {
      host::Status injected = fs_.next();
      return injected.ok ? op() : injected;
    }
    FailingFs& fs_;
    std::unique_ptr<host::WritableFile> real_;
  };

  long failat_;
  links haslinks_;
  bool dies_;
  long writes_ = 0;
};

}  // namespace testutil

#endif  // VELKARO_TESTS_FAILINGFS_H_
