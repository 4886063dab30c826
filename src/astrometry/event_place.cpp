#include "astrometry/event_place.hpp"

#include "astrometry/horizontal.hpp"
#include "base/constants.hpp"

#include <algorithm>
#include <cmath>
#include <erfa.h>

namespace orbpos {
namespace {

// The points whose cubic gives the body's rate: a rate good to 1e-4 of the
// body's motion moves the place by 1e-4 of the site's light-time effect
// (0.3" for the Moon), far below a milliarcsecond.
constexpr int rate_points = 4;

// The site's rotation speed over its distance from the axis, radians a day.
constexpr double earth_rotation_rad_per_day = earth_rotation_rad_per_s * seconds_per_day;

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void turn(const double matrix[3][3], const double from[3], double to[3]) {
    for (int i = 0; i < 3; ++i) {
        to[i] = dot(matrix[i], from);
    }
}

// Lagrange's weights of `count` points at 0, 1, ... at x: the products
// are taken whole, so x on a point gives that point's weight 1 exactly.
void lagrange_weights(double x, int count, double weights[]) {
    for (int i = 0; i < count; ++i) {
        double numerator = 1;
        double denominator = 1;
        for (int j = 0; j < count; ++j) {
            if (j != i) {
                numerator *= x - j;
                denominator *= i - j;
            }
        }
        weights[i] = numerator / denominator;
    }
}

// Their derivatives at x, per unit of x.
void lagrange_rate_weights(double x, int count, double weights[]) {
    for (int i = 0; i < count; ++i) {
        double sum = 0;
        double denominator = 1;
        for (int m = 0; m < count; ++m) {
            if (m == i) {
                continue;
            }
            denominator *= i - m;
            double product = 1;
            for (int j = 0; j < count; ++j) {
                if (j != i && j != m) {
                    product *= x - j;
                }
            }
            sum += product;
        }
        weights[i] = sum / denominator;
    }
}

// A vector of the nodes weighted: member is the node's vector.
void weigh(const EventNode* const nodes[], const double weights[], int count,
           const double (EventNode::*member)[3], double sum[3]) {
    sum[0] = sum[1] = sum[2] = 0;
    for (int i = 0; i < count; ++i) {
        const double* v = (*nodes[i]).*member;
        for (int c = 0; c < 3; ++c) {
            sum[c] += weights[i] * v[c];
        }
    }
}

// From the CIRS to the site's meridian: about the pole by the local Earth
// rotation angle (eraAtioq's -HA, Dec axes).
void to_meridian(double cos_angle, double sin_angle, double v[3]) {
    const double x = cos_angle * v[0] + sin_angle * v[1];
    const double y = -sin_angle * v[0] + cos_angle * v[1];
    v[0] = x;
    v[1] = y;
}

// The geocentric vectors at the date, in the site's meridian axes.
struct Geocentric {
    double body_au[3];
    double body_au_per_day[3]; // the body's barycentric velocity
    double earth_helio_au[3];
    double earth_bary_au_per_day[3];
};

Geocentric interpolate(const EventNode* const nodes[], double step_days, double fraction,
                       double local_angle_rad) {
    double weights[event_node_points];
    lagrange_weights(fraction, event_node_points, weights);
    Geocentric g = {};
    weigh(nodes, weights, event_node_points, &EventNode::body_au, g.body_au);
    weigh(nodes, weights, event_node_points, &EventNode::earth_helio_au, g.earth_helio_au);
    weigh(nodes, weights, event_node_points, &EventNode::earth_bary_au_per_day,
          g.earth_bary_au_per_day);
    // The rate from the cubic of the four nodes about the date.
    const int below = static_cast<int>(std::floor(fraction));
    const int first = std::clamp(below - 1, 0, event_node_points - rate_points);
    double rate_weights[rate_points];
    lagrange_rate_weights(fraction - first, rate_points, rate_weights);
    weigh(nodes + first, rate_weights, rate_points, &EventNode::body_au, g.body_au_per_day);
    for (int c = 0; c < 3; ++c) {
        g.body_au_per_day[c] = g.body_au_per_day[c] / step_days + g.earth_bary_au_per_day[c];
    }
    const double cos_angle = std::cos(local_angle_rad);
    const double sin_angle = std::sin(local_angle_rad);
    for (double* v : {g.body_au, g.body_au_per_day, g.earth_helio_au, g.earth_bary_au_per_day}) {
        to_meridian(cos_angle, sin_angle, v);
    }
    return g;
}

// The site's astrometric place, au: the geocentric one less the site, the
// body moved back over the site's light-time less the centre's.
void site_place(const Geocentric& g, const double site_au[3], double place_au[3]) {
    double from_site[3];
    for (int c = 0; c < 3; ++c) {
        from_site[c] = g.body_au[c] - site_au[c];
    }
    const double distance = std::sqrt(dot(from_site, from_site));
    const double closing = dot(from_site, g.body_au_per_day) / distance;
    const double extra_light_days =
        (distance - std::sqrt(dot(g.body_au, g.body_au))) / (light_au_per_day + closing);
    for (int c = 0; c < 3; ++c) {
        place_au[c] = from_site[c] - extra_light_days * g.body_au_per_day[c];
    }
}

} // namespace

EventNode event_node_of(const SkyTime& time, const EarthSample& earth,
                        const RotationSample& rotation, double ra_deg, double dec_deg,
                        double delta_au) {
    double x = 0;
    double y = 0;
    eraBpn2xy(const_cast<double(*)[3]>(rotation.npb), &x, &y);
    const double s = eraS06(time.tt_jd1, time.tt_jd2, x, y);
    double to_cirs[3][3];
    eraC2ixys(x, y, s, to_cirs);
    const double ra = ra_deg * radians_per_degree;
    const double dec = dec_deg * radians_per_degree;
    const double body[3] = {delta_au * std::cos(dec) * std::cos(ra),
                            delta_au * std::cos(dec) * std::sin(ra), delta_au * std::sin(dec)};
    EventNode node = {};
    turn(to_cirs, body, node.body_au);
    turn(to_cirs, earth.helio_au, node.earth_helio_au);
    turn(to_cirs, earth.bary_au_per_day, node.earth_bary_au_per_day);
    node.ut1_minus_tt_days = (time.ut1_jd1 - time.tt_jd1) + (time.ut1_jd2 - time.tt_jd2);
    return node;
}

EventSiteFrame event_site_frame(const SkySite& site) {
    double longitude = 0;
    double latitude = 0;
    double height = 0;
    geodetic_site(site, &longitude, &latitude, &height);
    double xyz_m[3] = {0, 0, 0};
    // Status 0 for any latitude and height the site's reader lets through.
    (void)eraGd2gc(1, longitude, latitude, height, xyz_m);
    EventSiteFrame frame = {};
    frame.longitude_rad = longitude;
    frame.sin_latitude = std::sin(latitude);
    frame.cos_latitude = std::cos(latitude);
    frame.axis_au = std::hypot(xyz_m[0], xyz_m[1]) / metres_per_au;
    frame.polar_au = xyz_m[2] / metres_per_au;
    return frame;
}

EventPlace event_place_between(const EventNode* const nodes[], double step_days, double fraction,
                               double ut1_jd1, double ut1_jd2, const EventSiteFrame& site) {
    const double local_angle = eraEra00(ut1_jd1, ut1_jd2) + site.longitude_rad;
    const Geocentric g = interpolate(nodes, step_days, fraction, local_angle);
    double site_au[3] = {site.axis_au, 0, site.polar_au};
    double place_au[3];
    site_place(g, site_au, place_au);
    EventPlace place = {};
    place.distance_au = std::sqrt(dot(place_au, place_au));
    // eraApcs's observer: the Sun's direction and distance, the velocity
    // in units of c and the reciprocal of the Lorentz factor.
    double sun_to_site[3];
    double velocity[3];
    for (int c = 0; c < 3; ++c) {
        sun_to_site[c] = g.earth_helio_au[c] + site_au[c];
        velocity[c] = g.earth_bary_au_per_day[c] / light_au_per_day;
    }
    velocity[1] += earth_rotation_rad_per_day * site.axis_au / light_au_per_day;
    const double sun_distance = std::sqrt(dot(sun_to_site, sun_to_site));
    double sun_direction[3];
    double direction[3];
    for (int c = 0; c < 3; ++c) {
        sun_direction[c] = sun_to_site[c] / sun_distance;
        direction[c] = place_au[c] / place.distance_au;
    }
    const double lorentz = std::sqrt(1.0 - dot(velocity, velocity));
    double deflected[3];
    double seen[3];
    eraLdsun(direction, sun_direction, sun_distance, deflected);
    eraAb(deflected, velocity, sun_distance, lorentz, seen);
    // eraAtioq's horizon: x to the south, y to the east, z to the zenith.
    const double south = site.sin_latitude * seen[0] - site.cos_latitude * seen[2];
    const double east = seen[1];
    const double up = site.cos_latitude * seen[0] + site.sin_latitude * seen[2];
    const double azimuth = south != 0 || east != 0 ? std::atan2(east, -south) : 0.0;
    const double zenith = std::atan2(std::sqrt(south * south + east * east), up);
    const double hour_angle = seen[0] != 0 || seen[1] != 0 ? -std::atan2(seen[1], seen[0]) : 0.0;
    place.azimuth_deg = eraAnp(azimuth) * degrees_per_radian;
    place.altitude_deg = 90.0 - zenith * degrees_per_radian;
    place.hour_angle_deg = hour_angle * degrees_per_radian;
    return place;
}

} // namespace orbpos
