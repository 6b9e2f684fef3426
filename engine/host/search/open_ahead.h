// The regular files of one directory opened ahead of a search whose caller reads every file it
// finds: a thread of its own lists the directory by its path and opens, in listing order, the
// files the search will find, a few at a time ahead of what the search has taken, each as the
// search would open it (read-only, never following a link, never waiting) with what fstat found
// it to be. The search takes the file it has just found from here when it is among them, and
// opens it itself otherwise: a file opened ahead is the one the path named a moment earlier, so
// what the search returns and what is then read is what it would be without this.
//
// Who may touch what: the program's thread makes, asks and destroys an OpenAhead; its thread
// touches only the directory, its buffer of records and the slots it has not handed over yet.
// Slots move between the two through two counters (see open_ahead.cpp), and so do the files
// the program's thread gives back for the thread to close; nothing here touches the DOS machine.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class OpenAhead {
 public:
  // What the search finds of the directory: regular files whose names are their own DOS names
  // and match `mask`, those beginning with "." only when `hidden` is set. The first `skip` of
  // them the search has opened itself. `records`, when not nullptr, are the directory's records
  // as the search reads them (a kept listing), which the thread then goes through instead of
  // listing the directory. nullptr when no thread can be had.
  static std::unique_ptr<OpenAhead> Start(const std::string& dir_path, std::string_view mask,
                                          bool hidden, int skip,
                                          std::shared_ptr<std::vector<char>> records);
  ~OpenAhead();  // stops the thread and closes what was not taken
  OpenAhead(const OpenAhead&) = delete;
  OpenAhead& operator=(const OpenAhead&) = delete;

  // The file `name` of the directory opened ahead (the caller owns the descriptor), with `*st`
  // what fstat found; -1 when it is not among those opened ahead. Those opened before it,
  // which the search has passed, are let go.
  int Take(std::string_view name, struct stat* st);

  // Whether a file taken from here, `st` what fstat found it to be, may be closed by the thread
  // (CloseLater): it lies in the directory's file system, one where closing a file opened
  // read-only cannot fail.
  bool ClosesLater(const struct stat& st) const;
  // Gives `fd`, such a file, to the thread to close, in a while; false when the thread has too
  // many to close already (the caller closes it then).
  bool CloseLater(int fd);

  struct State;

 private:
  explicit OpenAhead(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// How long after its open a file opened ahead may still be handed over, for the whole process
// (tests set more, so that what is taken ahead does not hang on the machine's speed).
void SetOpenAheadFreshness(std::chrono::nanoseconds age);
constexpr std::chrono::nanoseconds kDefaultOpenAheadFreshness{5000000};

}  // namespace vorn
