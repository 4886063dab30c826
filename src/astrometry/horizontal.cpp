/*
 * Turns a direction into azimuth, altitude, hour angle and airmass for one site and date, and
 * writes them as tab-separated text. begin_horizon_frame does the work that depends on site and
 * date alone, so it must fill the frame before either horizontal_of_ function reads it. Those two
 * bring their input to a CIO-based place by different routes and share observed for the rest.
 */
#include "astrometry/horizontal.hpp"

#include "astrometry/observatory_code.hpp"
#include "astrometry/sky_row.hpp"
#include "base/constants.hpp"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace orbpos {
namespace {

void refraction_constants(const Atmosphere& air, double* refa, double* refb) {
    eraRefco(air.pressure_hpa, air.temperature_c, air.relative_humidity, air.wavelength_um, refa,
             refb);
}

HorizontalPlace observed(const HorizonFrame& frame, double cirs_ra_rad, double dec_rad) {
    double azimuth = 0;
    double zenith = 0;
    double hour_angle = 0;
    double dec = 0;
    double ra = 0;
    eraAtioq(cirs_ra_rad, dec_rad, const_cast<eraASTROM*>(&frame.astrom), &azimuth, &zenith,
             &hour_angle, &dec, &ra);
    HorizontalPlace place = {};
    place.azimuth_deg = azimuth * degrees_per_radian;
    place.altitude_deg = 90.0 - zenith * degrees_per_radian;
    place.hour_angle_deg = hour_angle * degrees_per_radian;
    // The second pass overwrites the same locals, so the reported angles must already be in place.
    // It differs from the first only in its refraction constants.
    eraAtioq(cirs_ra_rad, dec_rad, const_cast<eraASTROM*>(&frame.airmass_astrom), &azimuth, &zenith,
             &hour_angle, &dec, &ra);
    const double apparent_altitude_deg = 90.0 - zenith * degrees_per_radian;
    // The test is on the refracted altitude, so a place reported slightly below the horizon
    // without refraction can still have an airmass. It also keeps negative altitudes from
    // pickering_airmass, where the fractional power would give NaN.
    place.has_airmass = apparent_altitude_deg >= 0;
    place.airmass = place.has_airmass ? pickering_airmass(apparent_altitude_deg) : 0;
    return place;
}

} // namespace

void geodetic_site(const SkySite& site, double* longitude_rad, double* latitude_rad,
                   double* height_m) {
    if (!site.by_parallax) {
        *longitude_rad = site.longitude_deg * radians_per_degree;
        *latitude_rad = site.latitude_deg * radians_per_degree;
        *height_m = site.height_m;
        return;
    }
    double pv_m[2][3];
    parallax_site_terrestrial(site.longitude_deg, site.rho_cos_phi, site.rho_sin_phi, pv_m);
    // Status 0 for any point off the axis; the list's sites are within 1% of
    // the ellipsoid.
    (void)eraGc2gd(1, pv_m[0], longitude_rad, latitude_rad, height_m);
}

void begin_horizon_frame(const SkyTime& time, const EarthSample& earth,
                         const RotationSample& rotation, const SkySite& site,
                         const Atmosphere* refraction, HorizonFrame* frame) {
    double longitude = 0;
    double latitude = 0;
    double height = 0;
    geodetic_site(site, &longitude, &latitude, &height);
    double x = 0;
    double y = 0;
    eraBpn2xy(const_cast<double(*)[3]>(rotation.npb), &x, &y);
    const double s = eraS06(time.tt_jd1, time.tt_jd2, x, y);
    const double theta = eraEra00(time.ut1_jd1, time.ut1_jd2);
    double ebpv[2][3];
    double ehp[3];
    for (int i = 0; i < 3; ++i) {
        ebpv[0][i] = earth.bary_au[i];
        ebpv[1][i] = earth.bary_au_per_day[i];
        ehp[i] = earth.helio_au[i];
    }
    // Both constants left at zero mean no refraction in eraAtioq.
    double refa = 0;
    double refb = 0;
    if (refraction != nullptr) {
        refraction_constants(*refraction, &refa, &refb);
    }
    eraApco(time.tt_jd1, time.tt_jd2, ebpv, ehp, x, y, s, theta, longitude, latitude, height, 0.0,
            0.0, 0.0, refa, refb, &frame->astrom);
    // Copied only once eraApco has filled astrom, so both contexts share everything but the
    // refraction constants.
    frame->airmass_astrom = frame->astrom;
    if (refraction == nullptr) {
        refraction_constants(standard_atmosphere, &frame->airmass_astrom.refa,
                             &frame->airmass_astrom.refb);
    }
    frame->equation_origins_rad = rotation.equation_origins_rad;
}

HorizontalPlace horizontal_of_astrometric(const HorizonFrame& frame, double ra_deg,
                                          double dec_deg) {
    double ri = 0;
    double di = 0;
    // The four zeros are proper motion, parallax and radial velocity: the place is already seen
    // from the site at the date, so none may be applied again.
    eraAtciq(ra_deg * radians_per_degree, dec_deg * radians_per_degree, 0.0, 0.0, 0.0, 0.0,
             const_cast<eraASTROM*>(&frame.astrom), &ri, &di);
    return observed(frame, ri, di);
}

HorizontalPlace horizontal_of_apparent(const HorizonFrame& frame, double ra_deg, double dec_deg) {
    // eraAnp brings the sum back into one turn: 359.9 degrees plus an offset of 0.3 becomes 0.2.
    const double ri = eraAnp(ra_deg * radians_per_degree + frame.equation_origins_rad);
    return observed(frame, ri, dec_deg * radians_per_degree);
}

double pickering_airmass(double apparent_altitude_deg) {
    const double h = apparent_altitude_deg;
    // At h = 30 the added term is 244 / 2146, about 0.11 degrees, giving 1 / sin(30.11), about
    // 1.99.
    return 1.0 / std::sin((h + 244.0 / (165.0 + 47.0 * std::pow(h, 1.1))) * radians_per_degree);
}

std::size_t format_horizontal_header(char* text) {
    static constexpr char header[] = "\tazimuth (deg)\taltitude (deg)\thour angle (deg)\tairmass";
    // The copy includes the terminator, the returned length does not.
    std::memcpy(text, header, sizeof header);
    return sizeof header - 1;
}

// The buffer needs one byte beyond horizontal_columns_bytes_max for the terminator.
std::size_t format_horizontal_columns(const HorizontalPlace& place, char* text) {
    char* p = text;
    for (const double value : {place.azimuth_deg, place.altitude_deg, place.hour_angle_deg}) {
        *p++ = '\t';
        p = put_shortest(value, p);
    }
    *p++ = '\t';
    // The tab before it is written either way, so rows without an airmass keep the same number of
    // columns.
    if (place.has_airmass) {
        p = put_shortest(place.airmass, p);
    }
    *p = '\0';
    return static_cast<std::size_t>(p - text);
}

} // namespace orbpos
