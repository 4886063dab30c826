/*
 * Gives the observer's position and velocity at a date and motion_interval_days later, in ICRF
 * axes, from one sample of the Earth's state and one of its orientation. compute_observers_from
 * takes the samples, the Earth's from the kernel or the ERFA series, and observers_from_samples
 * uses them for both instants: the Earth is carried forward by earth_moved, while the orientation
 * is kept and the dates advance. A site, when there is one, is computed in metres in the
 * terrestrial frame, rotated to the ICRF and added to the Earth's centre.
 */
#include "astrometry/observer.hpp"

#include "astrometry/observatory_code.hpp"
#include "astrometry/sky_kernel.hpp"
#include "base/constants.hpp"
#include "base/vector3.hpp"

#include <cmath>
#include <erfa.h>

namespace orbpos {
namespace {

// m and m/s to au and au/day.
void site_to_au(const double pv_m[2][3], double position_au[3], double velocity_au_per_day[3]) {
    for (int i = 0; i < 3; ++i) {
        position_au[i] = pv_m[0][i] / metres_per_au;
        // Seconds become days here: 465 m/s is about 2.69e-4 au/day.
        velocity_au_per_day[i] = pv_m[1][i] * seconds_per_day / metres_per_au;
    }
}

// The site's geocentric position and velocity in the ICRF, au and au/day.
void site_celestial(const SkyTime& time, const RotationSample& rotation, const SkySite& site,
                    double position_au[3], double velocity_au_per_day[3]) {
    // Terrestrial: ERA 0 leaves the vectors in the terrestrial frame, with
    // the rotation's velocity in its axes.
    double terrestrial[2][3];
    if (site.by_parallax) {
        parallax_site_terrestrial(site.longitude_deg, site.rho_cos_phi, site.rho_sin_phi,
                                  terrestrial);
    } else {
        // The last of the zeros is the Earth rotation angle. It must stay 0, since the turn by gst
        // below would otherwise be applied on top of it.
        eraPvtob(site.longitude_deg * radians_per_degree, site.latitude_deg * radians_per_degree,
                 site.height_m, 0.0, 0.0, 0.0, 0.0, terrestrial);
    }
    // UT1 is turned into an angle only here, so this is what moves the site between the two
    // observers, by about 0.25 degrees in a minute.
    const double gst = eraAnp(eraEra00(time.ut1_jd1, time.ut1_jd2) - rotation.equation_origins_rad);
    double identity[3][3];
    eraIr(identity);
    double celestial_to_terrestrial[3][3];
    eraC2teqx(const_cast<double(*)[3]>(rotation.npb), gst, identity, celestial_to_terrestrial);
    double celestial[2][3];
    // The transposed matrix undoes the turn, taking the terrestrial position and velocity to the
    // ICRF.
    eraTrxpv(celestial_to_terrestrial, terrestrial, celestial);
    site_to_au(celestial, position_au, velocity_au_per_day);
}

} // namespace

EarthSample sample_earth(double tt_jd1, double tt_jd2) {
    double helio[2][3];
    double bary[2][3];
    // Status 1 (a date outside 1900-2100) is the series' own extrapolation,
    // said in the manual.
    (void)eraEpv00(tt_jd1, tt_jd2, helio, bary);
    EarthSample earth = {};
    for (int i = 0; i < 3; ++i) {
        earth.helio_au[i] = helio[0][i];
        earth.helio_au_per_day[i] = helio[1][i];
        earth.bary_au[i] = bary[0][i];
        earth.bary_au_per_day[i] = bary[1][i];
    }
    return earth;
}

RotationSample sample_rotation(double tt_jd1, double tt_jd2) {
    RotationSample rotation = {};
    eraPnm06a(tt_jd1, tt_jd2, rotation.npb);
    double x = 0;
    double y = 0;
    // X and Y come from this same matrix, so that the locator s and the equation of the origins
    // agree with it.
    eraBpn2xy(rotation.npb, &x, &y);
    rotation.equation_origins_rad = eraEors(rotation.npb, eraS06(tt_jd1, tt_jd2, x, y));
    return rotation;
}

RotationSample sample_rotation_short(double tt_jd1, double tt_jd2) {
    double dpsi = 0;
    double deps = 0;
    eraNut00b(tt_jd1, tt_jd2, &dpsi, &deps);
    double epsa = 0;
    double rb[3][3];
    double rp[3][3];
    double rbp[3][3];
    double rn[3][3];
    RotationSample rotation = {};
    // Only the last output, the combined matrix, is kept; epsa, rb, rp, rbp and rn are there
    // because eraPn06 writes them.
    eraPn06(tt_jd1, tt_jd2, dpsi, deps, &epsa, rb, rp, rbp, rn, rotation.npb);
    double x = 0;
    double y = 0;
    eraBpn2xy(rotation.npb, &x, &y);
    rotation.equation_origins_rad = eraEors(rotation.npb, eraS06(tt_jd1, tt_jd2, x, y));
    return rotation;
}

ObserverState observer_from_samples(const SkyTime& time, const EarthSample& earth,
                                    const RotationSample& rotation, const SkySite* site,
                                    bool apparent) {
    ObserverState observer = {};
    // One double near 2.46e6 resolves about 40 microseconds; the site's rotation is taken from the
    // two-part UT1 instead.
    observer.tt_jd = time.tt_jd1 + time.tt_jd2;
    double site_au[3] = {0, 0, 0};
    double site_au_per_day[3] = {0, 0, 0};
    if (site != nullptr) {
        site_celestial(time, rotation, *site, site_au, site_au_per_day);
    }
    for (int i = 0; i < 3; ++i) {
        observer.sun_bary_au[i] = earth.bary_au[i] - earth.helio_au[i];
        observer.sun_bary_au_per_day[i] = earth.bary_au_per_day[i] - earth.helio_au_per_day[i];
        observer.observer_bary_au[i] = earth.bary_au[i] + site_au[i];
        observer.observer_bary_au_per_day[i] = earth.bary_au_per_day[i] + site_au_per_day[i];
        observer.observer_helio_au[i] = earth.helio_au[i] + site_au[i];
        observer.site_au[i] = site_au[i];
    }
    observer.apparent = apparent;
    if (apparent) {
        eraCr(const_cast<double(*)[3]>(rotation.npb), observer.npb);
    } else {
        eraIr(observer.npb);
    }
    return observer;
}

EarthSample earth_moved(const EarthSample& earth, double days) {
    const double* p = earth.helio_au;
    const double r = norm(p);
    const double pull = -sun_gm_au3_per_day2 / (r * r * r);
    EarthSample moved = earth;
    for (int i = 0; i < 3; ++i) {
        const double acceleration = pull * p[i];
        const double sun_velocity = earth.bary_au_per_day[i] - earth.helio_au_per_day[i];
        const double sun_moved = earth.bary_au[i] - earth.helio_au[i] + sun_velocity * days;
        // At 1 au the acceleration is about 2.96e-4 au/day^2, so over a minute the quadratic term
        // adds about 7.1e-11 au, some 11 m.
        moved.helio_au[i] =
            p[i] + earth.helio_au_per_day[i] * days + 0.5 * acceleration * days * days;
        moved.helio_au_per_day[i] = earth.helio_au_per_day[i] + acceleration * days;
        // Rebuilding from the moved Sun keeps bary minus helio equal to the Sun, the difference
        // that observer_from_samples takes.
        moved.bary_au[i] = sun_moved + moved.helio_au[i];
        moved.bary_au_per_day[i] = sun_velocity + moved.helio_au_per_day[i];
    }
    return moved;
}

SkyObservers observers_from_samples(const SkyTime& time, const EarthSample& earth,
                                    const RotationSample& rotation, const SkySite* site,
                                    bool apparent) {
    SkyTime later = time;
    later.tt_jd2 += motion_interval_days;
    later.ut1_jd2 += motion_interval_days;
    return SkyObservers{
        observer_from_samples(time, earth, rotation, site, apparent),
        observer_from_samples(later, earth_moved(earth, motion_interval_days), rotation, site,
                              apparent),
    };
}

bool sample_earth_from(SkyKernel* kernel, double tt_jd1, double tt_jd2, EarthSample* earth) {
    // A failed read inside the kernel's dates returns false and does not fall back to eraEpv00, so
    // the caller can tell.
    if (kernel != nullptr && sky_kernel_covers(*kernel, tt_jd1, tt_jd2)) {
        return kernel_earth_sample(kernel, tt_jd1, tt_jd2, earth);
    }
    *earth = sample_earth(tt_jd1, tt_jd2);
    return true;
}

bool compute_observers_from(const SkyTime& time, const SkySite* site, bool apparent,
                            SkyKernel* kernel, SkyObservers* observers) {
    EarthSample earth = {};
    if (!sample_earth_from(kernel, time.tt_jd1, time.tt_jd2, &earth)) {
        return false;
    }
    RotationSample rotation = {};
    // Left at zeros when not needed; observer_from_samples then has no site and no apparent place,
    // and reads none of it.
    if (needs_rotation(site, apparent)) {
        rotation = sample_rotation(time.tt_jd1, time.tt_jd2);
    }
    *observers = observers_from_samples(time, earth, rotation, site, apparent);
    return true;
}

SkyObservers compute_observers(const SkyTime& time, const SkySite* site, bool apparent) {
    SkyObservers observers = {};
    (void)compute_observers_from(time, site, apparent, nullptr, &observers);
    // A null kernel leaves sample_earth_from no way to fail, so the result dropped above carries
    // nothing and observers is filled.
    return observers;
}

} // namespace orbpos
