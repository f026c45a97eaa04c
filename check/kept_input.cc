/*
 * Passes an input through once and can then give the same bytes again. Read goes to ReadFirst
 * until Replay is called, and to ReadAgain from then on. ReadFirst counts the bytes in
 * first_size_, the limit of each later pass, and hands those of an input that cannot seek to Keep.
 */
#include "check/kept_input.h"

#include <algorithm>
#include <cstring>

namespace quastor::check {

KeptInput::KeptInput(const std::string& path) : file_(path) {}

long long KeptInput::Read(unsigned char* buffer, std::size_t size) {
  return replaying_ ? ReadAgain(buffer, size) : ReadFirst(buffer, size);
}

long long KeptInput::ReadFirst(unsigned char* buffer, std::size_t size) {
  const long long count = file_.Read(buffer, size);
  if (count <= 0) return count;
  if (!file_.seekable() && !Keep(buffer, static_cast<std::size_t>(count))) return -1;
  first_size_ += static_cast<std::uint64_t>(count);
  return count;
}

bool KeptInput::Keep(const unsigned char* data, std::size_t size) {
  // Exactly 1 MiB still stays in memory; the first byte beyond it moves everything to the spill
  // file, older bytes first so that the order holds.
  if (!spill_ && memory_.size() + size <= kKeptInMemory) {
    memory_.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  if (!spill_) {
    spill_ = std::make_unique<SpillFile>();
    if (!spill_->is_open() ||
        !spill_->Write(reinterpret_cast<const unsigned char*>(memory_.data()), memory_.size())) {
      error_ = spill_->error();
      return false;
    }
    // Swapping with an empty string gives the memory back; clear() may keep the capacity.
    std::string().swap(memory_);
  }
  if (spill_->Write(data, size)) return true;
  error_ = spill_->error();
  return false;
}

bool KeptInput::Replay() {
  replaying_ = true;
  replayed_ = 0;
  if (file_.seekable()) return file_.Rewind();
  if (spill_ && !spill_->Rewind()) {
    error_ = spill_->error();
    return false;
  }
  return true;
}

long long KeptInput::ReadAgain(unsigned char* buffer, std::size_t size) {
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, first_size_ - replayed_));
  if (wanted == 0) return 0;
  long long count = 0;
  if (file_.seekable()) {
    count = file_.Read(buffer, wanted);
    // Bytes are still due here, so an end means the file is now shorter than at the first reading.
    if (count == 0) {
      error_ = "die Datei wurde während der Prüfung gekürzt";
      return -1;
    }
  } else if (spill_) {
    count = spill_->Read(buffer, wanted);
    if (count < 0) error_ = spill_->error();
  } else {
    std::memcpy(buffer, memory_.data() + replayed_, wanted);
    count = static_cast<long long>(wanted);
  }
  if (count > 0) replayed_ += static_cast<std::uint64_t>(count);
  return count;
}

}  // namespace quastor::check
