// Two doubles computed side by side in one register (SSE2 on x86-64, the
// compiler's own lowering elsewhere).  Each lane takes the same IEEE
// operations, in the same order, as the code written for one double: a
// lane's result is bit for bit what the scalar code gives, so a loop may
// take its values in pairs and its remainder one at a time.
//
// The routines below are templates on the lane type, double or DoublePair,
// so that one text serves both.
#pragma once

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbpos {

using DoublePair = double __attribute__((vector_size(2 * sizeof(double))));

// The lane type's loads and stores of consecutive doubles.
template <class V> V load_lanes(const double* from);
template <class V> void store_lanes(double* to, V value);

template <> inline double load_lanes<double>(const double* from) {
    return *from;
}

template <> inline DoublePair load_lanes<DoublePair>(const double* from) {
    DoublePair value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

inline void store_lanes(double* to, double value) {
    *to = value;
}

inline void store_lanes(double* to, DoublePair value) {
    std::memcpy(to, &value, sizeof value);
}

// The square root, correctly rounded in each lane.
inline double sqrt_lanes(double value) {
    return std::sqrt(value);
}

inline DoublePair sqrt_lanes(DoublePair value) {
#if defined(__SSE2__)
    return static_cast<DoublePair>(_mm_sqrt_pd(static_cast<__m128d>(value)));
#else
    return DoublePair{std::sqrt(value[0]), std::sqrt(value[1])};
#endif
}

// The larger of most and |value| in each lane; a NaN value leaves most, as
// std::max(most, std::fabs(value)) does.
inline double max_abs_lanes(double most, double value) {
    const double size = std::fabs(value);
    return most < size ? size : most;
}

inline DoublePair max_abs_lanes(DoublePair most, DoublePair value) {
    const DoublePair size = value < 0 ? -value : value;
    return most < size ? size : most;
}

// The larger of the lanes.
inline double max_of_lanes(double value) {
    return value;
}

inline double max_of_lanes(DoublePair value) {
    return value[0] < value[1] ? value[1] : value[0];
}

} // namespace orbpos
