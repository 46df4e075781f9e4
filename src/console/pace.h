#pragma once
// The pace of the pass's pauses. Every sleep overruns a little; measured from the end of the
// pause before, pauses keep their pace instead of adding the overruns up. None is shorter
// than 9 ms of a 10 ms pause, so a late pause is made up for slowly, never skipped, and after
// a long wait (the program was stopped, say) the pace starts afresh. Pure.

#include <chrono>

namespace console {

/// When a pause of `ms` that starts at `now` ends, the pause before having ended at `last`
/// (the clock's zero for none).
template <typename Clock>
typename Clock::time_point PauseEnd(typename Clock::time_point now, typename Clock::time_point last,
                                    int ms) {
  const auto length = std::chrono::milliseconds(ms);
  const auto shortest = now + length - length / 10;
  const auto paced = last + length;
  if (last == typename Clock::time_point{} || now - last >= length) return now + length;
  return paced > shortest ? paced : shortest;
}

}  // namespace console
