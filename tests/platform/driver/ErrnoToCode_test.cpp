/*
 * Pins errnoToCode to its table: each listed errno maps to its own code and 0 maps to 0. Any other
 * value, whether an unlisted errno, a large number or a negative one, maps to -52008.
 */
#include "platform/driver/ErrnoToCode.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace {

using vrkhal::nKXAPAL000::errnoToCode;

TEST(ErrnoToCode, MapsTheRowsOfTheTable) {
  struct Row {
    int error;
    int32_t code;
  };
  const Row rows[] = {
      {0, 0},
      {EPERM, -52026},
      {ENOENT, -52006},
      {ESRCH, -52006},
      {EINTR, -52025},
      {EIO, -52024},
      {ENXIO, -52006},
      {E2BIG, -52008},
      {EBADF, -52006},
      {EAGAIN, -52008},
      {ENOMEM, -52000},
      {EACCES, -52026},
      {EFAULT, -52008},
      {EBUSY, -52031},
      {EEXIST, -52013},
      {ENODEV, -52006},
      {EINVAL, -52005},
      {ENFILE, -52000},
      {EMFILE, -52000},
      {ENOTTY, -52002},
      {ENOSPC, -52012},
      {EROFS, -52026},
      {EPIPE, -52024},
      {EDEADLK, -52015},
      {ENOLCK, -52015},
      {EIDRM, -52020},
      {EBADMSG, -52024},
      {EOVERFLOW, -52012},
      {EOPNOTSUPP, -52002},
      {EADDRINUSE, -52013},
      {ECONNABORTED, -52023},
      {ECONNRESET, -52025},
      {ENOBUFS, -52019},
      {ETIMEDOUT, -52007},
      {EALREADY, -52011},
      {EINPROGRESS, -52011},
      {129, -52008},
      {EOWNERDEAD, -52014},
      {131, -52008},
      {132, -52008},
      {100000, -52008},
      {-1, -52008},
  };
  for (const Row& row : rows) EXPECT_EQ(errnoToCode(row.error), row.code) << "errno " << row.error;
}

TEST(ErrnoToCode, EveryOtherErrnoUpTo129IsAnOsFault) {
  // The 33 values in 1..130 whose code must differ from -52008; the loop checks that every other
  // value in that range gives exactly -52008.
  const int mapped[] = {1,  2,  3,  4,  5,  6,  9,  12, 13, 16,  17,  19,  22,  23,  24,  25, 28,
                        30, 32, 35, 37, 43, 74, 75, 95, 98, 103, 104, 105, 110, 114, 115, 130};
  int others = 0;
  for (int error = 1; error <= 130; ++error) {
    bool listed = false;
    for (int m : mapped) listed = listed || m == error;
    if (listed) {
      EXPECT_NE(errnoToCode(error), -52008) << error;
    } else {
      EXPECT_EQ(errnoToCode(error), -52008) << error;
      ++others;
    }
  }
  // 130 values minus the 33 listed leaves 97; a duplicate or out-of-range entry in mapped would
  // change this count.
  EXPECT_EQ(others, 130 - 33);
}

}  // namespace
