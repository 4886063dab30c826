#include "fit/element_fit.hpp"

#include "base/constants.hpp"
#include "fit/osculating.hpp"
#include "fit/position_partials.hpp"
#include "orbit/angles.hpp"
#include "orbit/position.hpp"

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>

#include <algorithm>
#include <cmath>
#include <string>

namespace orbpos {
namespace {

constexpr int element_count = element_index_count;

// The equations a row gives the fit: its x, y and z.
constexpr std::size_t equations_per_row = 3;

// A held parameter's residual per degree (or unit) away from its start:
// far stronger than any row's, so it does not move.
constexpr double held_weight = 1e3;

ElementPolynomial& polynomial(ElementSet& set, int element) {
    ElementPolynomial* const all[element_count] = {&set.mean_longitude, &set.perihelion_longitude,
                                                   &set.node_longitude, &set.inclination,
                                                   &set.eccentricity,   &set.semi_major_axis};
    return *all[element];
}

double& coefficient(ElementPolynomial& p, int k) {
    double* const all[4] = {&p.c0, &p.c1, &p.c2, &p.c3};
    return *all[k];
}

void position_xyz(const ElementSet& elements, double jd, double xyz[3]) {
    const HelioPosition p = compute_position(elements, jd);
    const double lon = p.longitude * radians_per_degree;
    const double lat = p.latitude * radians_per_degree;
    xyz[0] = p.radius * std::cos(lat) * std::cos(lon);
    xyz[1] = p.radius * std::cos(lat) * std::sin(lon);
    xyz[2] = p.radius * std::sin(lat);
}

// The parameters are the coefficients in tau = (jd - epoch) / half_span,
// which keeps them of like size; the element file's are in Julian centuries.
struct Model {
    const std::vector<EphemerisRow>* rows;
    int degree;
    double epoch_jd;
    double half_span_days;
    Eigen::VectorXd start;
    Eigen::VectorXd hold; // the weight that holds a parameter at its start: 0, or held_weight

    int per_element() const { return degree + 1; }

    // The perihelion's coefficients (the second element's) free.
    void release_perihelion() {
        for (int k = 0; k < per_element(); ++k) {
            hold[per_element() + k] = 0.0;
        }
    }

    ElementSet elements(const Eigen::VectorXd& p) const {
        ElementSet set = {};
        set.epoch = epoch_jd;
        const double centuries_scale = julian_century_days / half_span_days;
        for (int j = 0; j < element_count; ++j) {
            for (int k = 0; k <= degree; ++k) {
                coefficient(polynomial(set, j), k) =
                    p[j * per_element() + k] * std::pow(centuries_scale, k);
            }
        }
        return set;
    }
};

// The functor that Eigen's solver minimises: three residuals a row, then
// one regularisation residual a parameter.  Its Jacobian is analytic:
// difference quotients are good to about 1e-8 only, which leaves the solver
// short of an exact answer where one exists.
struct FitFunctor {
    const Model* model;
    int inputs() const { return static_cast<int>(model->start.size()); }
    int values() const { return static_cast<int>(model->rows->size()) * 3 + inputs(); }

    int operator()(const Eigen::VectorXd& p, Eigen::VectorXd& residuals) const {
        const ElementSet set = model->elements(p);
        const std::vector<EphemerisRow>& rows = *model->rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            double xyz[3];
            position_xyz(set, rows[i].julian_day, xyz);
            const double r = std::hypot(rows[i].xyz_au[0], rows[i].xyz_au[1], rows[i].xyz_au[2]);
            for (int c = 0; c < 3; ++c) {
                const double d = (xyz[c] - rows[i].xyz_au[c]) / r;
                residuals[static_cast<Eigen::Index>(3 * i + c)] = std::isfinite(d) ? d : 1.0;
            }
        }
        const Eigen::Index base = static_cast<Eigen::Index>(rows.size()) * 3;
        for (Eigen::Index k = 0; k < p.size(); ++k) {
            residuals[base + k] = model->hold[k] * (p[k] - model->start[k]);
        }
        return 0;
    }

