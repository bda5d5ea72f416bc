// Adding to a stored count (hints, lives). The store may hold any 32-bit value (an old save, an
// edited file), so a reward on top of a count near the limit stays at the limit instead of
// overflowing into a negative count.
#pragma once

#include <climits>

// A count as the game uses and shows it: a stored value below 0 (a damaged or edited save)
// counts as none.
inline int usableCount(int stored) { return stored < 0 ? 0 : stored; }

inline int addToCount(int count, int amount) {
    if (amount > 0 && count > INT_MAX - amount) return INT_MAX;
    if (amount < 0 && count < INT_MIN - amount) return INT_MIN;
    return count + amount;
}
