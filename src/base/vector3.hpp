// Three-vectors as plain arrays of doubles.
#pragma once

#include <cmath>

namespace orbpos {

// out must not overlap a or b, since out[0] is written before a[0] and b[0] are read for out[1].
// (1,0,0) with (0,1,0) gives (0,0,1).
inline void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline double norm(const double a[3]) {
    return std::sqrt(dot(a, a));
}

inline void copy(const double from[3], double to[3]) {
    for (int i = 0; i < 3; ++i) {
        to[i] = from[i];
    }
}

} // namespace orbpos
