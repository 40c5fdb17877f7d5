// Invariant checks compiled into the sanitizer build. KOVU_DCHECK(condition) stops the
// program with the condition, its file and line on standard error when the condition
// does not hold, in a build made with KOVU_SANITIZE (which defines KOVU_DCHECKS); in
// every other build the condition is compiled but never evaluated, so a check costs
// the program nothing and may walk a whole list.
//
// A check states what the code around it relies on (a buffer in exactly one place, a
// position inside the view); it is no way of handling outside input, whose faults are
// reported as errors in every build.
#pragma once

namespace kovu {

[[noreturn]] void dcheck_failed(const char* condition, const char* file, int line);

#if defined(KOVU_DCHECKS)
constexpr bool kDchecks = true;
#define KOVU_DCHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::kovu::dcheck_failed(#condition, __FILE__, __LINE__))
#else
constexpr bool kDchecks = false;
#define KOVU_DCHECK(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

}  // namespace kovu
