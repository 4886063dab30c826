// Fitting an element file's polynomials to a tabulated ephemeris.
#pragma once

#include "elements/element_set.hpp"
#include "fit/ephemeris_table.hpp"

#include <string>
#include <vector>

namespace orbpos {

// How far a set of elements is from the table, over its rows.
struct FitResiduals {
    double longitude_max_arcsec, longitude_rms_arcsec; // longitude times cos(latitude)
    double latitude_max_arcsec, latitude_rms_arcsec;
    double radius_max_km, radius_rms_km;
};

struct ElementFit {
    std::string problem; // empty when the fit succeeded
    ElementSet elements;
    FitResiduals residuals;
    int iterations;
    bool node_held;       // the inclination is almost 0: the node's rates are held
    bool perihelion_held; // the eccentricity is almost 0
    bool stalled;         // ended where a window of steps gained too little (below)
};

// Below these the table cannot tell how the node moves, or where the
// perihelion is: the node's rates are then held at 0 (its value is still
// fitted), and the perihelion at its osculating value, its rates at 0.
inline constexpr double node_held_below_inclination_deg = 0.01;
inline constexpr double perihelion_held_below_eccentricity = 0.001;

// Over a short arc the highest terms leave a long, nearly flat valley of
// near-equal solutions, in which the solver keeps gaining a little at every
// step for thousands of steps: the fit ends once this many steps have cut
// the residual norm by less than this fraction, as well as where Eigen's
// own tests end it.
inline constexpr int stall_window_steps = 100;
inline constexpr double stall_fraction = 1e-2;

// Fits the coefficients c0..c_degree of all six elements (higher ones 0),
// in Julian centuries from epoch_jd, so that orbpos's position computation
// matches the rows in position, least squares over all rows, each row's
// residual vector divided by its distance from the Sun (so every row weighs
// as an angle).  Levenberg-Marquardt (Eigen, with the analytic Jacobian),
// started from the osculating elements of the middle row, its velocity from
// the neighbouring rows, and ended at a minimum or where a hundred steps
// gain less than a hundredth of the residual.  Rows whose coordinates
// (three a row) are fewer than the 6 (degree + 1) coefficients are refused.
ElementFit fit_elements(const std::vector<EphemerisRow>& rows, int degree, double epoch_jd);

// The residuals of any element set against the rows.
FitResiduals residuals_of(const ElementSet& elements, const std::vector<EphemerisRow>& rows);

} // namespace orbpos
