// walk_floor [-j N] DIR: the fastest a tree total gets on this host, the floor that dendrow is
// held against. N threads (default 8) share the tree's directories by work stealing: each
// lists a directory with getdents64, takes the status of each entry that is not a directory
// with fstatat, and keeps the directory's subdirectories to list next, newest first, while a
// thread that runs out of them takes the oldest another thread keeps. Nothing is shown and
// nothing is kept but three sums. Prints one line: "F files, D dirs, B B" (regular files, the
// directories below DIR, the files' bytes). A directory that cannot be opened is left out.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kRecordBytes = 65536;  // one getdents64 call
constexpr int kIdleSpins = 2000;        // looks for work this often before it sleeps

// A directory open while subdirectories of it wait to be opened relative to it.
struct OpenDir {
  int fd;
  std::atomic<int> uses;
};

void Release(OpenDir* dir) {
  if (dir && dir->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    close(dir->fd);
    delete dir;
  }
}

struct Task {
  OpenDir* parent;  // nullptr: `name` is the path of the tree's top
  std::string name;
};

// One thread's directories to list; its own end is the back, thieves take from the front.
struct alignas(64) Worker {
  std::mutex mu;
  std::deque<Task> tasks;
  uint64_t files = 0, dirs = 0, bytes = 0;
};

struct Pool {
  explicit Pool(int n) : workers(n) {}
  std::vector<Worker> workers;
  std::atomic<int64_t> pending{0};  // directories known and not yet listed to their end
  std::atomic<int64_t> queued{0};   // of those, waiting in a worker's tasks
  std::atomic<int> sleepers{0};
  std::mutex idle_mu;
  std::condition_variable idle_cv;

  void Push(Worker& w, Task t) {
    pending.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(w.mu);
      w.tasks.push_back(std::move(t));
    }
    queued.fetch_add(1);
    if (sleepers.load() > 0) {
      std::lock_guard<std::mutex> lock(idle_mu);
      idle_cv.notify_one();
    }
  }

  bool Pop(size_t self, Task& t) {
    {
      Worker& w = workers[self];
      std::lock_guard<std::mutex> lock(w.mu);
      if (!w.tasks.empty()) {
        t = std::move(w.tasks.back());
        w.tasks.pop_back();
        queued.fetch_sub(1);
        return true;
      }
    }
    for (size_t i = 1; i < workers.size(); ++i) {
      Worker& victim = workers[(self + i) % workers.size()];
      std::lock_guard<std::mutex> lock(victim.mu);
      if (!victim.tasks.empty()) {
        t = std::move(victim.tasks.front());
        victim.tasks.pop_front();
        queued.fetch_sub(1);
        return true;
      }
    }
    return false;
  }

  void Done() {
    if (pending.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> lock(idle_mu);
      idle_cv.notify_all();
    }
  }

  void List(Worker& w, const Task& t, char* records) {
    int fd = openat(t.parent ? t.parent->fd : AT_FDCWD, t.name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Release(t.parent);
    if (fd < 0) return;
    auto* dir = new OpenDir{fd, {1}};
    long n;
    while ((n = getdents64(fd, records, kRecordBytes)) > 0) {
      for (long at = 0; at < n;) {
        auto* e = reinterpret_cast<dirent64*>(records + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        bool is_dir = e->d_type == DT_DIR;
        if (!is_dir) {
          struct stat st;
          if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
          if (S_ISREG(st.st_mode)) {
            ++w.files;
            w.bytes += static_cast<uint64_t>(st.st_size);
          }
          is_dir = S_ISDIR(st.st_mode);
        }
        if (is_dir) {
          ++w.dirs;
          dir->uses.fetch_add(1, std::memory_order_relaxed);
          Push(w, Task{dir, name});
        }
      }
    }
    Release(dir);
  }

  void Run(size_t self) {
    std::unique_ptr<char[]> records(new char[kRecordBytes]);
    Worker& w = workers[self];
    Task t;
    for (int spins = 0;;) {
      if (Pop(self, t)) {
        List(w, t, records.get());
        Done();
        spins = 0;
      } else if (pending.load() == 0) {
        return;
      } else if (++spins == kIdleSpins) {
        spins = 0;
        std::unique_lock<std::mutex> lock(idle_mu);
        sleepers.fetch_add(1);
        idle_cv.wait(lock, [&] { return queued.load() > 0 || pending.load() == 0; });
        sleepers.fetch_sub(1);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  int threads = 8;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "-j") == 0) {
    threads = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (arg + 1 != argc || threads < 1) {
    std::fprintf(stderr, "usage: walk_floor [-j THREADS] DIR\n");
    return 2;
  }
  Pool pool(threads);
  pool.Push(pool.workers[0], Task{nullptr, argv[arg]});
  std::vector<std::thread> running;
  for (int i = 1; i < threads; ++i) running.emplace_back([&pool, i] { pool.Run(i); });
  pool.Run(0);
  for (std::thread& t : running) t.join();
  uint64_t files = 0, dirs = 0, bytes = 0;
  for (const Worker& w : pool.workers) {
    files += w.files;
    dirs += w.dirs;
    bytes += w.bytes;
  }
  std::printf("%llu files, %llu dirs, %llu B\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(dirs), static_cast<unsigned long long>(bytes));
  return 0;
}
