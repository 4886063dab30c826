// A body's place on a site's sky at the many close dates the event search
// samples: the body's geocentric place computed by the whole chain at
// nodes half a day apart and interpolated between them, and at each date
// what depends on the site (its parallax, its own light-time, the light's
// deflection and aberration as the site sees them) and the Earth's
// rotation, which turns too fast to interpolate.
#pragma once

#include "astrometry/observer.hpp"

namespace orbpos {

// The nodes' steps, days, and Lagrange's interpolation through this many
// of them around a date (the two on either side of it in the middle,
// except at the first nodes).  The Moon's geocentric place, the fastest of
// the kernel's, turns some 0.23 radians a day, its monthly terms at up to
// twice that: the error of eight points half a day apart is some
// 1e-3 (0.23 * 0.5)^8 of the place, 0.01 mas; one-sided, at the first
// nodes, ten times that.  A body of an element file may pass as close, so
// it has the Moon's step.  The kernel's other bodies turn by 0.03 radians
// a day at most (Mercury and Venus at their inferior conjunctions): a day
// apart, 1e-3 (0.03)^8 of the place.
// EventPlace.WithinAMilliarcsecondOfTheWholeChain measures it against the
// whole chain.
inline constexpr double event_node_step_days = 0.5;
inline constexpr double event_node_step_slow_days = 1.0;
inline constexpr int event_node_points = 8;

// What a node holds, in the CIRS axes of its date (the GCRS turned by
// eraC2ixys of the Earth's orientation there, from the short nutation
// series: sample_rotation_short).
struct EventNode {
    double body_au[3];               // the astrometric place from the Earth's centre, au
    double earth_helio_au[3];        // the Earth from the Sun, au
    double earth_bary_au_per_day[3]; // the Earth's barycentric velocity, au/day
    double ut1_minus_tt_days;        // UT1 - TT at the node, days
};

// A node from the body's astrometric place seen from the Earth's centre
// (light-time from the centre) and the Earth at the node's date.
//   time       the node's date, TT and UT1
//   earth      sample_earth at time
//   rotation   sample_rotation_short at time
//   ra_deg, dec_deg, delta_au  the geocentric astrometric place: degrees, au
EventNode event_node_of(const SkyTime& time, const EarthSample& earth,
                        const RotationSample& rotation, double ra_deg, double dec_deg,
                        double delta_au);

// The site as each date needs it: its place on the Earth, in the frame of
// its meridian (the CIRS turned by the local Earth rotation angle).
struct EventSiteFrame {
    double longitude_rad; // geodetic, east
    double sin_latitude;  // of the geodetic latitude
    double cos_latitude;
    double axis_au;  // the site from the Earth's axis, au
    double polar_au; // the site from the equator's plane, north, au
};

// The frame of a site: eraGd2gc of its geodetic place (geodetic_site).
EventSiteFrame event_site_frame(const SkySite& site);

// The place on the site's sky, airless.
struct EventPlace {
    double altitude_deg;   // degrees, [-90, 90]
    double azimuth_deg;    // from north through east, degrees, [0, 360)
    double hour_angle_deg; // west of the meridian, degrees, [-180, 180]
    double distance_au;    // the body from the site (at t - tau), au
};

// The place at a date between the nodes.
//   nodes      event_node_points nodes, node i at the date of node 0 plus
//              i * step_days
//   step_days  the nodes' step, days
//   fraction   the date, in steps after node 0 (within [0, points - 1])
//   ut1_jd1, ut1_jd2  UT1 at the date, two-part Julian Day, days
//   site       event_site_frame of the site
// The site's astrometric place is the interpolated geocentric one less the
// site's position, moved by the body's motion over the site's light-time
// less the centre's (to first order: the body's velocity is the
// interpolation's rate plus the Earth's); then, as eraAtciq and eraAtioq
// do it (no polar motion, no refraction), the Sun's deflection as seen
// from the site, the aberration by the site's barycentric velocity (the
// Earth's and the rotation's, eraPvtob's rate) and the site's horizon.
EventPlace event_place_between(const EventNode* const nodes[], double step_days, double fraction,
                               double ut1_jd1, double ut1_jd2, const EventSiteFrame& site);

} // namespace orbpos