    // A row's derivative by coefficient k of an element is the element's
    // derivative times tau^k.
    int df(const Eigen::VectorXd& p, Eigen::MatrixXd& jacobian) const {
        const ElementSet set = model->elements(p);
        const std::vector<EphemerisRow>& rows = *model->rows;
        const int n = model->per_element();
        jacobian.setZero();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const PositionPartials partials = position_partials(set, rows[i].julian_day);
            const double r = std::hypot(rows[i].xyz_au[0], rows[i].xyz_au[1], rows[i].xyz_au[2]);
            const double tau = (rows[i].julian_day - model->epoch_jd) / model->half_span_days;
            for (int j = 0; j < element_count; ++j) {
                double tau_power = 1.0;
                for (int k = 0; k < n; ++k) {
                    for (int c = 0; c < 3; ++c) {
                        const double d = partials.by_element[j][c] * tau_power / r;
                        jacobian(static_cast<Eigen::Index>(3 * i + c), j * n + k) =
                            std::isfinite(d) ? d : 0.0;
                    }
                    tau_power *= tau;
                }
            }
        }
        const Eigen::Index base = static_cast<Eigen::Index>(rows.size()) * 3;
        for (Eigen::Index k = 0; k < p.size(); ++k) {
            jacobian(base + k, k) = model->hold[k];
        }
        return 0;
    }
};

// The velocity at the middle row from its neighbours, au a day.
void middle_state(const std::vector<EphemerisRow>& rows, double r[3], double v[3]) {
    const std::size_t m = rows.size() / 2;
    const std::size_t before = m > 0 ? m - 1 : m;
    const std::size_t after = m + 1 < rows.size() ? m + 1 : m;
    const double dt = rows[after].julian_day - rows[before].julian_day;
    for (int c = 0; c < 3; ++c) {
        r[c] = rows[m].xyz_au[c];
        v[c] = (rows[after].xyz_au[c] - rows[before].xyz_au[c]) / dt;
    }
}

bool start_model(const std::vector<EphemerisRow>& rows, Model* model, ElementFit* fit) {
    double r[3];
    double v[3];
    middle_state(rows, r, v);
    OsculatingElements o = {};
    if (!osculating_elements(r, v, &o)) {
        return false;
    }
    // The osculating elements are those of the middle row's date; L moves
    // to the epoch at the osculating rate.
    const double middle_jd = rows[rows.size() / 2].julian_day;
    const double rate_deg_per_day = o.mean_motion_deg_per_century / julian_century_days;
    const double c0[element_count] = {o.mean_longitude_deg +
                                          rate_deg_per_day * (model->epoch_jd - middle_jd),
                                      o.perihelion_longitude_deg,
                                      o.node_deg,
                                      o.inclination_deg,
                                      o.eccentricity,
                                      o.semi_major_axis_au};
    fit->node_held = o.inclination_deg < node_held_below_inclination_deg;
    fit->perihelion_held = o.eccentricity < perihelion_held_below_eccentricity;
    // The lowest coefficient held: the perihelion entirely, the node's
    // rates only (its value still shows in the latitudes, its motion not).
    constexpr int free = element_count;
    const int held_from[element_count] = {
        free, fit->perihelion_held ? 0 : free, fit->node_held ? 1 : free, free, free, free};
    const Eigen::Index n = model->per_element();
    model->start = Eigen::VectorXd::Zero(element_count * n);
    model->hold = Eigen::VectorXd::Zero(element_count * n);
    for (Eigen::Index j = 0; j < element_count; ++j) {
        model->start[j * n] = c0[j];
        for (Eigen::Index k = 0; k < n; ++k) {
            model->hold[j * n + k] = k >= held_from[j] ? held_weight : 0.0;
        }
    }
    model->start[1] = rate_deg_per_day * model->half_span_days;
    return true;
}

// The eccentricity polynomial at every row's date, its smallest value.
double least_eccentricity(const ElementSet& set, const std::vector<EphemerisRow>& rows) {
    double least = set.eccentricity.c0;
    for (const EphemerisRow& row : rows) {
        least = std::min(least, element_at(set.eccentricity,
                                           (row.julian_day - set.epoch) / julian_century_days));
    }
    return least;
}

