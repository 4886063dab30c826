// Kepler's equation: published values, the high-eccentricity hand-over and its bounds.
#include "orbit/kepler.hpp"

#include "base/extended.hpp"
#include "orbit/angles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using orbpos::radians_per_degree;
using orbpos::solve_kepler;
using orbpos::solve_kepler_traced;

TEST(Kepler, PublishedValues) {
    // e = 0.1, M = 5 deg: E = 5.554589254 deg.
    EXPECT_NEAR(5.554589254, solve_kepler(5, 0.1), 5e-10);
    // e = 0.99, M = 0.2 rad: E = 1.066997365282 rad.
    EXPECT_NEAR(1.066997365282, solve_kepler(0.2 / radians_per_degree, 0.99) * radians_per_degree,
                5e-13);
}

TEST(Kepler, CircularOrbitTakesOneCorrection) {
    for (double m : {0.0, 10.0, 180.0, 359.5}) {
        const orbpos::KeplerTrace trace = solve_kepler_traced(m, 0.0);
        EXPECT_EQ(m, trace.eccentric_anomaly_deg);
        EXPECT_EQ(1, trace.plain_corrections);
    }
}

TEST(Kepler, ModerateEccentricitiesStayOnThePlainPath) {
    // For e <= 0.97 the plain iteration settles within ten corrections for
    // every M; the hand-over is never used.
    int most = 0;
    for (double e = 0.0; e <= 0.97 + 1e-12; e += 0.01) {
        for (double m = 0.0; m < 360.0; m += 0.25) {
            const orbpos::KeplerTrace trace = solve_kepler_traced(m, e);
            ASSERT_EQ(0, trace.safeguarded_corrections) << "e=" << e << " M=" << m;
            most = std::max(most, trace.plain_corrections);
        }
    }
    EXPECT_LE(most, 10);
}

// Roots of E - (e/radians_per_degree) sin(E radians_per_degree) = M, degrees, from the 40-digit
// computation in tests/data/reference.py (mpmath findroot after bisection).
struct Root {
    double eccentricity;
    double mean_anomaly_deg;
    double root_deg;
};
constexpr Root high_eccentricity_roots[] = {
    {0.98, 1e-6, 0.00004999999999968898971246}, {0.98, 0.001, 0.0499996890421975222949},
    {0.98, 0.1, 4.735852913830835972059},       {0.98, 1, 22.3685619668397038289},
    {0.98, 5, 44.0168491374918540198},          {0.98, 359, 337.6314380331602373713},
    {0.98, 359.9, 355.2641470861679358902},     {0.98, 359.999999, 359.9999499999998285293},
    {0.99, 1e-6, 0.00009999999999497371923125}, {0.99, 0.001, 0.09999497457106312418799},
    {0.99, 0.1, 7.703935735393583681151},       {0.99, 1, 24.72582224093808991265},
    {0.99, 5, 45.36102293653124043927},         {0.99, 359, 335.2741777590618558099},
    {0.99, 359.9, 352.2960642646049007366},     {0.99, 359.999999, 359.9998999999996553808},
    {0.995, 1e-6, 0.0001999999999191746580286}, {0.995, 0.001, 0.1999192727261760157291},
    {0.995, 0.1, 9.978149175121840512409},      {0.995, 1, 25.9168038032687920946},
    {0.995, 5, 46.0293170837476523661},         {0.995, 359, 334.0831961967311561005},
    {0.995, 359.9, 350.0218508248767285032},    {0.995, 359.999999, 359.9997999999993754524},
    {0.999, 1e-6, 0.000999999949281206390044},  {0.999, 0.001, 0.9557247135094113930695},
    {0.999, 0.1, 12.02404167290182616676},      {0.999, 1, 26.86950419576004595268},
    {0.999, 5, 46.56180877701375019932},        {0.999, 359, 333.130495804239904256},
    {0.999, 359.9, 347.9759583270969226452},    {0.999, 359.999999, 359.9990000000471676015},
    {0.9999, 1e-6, 0.009999492432367116532283}, {0.9999, 0.001, 2.458375791138691948186},
    {0.9999, 0.1, 12.49311815934735209628},     {0.9999, 1, 27.08352149244590281282},
    {0.9999, 5, 46.68133785337964531825},       {0.9999, 359, 332.9164785075540478497},
    {0.9999, 359.9, 347.5068818406514420792},   {0.9999, 359.999999, 359.9900005075320716352},
    {0.99999, 1e-6, 0.09556856596070216461244}, {0.99999, 0.001, 2.676427159490256085942},
    {0.99999, 0.1, 12.54003401978622026728},    {0.99999, 1, 27.10491328193087730404},
    {0.99999, 5, 46.69328488771837380422},      {0.99999, 359, 332.8950867180690734038},
    {0.99999, 359.9, 347.4599659802125784577},  {0.99999, 359.999999, 359.904431433727017785},
    {0.999999, 1e-6, 0.245823525790997384893},  {0.999999, 0.001, 2.698302005587176784608},
    {0.999999, 0.1, 12.54472540386799046466},   {0.999999, 1, 27.10705235563799584287},
    {0.999999, 5, 46.69447953205765994179},     {0.999999, 359, 332.8929476443619548695},
    {0.999999, 359.9, 347.4552745961308087152}, {0.999999, 359.999999, 359.754176473860388588},
};

