// A tick count that only the test moves. Linked in place of the OS layer's
// tick (os::TickCount); sleeping stays real.
#ifndef TESTS_FAKETICK_H
#define TESTS_FAKETICK_H

#include <cstdint>

namespace fake_tick {

void Set(std::uint32_t tick);
void Advance(std::uint32_t milliseconds);

}  // namespace fake_tick

#endif
