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

namespace testutil {

class FailingFs : public host::Fs {
 public:
  enum class links { yes, no };
  enum class after { recovers, dies };
  explicit FailingFs(long failat, links haslinks = links::yes, after then = after::recovers)
      : failat_(failat), haslinks_(haslinks), dies_(then == after::dies) {}
  long writes() const { return writes_; }

  std::unique_ptr<host::SequentialFile> openread(const std::string& path, host::Status* status) override {
    return real_.openread(path, status);
  }
  std::unique_ptr<host::WritableFile> openwrite(const std::string& path, host::OpenMode mode,
                                                host::Status* status) override {
    if (!change(status)) return nullptr;
    auto file = real_.openwrite(path, mode, status);
    if (!file) return nullptr;
    return std::make_unique<File>(*this, std::move(file));
  }
  std::unique_ptr<host::WritableFile> createnew(const std::string& path, host::Status* status) override {
    if (!change(status)) return nullptr;
    auto file = real_.createnew(path, status);
    if (!file) return nullptr;
    return std::make_unique<File>(*this, std::move(file));
  }
  std::unique_ptr<host::SequentialFile> openowned(const std::string& path, host::Status* status) override {
    return real_.openowned(path, status);
  }
  bool isownedfile(const std::string& path) override { return real_.isownedfile(path); }
  std::optional<host::FileList> listfiles(const std::string& dir, size_t keep, const host::FileFilter& take) override {
    return real_.listfiles(dir, keep, take);
  }
  std::vector<std::string> listnames(const std::string& dir) override { return real_.listnames(dir); }
  host::FileKind kind(const std::string& path) override { return real_.kind(path); }
  host::Status rename(const std::string& from, const std::string& to) override {
    host::Status injected = next();
    return injected.ok ? real_.rename(from, to) : injected;
  }
  host::Status remove(const std::string& path) override {
    host::Status status;
    return change(&status) ? real_.remove(path) : status;
  }
  std::optional<std::pair<uint64_t, uint64_t>> identity(const std::string& path) override {
    return real_.identity(path);
  }
  std::string resolve(const std::string& path) override { return real_.resolve(path); }
  host::Status link(const std::string& existing, const std::string& name) override {
    if (haslinks_ == links::no) return host::Status::failure("Operation not permitted");
    host::Status status;
    return change(&status) ? real_.link(existing, name) : status;
  }
  host::Status canwrite(const std::string& path) override { return real_.canwrite(path); }
  host::LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) override {
    return real_.lock(path, wait);
  }
  host::Status makefolders(const std::string& path) override { return real_.makefolders(path); }
  host::Status removefolder(const std::string& path) override { return real_.removefolder(path); }
  host::Status syncdir(const std::string& dir) override {
    host::Status injected = next();
    // Whether a flush reaches the disk is not what these tests see; the
    // real one would only make them slow.
    return injected.ok && real_.kind(dir) != host::FileKind::directory ? real_.syncdir(dir) : injected;
  }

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

   private:
    template <typename Op>
    host::Status guard(Op op) {
      host::Status injected = fs_.next();
      return injected.ok ? op() : injected;
    }
    FailingFs& fs_;
    std::unique_ptr<host::WritableFile> real_;
  };

  host::HostFs real_;
  long failat_;
  links haslinks_;
  bool dies_;
  long writes_ = 0;
};

}  // namespace testutil

#endif  // VELKARO_TESTS_FAILINGFS_H_