// How far any solver's E can sit from the exact root when Kepler's equation
// is evaluated with sin_deg: the rounding of E * radians_per_degree and of the sine to
// doubles changes f(E) = E - (e/radians_per_degree) sin_deg(E) - M by up to about
// (e/radians_per_degree) u (|sin E| + |E radians_per_degree cos E|) + u |E|, and near E = 0 or 360
// with e close to 1 the slope 1 - e cos E that turns this into an error in E is tiny.  u is the
// unit roundoff 2^-53.
double conditioning_bound_deg(double eccentricity, double root_deg) {
    const double u = 0x1p-53;
    const double radians = root_deg * radians_per_degree;
    const double wobble =
        std::fabs(eccentricity) / radians_per_degree * u *
            (std::fabs(std::sin(radians)) + std::fabs(radians * std::cos(radians))) +
        u * std::fabs(root_deg);
    return 4 * wobble / (1 - eccentricity * std::cos(radians));
}

// The plain iteration of Kepler's equation from E = M with no bound but
// max_corrections, built from the program's own correction step.  Sets
// *settled to whether it ended on a small correction.
double solve_kepler_plain(double mean_anomaly_deg, double eccentricity, long max_corrections,
                          bool* settled) {
    double anomaly = mean_anomaly_deg;
    double correction = 1;
    for (long corrections = 0;
         std::fabs(correction) > orbpos::kepler_tolerance_deg && corrections < max_corrections;
         ++corrections) {
        correction = orbpos::kepler_correction(mean_anomaly_deg, eccentricity, anomaly);
        anomaly = orbpos::to_double(orbpos::to_extended(anomaly) + orbpos::to_extended(correction));
    }
    *settled = std::fabs(correction) <= orbpos::kepler_tolerance_deg; // false for a NaN too
    return anomaly;
}

TEST(Kepler, HighEccentricityReachesTheRoot) {
    for (const Root& r : high_eccentricity_roots) {
        SCOPED_TRACE(::testing::Message() << "e=" << r.eccentricity << " M=" << r.mean_anomaly_deg);
        const orbpos::KeplerTrace trace = solve_kepler_traced(r.mean_anomaly_deg, r.eccentricity);
        const double tolerance = std::max(1e-13 * std::fabs(r.root_deg),
                                          conditioning_bound_deg(r.eccentricity, r.root_deg));
        EXPECT_NEAR(r.root_deg, trace.eccentric_anomaly_deg, tolerance);
        EXPECT_LE(trace.plain_corrections, 100);
        EXPECT_LE(trace.safeguarded_corrections, 200);
        // Where the plain iteration settles when left to run, the result is
        // the same root.
        bool settled = false;
        const double plain =
            solve_kepler_plain(r.mean_anomaly_deg, r.eccentricity, 1000000, &settled);
        if (settled) {
            EXPECT_NEAR(plain, trace.eccentric_anomaly_deg, tolerance);
        }
    }
}

TEST(Kepler, EveryCaseEndsPromptlyAndClosedOrbitsSatisfyTheEquation) {
    const double eccentricities[] = {0.97,        0.975,     0.98,   0.985,   0.99,     0.995,
                                     0.999,       0.9995,    0.9999, 0.99999, 0.999999, 1.0,
                                     1.0 + 1e-12, 1.0000001, 1.01,   1.5,     -0.999999};
    const double mean_anomalies[] = {
        1e-12, 1e-9, 1e-6, 1e-4, 0.001, 0.01,  0.1,        0.27711816846572068,
        1,     3,    10,   180,  350,   359.9, 359.999999, 360 - 1e-9};
    for (double e : eccentricities) {
        for (double m : mean_anomalies) {
            const orbpos::KeplerTrace trace = solve_kepler_traced(m, e);
            // Promptly: each stage settles within its bound of steps (100
            // plain corrections, 200 safeguarded steps), so no case runs on.
            EXPECT_LE(trace.plain_corrections, 100) << "e=" << e << " M=" << m;
            EXPECT_LE(trace.safeguarded_corrections, 200) << "e=" << e << " M=" << m;
            if (std::fabs(e) < 1) {
                // The residual E - (e/radians_per_degree) sin E - M, evaluated in extended
                // precision, is a correction's size times the slope: tiny.
                const long double anomaly = trace.eccentric_anomaly_deg;
                const long double residual = anomaly -
                                             (static_cast<long double>(e) / radians_per_degree) *
                                                 sinl(anomaly * radians_per_degree) -
                                             m;
                EXPECT_LT(std::fabs(static_cast<double>(residual)), 1e-10)
                    << "e=" << e << " M=" << m;
            }
        }
    }
}

TEST(Kepler, OpenOrbitsStopAtTheBound) {
    for (double e : {1.0, 1.0000001, 1.5, -1.0, 50.0}) {
        for (double m : {0.01, 1.0, 90.0, 200.0}) {
            const orbpos::KeplerTrace trace = solve_kepler_traced(m, e);
            EXPECT_LE(trace.plain_corrections, 100) << "e=" << e << " M=" << m;
            EXPECT_EQ(0, trace.safeguarded_corrections);
        }
    }
}

TEST(Kepler, NegativeEccentricityIsAClosedOrbit) {
    // e < 0 is e > 0 with the perihelion turned by half a circle: E(M, -e)
    // = E(M + 180, e) - 180.
    for (double m : {0.001, 3.0, 100.0}) {
        EXPECT_NEAR(solve_kepler(m + 180, 0.999) - 180, solve_kepler(m, -0.999), 1e-9);
    }
}

} // namespace
