// Handlers are given back only while they are still the ones installed: an owner that ends after
// someone else took a signal leaves that one's handler in place.
#include "engine/host/posix/signal_actions.h"

#include <gtest/gtest.h>

#include "engine/host/ending/ending_signals.h"

namespace vorn {
namespace {

void Ours(int) {}
void Theirs(int) {}

struct sigaction Now(int sig) {
  struct sigaction action;
  EXPECT_TRUE(posix::CurrentAction(sig, &action));
  return action;
}

// Puts a signal's action back as it was when the test began.
class KeptAction {
 public:
  explicit KeptAction(int sig) : sig_(sig) { sigaction(sig, nullptr, &kept_); }
  ~KeptAction() { sigaction(sig_, &kept_, nullptr); }

 private:
  int sig_;
  struct sigaction kept_;
};

TEST(SignalActions, RestoreGivesBackWhatOursReplaced) {
  KeptAction kept(SIGUSR2);
  posix::SetAction(SIGUSR2, Theirs, 0);
  posix::SavedAction saved;
  posix::InstallAction(saved, SIGUSR2, Ours, SA_RESTART);
  EXPECT_EQ(Now(SIGUSR2).sa_handler, Ours);
  EXPECT_TRUE(Now(SIGUSR2).sa_flags & SA_RESTART);
  posix::RestoreAction(saved);
  EXPECT_EQ(Now(SIGUSR2).sa_handler, Theirs);
  EXPECT_EQ(saved.ours, nullptr);
}

TEST(SignalActions, RestoreLeavesAHandlerInstalledAfterOurs) {
  KeptAction kept(SIGUSR2);
  posix::SavedAction saved;
  posix::InstallAction(saved, SIGUSR2, Ours, 0);
  posix::SetAction(SIGUSR2, Theirs, 0);
  posix::RestoreAction(saved);
  EXPECT_EQ(Now(SIGUSR2).sa_handler, Theirs);
}

TEST(SignalActions, TellsDefaultAndIgnoredActions) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  EXPECT_TRUE(posix::IsDefault(action));
  EXPECT_FALSE(posix::Ignores(action));
  action.sa_handler = SIG_IGN;
  EXPECT_FALSE(posix::IsDefault(action));
  EXPECT_TRUE(posix::Ignores(action));
  action.sa_handler = Ours;
  EXPECT_FALSE(posix::IsDefault(action));
  EXPECT_FALSE(posix::Ignores(action));
}

TEST(SignalActions, EndingSignalsLeaveAHandlerInstalledWhileTheyWereUp) {
  KeptAction kept(SIGUSR1);
  posix::SetAction(SIGUSR1, SIG_DFL, 0);
  {
    EndingSignals ending;
    EXPECT_NE(Now(SIGUSR1).sa_handler, SIG_DFL);
    posix::SetAction(SIGUSR1, Theirs, 0);
  }
  EXPECT_EQ(Now(SIGUSR1).sa_handler, Theirs);
  {
    EndingSignals ending;
  }
  EXPECT_EQ(Now(SIGUSR1).sa_handler, Theirs);
}

}  // namespace
}  // namespace vorn
