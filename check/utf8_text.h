#pragma once

#include <cstddef>
#include <string_view>

namespace quastor::check {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it is none (an invalid
// or a cut sequence).
std::size_t ValidUtf8SequenceLength(std::string_view text);

// Whether bytes fed piece by piece are valid UTF-8, and whether they hold a character beyond
// ASCII: such a report was written by a program whose text is UTF-8 (the Linux program), where
// Windows writes its ANSI code page. Plain ASCII is checked eight bytes at a time.
class Utf8Scan {
 public:
  void Feed(const unsigned char* data, std::size_t size);
  // Valid to the end, with at least one sequence of two bytes or more.
  bool multi_byte_utf8() const { return valid_ && pending_size_ == 0 && multi_byte_; }

 private:
  bool CompletePending(const unsigned char* data, std::size_t size, std::size_t& used);

  bool valid_ = true;
  bool multi_byte_ = false;
  unsigned char pending_[4] = {};  // a sequence cut at the end of a piece
  std::size_t pending_size_ = 0;
};

}  // namespace quastor::check
