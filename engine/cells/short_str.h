// ShortStr: the length-prefixed text of at most 255 bytes that every path, mask, message and
// text line of the programs is held in. Bytes are code page 437 characters. Every construction,
// copy and concatenation keeps at most 255 bytes and silently drops the rest.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vorn {

class ShortStr {
 public:
  static constexpr int kMaxLength = 255;

  ShortStr() : length_(0) {}
  ShortStr(std::string_view text) { Assign(text); }  // NOLINT: implicit, like a DOS string
  ShortStr(const char* text) : ShortStr(std::string_view(text)) {}  // NOLINT
  ShortStr(const ShortStr& other) : length_(other.length_) {
    std::memcpy(text_, other.text_, length_);
  }
  ShortStr& operator=(const ShortStr& other) {
    length_ = other.length_;
    std::memmove(text_, other.text_, length_);
    return *this;
  }
  ShortStr& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  ShortStr& operator=(const char* text) { return *this = std::string_view(text); }

  int Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  const char* Data() const { return text_; }
  char* Data() { return text_; }
  std::string_view View() const { return {text_, length_}; }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }

  // Zero-based access to the characters.
  uint8_t operator[](int i) const { return static_cast<uint8_t>(text_[i]); }
  void Set(int i, uint8_t c) { text_[i] = static_cast<char>(c); }
  uint8_t Last() const { return length_ ? static_cast<uint8_t>(text_[length_ - 1]) : 0; }

  // Shortens to at most n characters.
  void Truncate(int n) {
    if (n < length_) length_ = static_cast<uint8_t>(n < 0 ? 0 : n);
  }
  // The characters from zero-based position `from`, at most `count` of them.
  ShortStr Sub(int from, int count = kMaxLength) const;

  ShortStr& operator+=(std::string_view tail) {
    size_t room = kMaxLength - length_;
    size_t n = tail.size() < room ? tail.size() : room;
    std::memcpy(text_ + length_, tail.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
    return *this;
  }
  ShortStr& operator+=(char c) {
    if (length_ < kMaxLength) text_[length_++] = c;
    return *this;
  }

  friend ShortStr operator+(ShortStr a, std::string_view b) { return a += b; }
  friend ShortStr operator+(ShortStr a, const ShortStr& b) { return a += b.View(); }
  friend ShortStr operator+(ShortStr a, const char* b) { return a += std::string_view(b); }
  friend ShortStr operator+(std::string_view a, const ShortStr& b) { return ShortStr(a) += b.View(); }
  friend ShortStr operator+(const char* a, const ShortStr& b) { return ShortStr(a) += b.View(); }
  friend bool operator==(const ShortStr& a, const ShortStr& b) { return a.View() == b.View(); }
  friend bool operator==(const ShortStr& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const ShortStr& a, const char* b) { return a.View() == b; }

 private:
  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(text.size() < kMaxLength ? text.size() : kMaxLength);
    std::memmove(text_, text.data(), length_);
  }

  uint8_t length_;
  char text_[kMaxLength];  // Only the first length_ bytes are defined.
};

}  // namespace vorn
