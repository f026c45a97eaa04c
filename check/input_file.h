#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quastor::check {

// A file opened for reading from its start, read in pieces; closed with the object. One
// implementation per platform: the path is an argument as ProgramArguments gives it, "-" is
// standard input (left open).
class InputFile {
 public:
  // Opens the file; on failure, is_open() is false and error() says why in the system's words.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool is_open() const;
  // Bytes read into `buffer`, 0 at the end, -1 on a failure (error() then says why).
  long long Read(unsigned char* buffer, std::size_t size);
  // Whether the same handle can go back to the start (a file on disk); a pipe, a FIFO or a
  // terminal gives its bytes only once.
  bool seekable() const;
  // Back to the start through the same handle, never by opening the path again.
  bool Rewind();
  const std::string& error() const { return error_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string error_;
};

// A private temporary file for bytes that can be read only once: it has no name another process
// could open, and it is gone with the object (or the process).
class SpillFile {
 public:
  SpillFile();
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  bool is_open() const;
  bool Write(const unsigned char* data, std::size_t size);
  bool Rewind();
  // As InputFile::Read.
  long long Read(unsigned char* buffer, std::size_t size);
  const std::string& error() const { return error_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string error_;
};

}  // namespace quastor::check
