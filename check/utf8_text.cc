/*
 * Checks UTF-8 one sequence at a time, or across a stream of pieces cut at arbitrary bytes.
 * Utf8Scan::Feed first completes a sequence left over in pending_, then skips runs of ASCII and
 * hands each longer sequence to ValidUtf8SequenceLength. Pieces must come in file order, and after
 * the first invalid sequence further input is ignored.
 */
#include "check/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace quastor::check {
namespace {

// The length its lead byte announces, 0 for a byte that cannot lead a sequence.
std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and leads from F5 on would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

// `text` must not be empty: its first byte is read before any size check.
std::size_t ValidUtf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t length = AnnouncedLength(byte(0));
  if (length <= 1 || text.size() < length) return length == 1 ? 1 : 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (byte(0) == 0xE0) low = 0xA0;
  if (byte(0) == 0xED) high = 0x9F;  // no surrogates
  if (byte(0) == 0xF0) low = 0x90;
  if (byte(0) == 0xF4) high = 0x8F;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// True also when the sequence is still incomplete; `used` tells the caller how many bytes of
// `data` were taken.
bool Utf8Scan::CompletePending(const unsigned char* data, std::size_t size, std::size_t& used) {
  const std::size_t length = AnnouncedLength(pending_[0]);
  while (pending_size_ < length && used < size) pending_[pending_size_++] = data[used++];
  if (pending_size_ < length) return true;  // still cut
  const std::string_view sequence(reinterpret_cast<const char*>(pending_), length);
  pending_size_ = 0;
  return ValidUtf8SequenceLength(sequence) == length;
}

void Utf8Scan::Feed(const unsigned char* data, std::size_t size) {
  if (!valid_) return;
  std::size_t at = 0;
  if (pending_size_ > 0 && !CompletePending(data, size, at)) {
    valid_ = false;
    return;
  }
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (at < size) {
    std::uint64_t word;
    while (at + 8 <= size && (std::memcpy(&word, data + at, 8), (word & kHighBits) == 0)) at += 8;
    if (at == size) break;
    if (data[at] < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = AnnouncedLength(data[at]);
    if (length == 0) {
      valid_ = false;
      return;
    }
    multi_byte_ = true;
    // At most three bytes wait here: E2 82 at the end is kept until the next piece brings AC.
    if (at + length > size) {
      pending_size_ = size - at;
      std::memcpy(pending_, data + at, pending_size_);
      return;
    }
    if (ValidUtf8SequenceLength(
            std::string_view(reinterpret_cast<const char*>(data + at), length)) != length) {
      valid_ = false;
      return;
    }
    at += length;
  }
}

}  // namespace quastor::check