// On an orbit circular to rounding the fitted e can come out a few units
// of 1e-17 below 0 at some rows, which is no open orbit: e is raised by
// twice that (far below what any table shows).  Anything more stays, and is refused.
constexpr double eccentricity_rounding = 1e-12;

void lift_rounding_eccentricity(ElementSet& set, const std::vector<EphemerisRow>& rows) {
    const double least = least_eccentricity(set, rows);
    if (least < 0 && least >= -eccentricity_rounding) {
        set.eccentricity.c0 -= 2 * least; // twice, so that rounding cannot leave it below
    }
}

// The eccentricity polynomial's largest value at the rows' dates.
double greatest_eccentricity(const ElementSet& set, const std::vector<EphemerisRow>& rows) {
    double greatest = set.eccentricity.c0;
    for (const EphemerisRow& row : rows) {
        greatest = std::max(greatest, element_at(set.eccentricity, (row.julian_day - set.epoch) /
                                                                       julian_century_days));
    }
    return greatest;
}

// Half a turn, degrees.
constexpr double half_turn_deg = 180.0;

// An orbit fitted with e below 0 at every row is the same orbit with e
// above 0 and the perihelion half a turn on: the mean anomaly, the
// eccentric anomaly and the position in the orbit's plane all turn by
// half a turn with it, and the mean longitude stays.  A near-circular
// fit may come out so.
void turn_negative_eccentricity(ElementSet& set, const std::vector<EphemerisRow>& rows) {
    if (!(greatest_eccentricity(set, rows) < 0)) {
        return;
    }
    ElementPolynomial& e = set.eccentricity;
    e = ElementPolynomial{-e.c0, -e.c1, -e.c2, -e.c3};
    double& perihelion = set.perihelion_longitude.c0;
    perihelion += perihelion < half_turn_deg ? half_turn_deg : -half_turn_deg;
}

// e in [0, 1) and a > 0 at every row's date.
bool closed_orbit_throughout(const ElementSet& set, const std::vector<EphemerisRow>& rows) {
    for (const EphemerisRow& row : rows) {
        const double t = (row.julian_day - set.epoch) / julian_century_days;
        const double e_at = element_at(set.eccentricity, t);
        const double a_at = element_at(set.semi_major_axis, t);
        if (!(e_at >= 0 && e_at < 1 && a_at > 0)) {
            return false;
        }
    }
    return true;
}

// Eigen's solver, stopped also where it stalls; returns its status, or
// RelativeReductionTooSmall for a stall, which sets *stalled.
Eigen::LevenbergMarquardtSpace::Status
minimize_until_stalled(Eigen::LevenbergMarquardt<FitFunctor, double>& solver, Eigen::VectorXd& p,
                       bool* stalled) {
    using Eigen::LevenbergMarquardtSpace::Status;
    if (solver.minimizeInit(p) == Status::ImproperInputParameters) {
        return Status::ImproperInputParameters;
    }
    double window_start_norm = solver.fnorm;
    for (int step = 1;; ++step) {
        const Status status = solver.minimizeOneStep(p);
        if (status != Status::Running) {
            return status;
        }
        if (step % stall_window_steps == 0) {
            if (solver.fnorm > (1 - stall_fraction) * window_start_norm) {
                *stalled = true;
                return Status::RelativeReductionTooSmall;
            }
            window_start_norm = solver.fnorm;
        }
    }
}

} // namespace

FitResiduals residuals_of(const ElementSet& elements, const std::vector<EphemerisRow>& rows) {
    FitResiduals f = {};
    double lon_sq = 0;
    double lat_sq = 0;
    double r_sq = 0;
    for (const EphemerisRow& row : rows) {
        const HelioPosition p = compute_position(elements, row.julian_day);
        const double* xyz = row.xyz_au;
        const double r = std::hypot(xyz[0], xyz[1], xyz[2]);
        const double lon = std::atan2(xyz[1], xyz[0]);
        const double lat = std::asin(xyz[2] / r);
        const double d_lon = std::remainder(p.longitude * radians_per_degree - lon, 2 * pi) *
                             std::cos(lat) * arcsec_per_radian;
        const double d_lat = (p.latitude * radians_per_degree - lat) * arcsec_per_radian;
        const double d_r = (p.radius - r) * km_per_au;
        f.longitude_max_arcsec = std::max(f.longitude_max_arcsec, std::fabs(d_lon));
        f.latitude_max_arcsec = std::max(f.latitude_max_arcsec, std::fabs(d_lat));
        f.radius_max_km = std::max(f.radius_max_km, std::fabs(d_r));
        lon_sq += d_lon * d_lon;
        lat_sq += d_lat * d_lat;
        r_sq += d_r * d_r;
    }
    const double n = static_cast<double>(rows.size());
    f.longitude_rms_arcsec = std::sqrt(lon_sq / n);
    f.latitude_rms_arcsec = std::sqrt(lat_sq / n);
    f.radius_rms_km = std::sqrt(r_sq / n);
    return f;
}

