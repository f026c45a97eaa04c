#include "report/md5_stream.h"

#include <algorithm>
#include <cstring>

namespace quastor::report {
namespace {

// RFC 1321 in full, the one MD5 of every program: the system's crypto library may have MD5
// switched off by policy, and a toolkit's copy would load the whole toolkit into a job that
// needs nothing else of it.

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::size_t kBlockSize = 64;

std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

std::uint32_t LoadLittleEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void StoreLittleEndian(std::uint64_t value, unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

void Md5Stream::Block(const unsigned char* block) {
  std::uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian(block + 4 * i);
  std::uint32_t aa = a_, bb = b_, cc = c_, dd = d_;
  // One loop per round, so that the compiler unrolls each without a branch per step. Each step
  // adds what does not depend on the previous step's result (`early`) before what does (`late`),
  // so that only the late part lies on the chain from step to step: the digest is that chain.
  const auto step = [&](int i, std::uint32_t early, std::uint32_t late, int word) {
    const std::uint32_t next = dd;
    dd = cc;
    cc = bb;
    bb += RotateLeft(((aa + kSines[i] + words[word]) + early) + late, kShifts[i]);
    aa = next;
  };
  // F = (b & c) | (~b & d), written d ^ (b & (c ^ d)); G = (d & b) | (~d & c), whose two halves
  // never share a bit and so add; H = b ^ c ^ d; I = c ^ (b | ~d).
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) step(i, 0, dd ^ (bb & (cc ^ dd)), i);
#pragma GCC unroll 16
  for (int i = 16; i < 32; ++i) step(i, ~dd & cc, dd & bb, (5 * i + 1) % 16);
#pragma GCC unroll 16
  for (int i = 32; i < 48; ++i) step(i, 0, bb ^ (cc ^ dd), (3 * i + 5) % 16);
#pragma GCC unroll 16
  for (int i = 48; i < 64; ++i) step(i, 0, cc ^ (bb | ~dd), (7 * i) % 16);
  a_ += aa;
  b_ += bb;
  c_ += cc;
  d_ += dd;
}

void Md5Stream::Update(const unsigned char* first, std::size_t length) {
  length_ += length;
  if (pending_size_ > 0) {
    const std::size_t taken = std::min(length, kBlockSize - pending_size_);
    std::memcpy(pending_ + pending_size_, first, taken);
    pending_size_ += taken;
    first += taken;
    length -= taken;
    if (pending_size_ < kBlockSize) return;
    Block(pending_);
    pending_size_ = 0;
  }
  // Whole blocks straight from the caller's bytes, without a copy.
  for (; length >= kBlockSize; first += kBlockSize, length -= kBlockSize) Block(first);
  if (length > 0) std::memcpy(pending_, first, length);
  pending_size_ = length;
}

Md5Digest Md5Stream::Finish() const {
  Md5Stream last = *this;
  // The tail: a one bit, zeros up to 56 bytes of a block, then the length in bits.
  unsigned char tail[2 * kBlockSize] = {};
  std::memcpy(tail, pending_, pending_size_);
  tail[pending_size_] = 0x80;
  const std::size_t tail_size = pending_size_ < kBlockSize - 8 ? kBlockSize : 2 * kBlockSize;
  StoreLittleEndian(length_ * 8, tail + tail_size - 8, 8);
  for (std::size_t at = 0; at < tail_size; at += kBlockSize) last.Block(tail + at);

  Md5Digest digest;
  const std::uint32_t words[4] = {last.a_, last.b_, last.c_, last.d_};
  for (int i = 0; i < 4; ++i) StoreLittleEndian(words[i], digest.data() + 4 * i, 4);
  return digest;
}

Md5Digest ComputeMd5(const unsigned char* first, std::size_t length) {
  Md5Stream stream;
  stream.Update(first, length);
  return stream.Finish();
}

}  // namespace quastor::report
