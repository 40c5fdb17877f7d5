// The invariant checks of the sanitizer build: they stop the program where an
// invariant breaks, and cost nothing where they are compiled out.
#include "base/dcheck.h"

#include <gtest/gtest.h>

#include "base/slot_pool.h"

namespace kovu {
namespace {

TEST(Dcheck, ASlotFreedTwiceStopsTheSanitizerBuild) {
  SlotPool pool;
  ASSERT_EQ(pool_create(pool, 4, 16, 2), 0);
  int slot = pool_alloc(pool, -1);
  ASSERT_GE(slot, 0);
  ASSERT_GE(pool_free(pool, slot), -1);
  if (!kDchecks) {
    pool_destroy(pool);
    GTEST_SKIP() << "the checks are compiled out of this build";
  }
  EXPECT_DEATH(pool_free(pool, slot), "invariant does not hold");
  pool_destroy(pool);
}

TEST(Dcheck, AConditionIsNotEvaluatedWhereTheChecksAreOut) {
  int evaluated = 0;
  KOVU_DCHECK(++evaluated > 0);
  EXPECT_EQ(evaluated, kDchecks ? 1 : 0);
}

}  // namespace
}  // namespace kovu
