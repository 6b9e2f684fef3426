// difference_floor FIRST SECOND: the fastest a program gets on this host at what lintar does by
// default, the floor that lintar's time is held against: prints the lines of FIRST that are not
// in SECOND, in FIRST's order. Both files are mapped into memory, SECOND's lines go into an
// open-addressing hash table in one pass, then one pass over FIRST looks each line up; the
// memory of each look-up is asked for a few lines ahead. One thread, no screen, no line limit;
// a line ends at LF, a CR before it dropped, and a last line without LF counts. Each line
// printed ends with LF.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::string_view Map(const char* name) {
  const int fd = open(name, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(name);
    std::exit(2);
  }
  const auto size = static_cast<size_t>(st.st_size);
  if (size == 0) return {};
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) {
    std::perror(name);
    std::exit(2);
  }
  close(fd);
  return {static_cast<const char*>(p), size};
}

uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// A multiply-fold hash, sixteen bytes a step.
uint64_t Hash(std::string_view line) {
  const char* p = line.data();
  size_t n = line.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 16; p += 16, n -= 16) h = Fold(Word(p) ^ 0xA0761D6478BD642Full, Word(p + 8) ^ h);
  uint64_t a = 0, b = 0;
  if (n > 8) {
    a = Word(p);
    std::memcpy(&b, p + 8, n - 8);
  } else {
    std::memcpy(&a, p, n);
  }
  return Fold(Fold(a ^ 0xE7037ED1A0B428DBull, b ^ h), 0x8EBC6AF09C88C6E3ull ^ line.size());
}

// The lines of a text one after another.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view* line) {
    if (at_ >= text_.size()) return false;
    const char* start = text_.data() + at_;
    const void* lf = std::memchr(start, '\n', text_.size() - at_);
    size_t n = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : text_.size() - at_;
    at_ += n + (lf != nullptr);
    if (n > 0 && start[n - 1] == '\r') --n;
    *line = {start, n};
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// A line of SECOND: where it is, and its hash's high half (never 0 in a slot in use).
struct Slot {
  uint64_t offset;
  uint32_t length;
  uint32_t tag;
};

class Table {
 public:
  Table(std::string_view second, size_t lines) : second_(second) {
    size_t capacity = 16;
    while (capacity < 2 * lines + 2) capacity *= 2;
    const size_t bytes = capacity * sizeof(Slot);
    // Filled at once: one call instead of a fault per page at the table's random places.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) std::exit(2);
    slots_ = static_cast<Slot*>(p);
    mask_ = capacity - 1;
  }
  void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
  // The slot of `line`: the one that holds its text, or the empty one where it would go.
  Slot& SlotOf(std::string_view line, uint64_t hash) const {
    const auto tag = static_cast<uint32_t>(hash >> 32) | 1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.tag == 0) return s;
      if (s.tag == tag && s.length == line.size() &&
          std::memcmp(second_.data() + s.offset, line.data(), line.size()) == 0) {
        return s;
      }
    }
  }
  void Put(Slot& slot, std::string_view line, uint64_t hash) const {
    slot = {static_cast<uint64_t>(line.data() - second_.data()),
            static_cast<uint32_t>(line.size()), static_cast<uint32_t>(hash >> 32) | 1};
  }
  // Asks for the text of SECOND that the first slot of `hash` holds, if it holds one.
  void PrefetchText(uint64_t hash) const {
    const Slot& s = slots_[hash & mask_];
    if (s.tag) __builtin_prefetch(second_.data() + s.offset);
  }

 private:
  std::string_view second_;
  Slot* slots_;
  size_t mask_;
};

// A few lines cut and hashed ahead of their look-up, so that their memory is asked for early.
class Ahead {
 public:
  static constexpr size_t kLines = 16;
  Ahead(std::string_view text, const Table& table) : lines_(text), table_(table) {
    while (cut_ < kLines && CutOne()) {
    }
  }
  // The next line and its hash; false at the end.
  bool Next(std::string_view* line, uint64_t* hash) {
    if (done_ == cut_) return false;
    const size_t r = done_++ % kRing;
    *line = line_[r];
    *hash = hash_[r];
    if (done_ + kLines / 2 < cut_) table_.PrefetchText(hash_[(done_ + kLines / 2) % kRing]);
    CutOne();
    return true;
  }

 private:
  static constexpr size_t kRing = 2 * kLines;
  bool CutOne() {
    std::string_view line;
    if (!lines_.Next(&line)) return false;
    const size_t r = cut_++ % kRing;
    line_[r] = line;
    hash_[r] = Hash(line);
    table_.Prefetch(hash_[r]);
    return true;
  }
  Lines lines_;
  const Table& table_;
  size_t cut_ = 0, done_ = 0;
  std::string_view line_[kRing];
  uint64_t hash_[kRing];
};

class Output {
 public:
  ~Output() { Flush(); }
  void Line(std::string_view line) {
    if (buffer_.size() + line.size() + 1 > kBytes) Flush();
    buffer_.insert(buffer_.end(), line.begin(), line.end());
    buffer_.push_back('\n');
  }
  void Flush() {
    for (size_t done = 0; done < buffer_.size();) {
      const ssize_t n = write(1, buffer_.data() + done, buffer_.size() - done);
      if (n <= 0) std::exit(1);
      done += static_cast<size_t>(n);
    }
    buffer_.clear();
  }

 private:
  static constexpr size_t kBytes = 1 << 20;
  std::vector<char> buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: difference_floor FIRST SECOND\n");
    return 2;
  }
  const std::string_view first = Map(argv[1]), second = Map(argv[2]);
  size_t lines = 0;
  for (const char* p = second.data(); p && p < second.data() + second.size(); ++lines) {
    p = static_cast<const char*>(std::memchr(p, '\n', second.data() + second.size() - p));
    if (p) ++p;
  }
  const Table table(second, lines);
  std::string_view line;
  uint64_t hash;
  for (Ahead ahead(second, table); ahead.Next(&line, &hash);) {
    Slot& slot = table.SlotOf(line, hash);
    if (slot.tag == 0) table.Put(slot, line, hash);
  }
  Output out;
  for (Ahead ahead(first, table); ahead.Next(&line, &hash);) {
    if (table.SlotOf(line, hash).tag == 0) out.Line(line);
  }
  return 0;
}
