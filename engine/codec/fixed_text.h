// A byte buffer of fixed capacity over memory its owner provides: it never allocates, so a
// signal handler can build output in it. Bytes past the capacity are dropped and Full() says so.
#pragma once

#include <cstddef>
#include <cstring>

namespace vorn {

class FixedText {
 public:
  FixedText(char* data, size_t capacity) : data_(data), capacity_(capacity) {}

  void append(const char* bytes, size_t n) {
    if (n > capacity_ - size_) {
      n = capacity_ - size_;
      full_ = true;
    }
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
  }
  void append(const char* first, const char* last) {
    append(first, static_cast<size_t>(last - first));
  }
  FixedText& operator+=(const char* text) {
    append(text, std::strlen(text));
    return *this;
  }
  FixedText& operator+=(char c) {
    append(&c, 1);
    return *this;
  }

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  bool Full() const { return full_; }
  void clear() {
    size_ = 0;
    full_ = false;
  }

 private:
  char* data_;
  size_t capacity_;
  size_t size_ = 0;
  bool full_ = false;
};

}  // namespace vorn
