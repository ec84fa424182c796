// The harness's own guards: the deadline, and the room held in turn.
#include "harness.h"

#include <gtest/gtest-spi.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

TEST(Harness, DeadlineEndsACallThatWaitsForInput) {
  // The guard of the calls that must not read standard input: a call that
  // reads it anyway fails, and does not hang the suite.
  Call c{};
  c.hold_stdin = true;
  c.deadline = 1;
  EXPECT_NONFATAL_FAILURE(run(c), "still running after 1 s");
  // Its later calls fail at once, without running (one that ran would wait
  // its deadline again).
  EXPECT_NONFATAL_FAILURE(run(c), "not run: an earlier call of this test");
}

TEST(Harness, RoomIsHeldInTurn) {
  // A test process that holds more than half the room makes another that
  // needs as much wait until it has ended.
  if (access("/tmp", W_OK) != 0) {
    GTEST_SKIP() << "/tmp is not writable: the room is not shared";
  }
  const std::uint64_t need = room() / 8 * 5;
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    hold(need);
    if (write(held[1], "x", 1) == 1) {
      pause();
    }
    _exit(0);
  }
  Child ended{holder};
  close(held[1]);
  char x = 0;
  ASSERT_EQ(read(held[0], &x, 1), 1);
  close(held[0]);
  std::atomic<bool> mine{false};
  std::thread waits([&mine, need] {
    hold(need);
    mine = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(mine) << "held while another process held it";
  ended.end();
  waits.join();
  EXPECT_TRUE(mine);
  hold(0);
}

} // namespace
