#pragma once

// A password, or a text that carries one (the connect string). It owns its bytes and erases
// them whenever it lets go of them: when it is destroyed, reassigned or cleared, and when it
// grows into a larger buffer. A std::string leaves copies behind in freed memory when it
// reallocates or is copied; this type never copies itself unless asked to (Copy).

#include "erase_secret.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quastor::os {

template <typename Allocator = std::allocator<char>>
class BasicSecret {
  using Traits = std::allocator_traits<Allocator>;

 public:
  BasicSecret() = default;
  explicit BasicSecret(const Allocator& allocator) : allocator_(allocator) {}
  // Plain text copied in: a password that was never secret (the build's initial one) or one
  // the caller holds as a string. Erasing the source is the caller's business.
  template <typename Text>
  requires std::is_convertible_v<const Text&, std::string_view> &&
      (!std::is_same_v<std::remove_cvref_t<Text>, BasicSecret>)
          BasicSecret(const Text& text, const Allocator& allocator = Allocator())
      : allocator_(allocator) {
    append(std::string_view(text));
  }

  BasicSecret(const BasicSecret&) = delete;
  BasicSecret& operator=(const BasicSecret&) = delete;
  BasicSecret(BasicSecret&& other) noexcept
      : allocator_(other.allocator_),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  BasicSecret& operator=(BasicSecret&& other) noexcept {
    if (this != &other) {
      Release();
      allocator_ = other.allocator_;
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~BasicSecret() { Release(); }

  // The one way to a second copy, so that it is never made by accident.
  BasicSecret Copy() const {
    BasicSecret copy(allocator_);
    copy.append(view());
    return copy;
  }

  std::string_view view() const { return {c_str(), size_}; }
  // Always ended by a NUL, for calls that take a C string.
  const char* c_str() const { return data_ != nullptr ? data_ : ""; }
  char* data() {
    if (data_ == nullptr) Grow(size_);  // size_ is 0 without a buffer; naming it shows the bound
    return data_;
  }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Room for `capacity` bytes, so that appending up to there moves nothing.
  void reserve(std::size_t capacity) {
    if (capacity > capacity_ || data_ == nullptr) Grow(capacity);
  }
  void append(std::string_view text) {
    if (text.empty()) return;
    MakeRoom(text.size());
    text.copy(data_ + size_, text.size());
    SetSize(size_ + text.size());
  }
  void push_back(char c) {
    MakeRoom(1);
    data_[size_] = c;
    SetSize(size_ + 1);
  }
  // New bytes are zeros, to be written through data().
  void resize(std::size_t size) {
    reserve(size);
    if (size > size_) std::fill(data_ + size_, data_ + size, '\0');
    if (size < size_) EraseSecret(data_ + size, size_ - size);
    SetSize(size);
  }
  void clear() { resize(0); }

  friend bool operator==(const BasicSecret& secret, std::string_view text) {
    return secret.view() == text;
  }

 private:
  void MakeRoom(std::size_t more) {
    if (size_ + more <= capacity_ && data_ != nullptr) return;
    Grow(std::max(size_ + more, capacity_ * 2));
  }
  // Into a new buffer; the old one is erased before it is freed.
  void Grow(std::size_t capacity) {
    char* grown = Traits::allocate(allocator_, capacity + 1);
    if (size_ != 0) std::copy(data_, data_ + size_, grown);
    grown[size_] = '\0';
    Release();
    data_ = grown;
    capacity_ = capacity;
  }
  void SetSize(std::size_t size) {
    size_ = size;
    data_[size_] = '\0';
  }
  // Erases and frees the buffer; size_ is kept for Grow, which sets it again.
  void Release() {
    if (data_ == nullptr) return;
    EraseSecret(data_, capacity_ + 1);
    Traits::deallocate(allocator_, data_, capacity_ + 1);
    data_ = nullptr;
    capacity_ = 0;
  }

  [[no_unique_address]] Allocator allocator_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

using Secret = BasicSecret<>;

}  // namespace quastor::os
