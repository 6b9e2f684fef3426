// A growing array of plain values in host memory that costs only the memory of its values: it
// grows by realloc, which for large blocks moves pages instead of copying them, so that its
// peak is not the old and the new block together as with a vector's growth.
#pragma once

#include <cstdlib>
#include <new>
#include <type_traits>

namespace vorn {

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowingArray() = default;
  ~GrowingArray() { std::free(data_); }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;

  void PushBack(T value) {
    if (size_ == capacity_) Reserve(capacity_ ? capacity_ * 2 : 1024);
    data_[size_++] = value;
  }
  // Exactly `n` values, all `value`.
  void Assign(size_t n, T value) {
    Clear();
    Reserve(n);
    for (size_t i = 0; i < n; ++i) data_[i] = value;
    size_ = n;
  }
  void Clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  void Reserve(size_t n) {
    if (n <= capacity_) return;
    void* grown = std::realloc(data_, n * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = n;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vorn
