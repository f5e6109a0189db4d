// The calling thread's CPU time as a std::chrono clock. On a machine shared with other work a
// thread loses the core now and then; its CPU time does not count those gaps, so the best of a
// few rounds is the figure of a free core.
#pragma once

#include <time.h>

#include <chrono>

namespace bench {

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(rep(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
    }
};

} // namespace bench
