#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quastor::check {

// A file opened for reading from its start, read in pieces; closed with the object. One
// implementation per platform: the path is an argument as ProgramArguments gives it.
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
  const std::string& error() const { return error_; }

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string error_;
};

}  // namespace quastor::check
