// A regular file's bytes mapped read-only into memory, so that the program reads at positions of
// it without copies and without a call into the host per read. The file may shrink while it is
// mapped (another process truncates it), and reading a page past its new end would then raise
// SIGBUS: while any file is mapped a handler puts a page of zeros in place of such a page, so
// that the read sees zero bytes where the file has none, as if it had changed there, and the
// program goes on. Any other SIGBUS goes to the handling that was in place before.
//
// Who touches what: only the program's thread maps, reads and unmaps; the handler runs on the
// thread whose read faulted and only reads the ranges of the files mapped.
#pragma once

#include <cstdint>

namespace vorn {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile() { Unmap(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the first `size` bytes of `fd`, with `populate` all their pages at once (else each as
  // it is first read); false (nothing mapped) when the address space has no room for them, the
  // file cannot be mapped, `size` is 0, or too many files are mapped.
  bool Map(int fd, uint64_t size, bool populate = true);
  void Unmap();

  // Brings in the pages of [offset, offset + length) of the mapping now, where the call may
  // wait for them (a slow device or network file) instead of a later read of them; false when
  // the file no longer has them all (it shrank) or the host cannot bring them in.
  bool Populate(uint64_t offset, uint64_t length) const;
  // Lets the pages of [offset, offset + length) go from the program's memory; the file's bytes
  // stay where they are and read as before. Pre: page-aligned offset.
  void Drop(uint64_t offset, uint64_t length) const;

  bool Mapped() const { return data_ != nullptr; }
  const char* Data() const { return data_; }
  uint64_t Size() const { return size_; }

 private:
  const char* data_ = nullptr;
  uint64_t size_ = 0;
  int slot_ = -1;  // its place among the ranges the handler knows
};

}  // namespace vorn
