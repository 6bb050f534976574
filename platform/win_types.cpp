/*
 * Scales an int by a ratio, working on magnitudes and restoring the sign last so that both signs
 * round alike.
 */
#include "platform/win_types.h"

#include <cstdlib>
#include <limits>

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    // |product| is at most 2^62, so adding half the divisor cannot overflow.
    const uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
    const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
    // For 5 * 1 / 2 this is (5 + 1) / 2 = 3.
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    // A quotient of 2^31 fits only when negative, as INT_MIN.
    if (quotient > static_cast<uint64_t>(std::numeric_limits<int>::max()) + (negative ? 1u : 0u))
        return -1;
    return negative ? static_cast<int>(-static_cast<int64_t>(quotient)) : static_cast<int>(quotient);
}
