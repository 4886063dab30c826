#include "orbit/angles.hpp"

#include "base/extended.hpp"

#include <cmath>

namespace orbpos {
namespace {

double radians_of(double angle_deg) {
    return to_double(to_extended(angle_deg) * radians_per_degree);
}

} // namespace

double sin_deg(double angle_deg) {
    return to_double(sinl(to_extended(radians_of(angle_deg))));
}

double cos_deg(double angle_deg) {
    return to_double(cosl(to_extended(radians_of(angle_deg))));
}

double tan_deg(double angle_deg) {
    return to_double(tanl(to_extended(radians_of(angle_deg))));
}

SineCosine sin_cos_deg(double angle_deg) {
    long double sine = 0;
    long double cosine = 0;
    sincosl(to_extended(radians_of(angle_deg)), &sine, &cosine);
    return {to_double(sine), to_double(cosine)};
}

double norm360(double angle_deg) {
    // The remainder keeps the sign of the angle, so -360 gives a negative
    // zero, which is not below 0 and is returned as it is.
    const long double remainder = fmodl(to_extended(angle_deg), full_circle_deg);
    if (remainder < 0) {
        return to_double(remainder + full_circle_deg);
    }
    return to_double(remainder);
}

} // namespace orbpos
