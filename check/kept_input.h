#pragma once

#include "check/input_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quastor::check {

// One reading of an input, and the passes after it over the very same bytes: a pipe, a FIFO or
// standard input gives its bytes once, and a second opening of the path would find nothing (or
// wait for a writer for good). A file on disk is read again through the same handle, up to the
// length the first reading found (a file still being written gives no more); what any other
// input gave is kept, in memory up to kKeptInMemory and beyond that in a private temporary file.
class KeptInput {
 public:
  static constexpr std::size_t kKeptInMemory = 1024 * 1024;

  explicit KeptInput(const std::string& path);

  bool is_open() const { return file_.is_open(); }
  const std::string& error() const { return error_.empty() ? file_.error() : error_; }

  // The next bytes of the current pass: 0 at its end, -1 on a failure (error() says why).
  long long Read(unsigned char* buffer, std::size_t size);
  // Starts a pass over the bytes the first reading gave up to now; false when they cannot be had
  // again.
  bool Replay();
  // Bytes the first reading gave.
  std::uint64_t size() const { return first_size_; }

 private:
  long long ReadFirst(unsigned char* buffer, std::size_t size);
  bool Keep(const unsigned char* data, std::size_t size);
  long long ReadAgain(unsigned char* buffer, std::size_t size);

  InputFile file_;
  bool replaying_ = false;
  std::uint64_t first_size_ = 0;
  std::uint64_t replayed_ = 0;
  std::string memory_;  // what a pipe gave, up to kKeptInMemory
  std::unique_ptr<SpillFile> spill_;
  std::string error_;
};

}  // namespace quastor::check