ElementFit fit_elements(const std::vector<EphemerisRow>& rows, int degree, double epoch_jd) {
    ElementFit fit = {};
    Model model;
    model.rows = &rows;
    model.degree = degree;
    model.epoch_jd = epoch_jd;
    model.half_span_days = std::max(1.0, (rows.back().julian_day - rows.front().julian_day) / 2);
    // Each row gives one equation a coordinate; the held coefficients' own
    // terms (FitFunctor) are no equations of the table's.
    const std::size_t coefficients = static_cast<std::size_t>(element_count) * (degree + 1);
    const std::size_t equations = rows.size() * equations_per_row;
    if (equations < coefficients) {
        fit.problem = "too few rows: " + std::to_string(rows.size()) + " rows give " +
                      std::to_string(equations) + " equations (" +
                      std::to_string(equations_per_row) + " a row), fewer than the " +
                      std::to_string(coefficients) + " coefficients to fit";
        return fit;
    }
    if (!start_model(rows, &model, &fit)) {
        fit.problem = "the middle row's orbit is not an ellipse (e >= 1 or a <= 0)";
        return fit;
    }
    FitFunctor functor;
    functor.model = &model;
    Eigen::LevenbergMarquardt<FitFunctor, double> solver(functor);
    solver.parameters.maxfev = 400 * (model.start.size() + 1);
    solver.parameters.xtol = 1e-14;
    solver.parameters.ftol = 1e-14;
    Eigen::VectorXd p = model.start;
    Eigen::LevenbergMarquardtSpace::Status status = minimize_until_stalled(solver, p, &fit.stalled);
    fit.iterations = static_cast<int>(solver.iter);
    using Eigen::LevenbergMarquardtSpace::Status;
    const auto converged = [&] {
        return status != Status::TooManyFunctionEvaluation &&
               status != Status::ImproperInputParameters && p.allFinite();
    };
    // The start's e, from a difference of rows, may fall short of the
    // orbit's: where the fit held the perihelion for it but found e of the
    // size that shows the perihelion, it is fitted again with it free.
    if (converged() && fit.perihelion_held &&
        least_eccentricity(model.elements(p), rows) >= perihelion_held_below_eccentricity) {
        model.release_perihelion();
        model.start = p;
        fit.perihelion_held = false;
        fit.stalled = false;
        Eigen::LevenbergMarquardt<FitFunctor, double> free_solver(functor);
        free_solver.parameters = solver.parameters;
        status = minimize_until_stalled(free_solver, p, &fit.stalled);
        fit.iterations += static_cast<int>(free_solver.iter);
    }
    if (!converged()) {
        fit.problem = "the fit does not converge";
        return fit;
    }
    fit.elements = model.elements(p);
    lift_rounding_eccentricity(fit.elements, rows);
    turn_negative_eccentricity(fit.elements, rows);
    if (!closed_orbit_throughout(fit.elements, rows)) {
        fit.problem = "the fitted orbit is not an ellipse throughout the span (e outside [0, 1) "
                      "or a <= 0)";
        return fit;
    }
    fit.residuals = residuals_of(fit.elements, rows);
    if (!std::isfinite(fit.residuals.longitude_max_arcsec + fit.residuals.latitude_max_arcsec +
                       fit.residuals.radius_max_km)) {
        fit.problem = "the fit does not converge";
    }
    return fit;
}

} // namespace orbpos
