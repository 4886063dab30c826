#include "sky/element_body.hpp"

#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <cmath>

namespace orbpos {

void element_body_position(const void* body, double tt_jd, double ecliptic_au[3]) {
    const HelioPosition p = compute_position(*static_cast<const ElementSet*>(body), tt_jd);
    const double longitude = p.longitude * radians_per_degree;
    const double latitude = p.latitude * radians_per_degree;
    const double in_plane = p.radius * std::cos(latitude);
    ecliptic_au[0] = in_plane * std::cos(longitude);
    ecliptic_au[1] = in_plane * std::sin(longitude);
    ecliptic_au[2] = p.radius * std::sin(latitude);
}

} // namespace orbpos
