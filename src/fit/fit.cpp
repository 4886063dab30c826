#include "fit/fit.hpp"

#include "base/command_options.hpp"
#include "base/date_text.hpp"
#include "base/exit_status.hpp"
#include "base/finite_number.hpp"
#include "base/message.hpp"
#include "elements/element_values.hpp"
#include "fit/element_fit.hpp"
#include "fit/ephemeris_table.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace orbpos {
namespace {

struct Options {
    int degree = default_fit_degree;
    bool epoch_given = false;
    double epoch_jd = 0;
    const char* comment = nullptr;
    const char* table = nullptr;
};

bool parse_number(const char* text, double* value) {
    return parse_finite(text, text + std::strlen(text), value);
}

constexpr const char* usage = "usage: orbpos-fit [-k degree] [-e epoch] [-c comment] table";

bool read_options(Options& options, int argc, char* argv[]) {
    int option = 0;
    double value = 0;
    while ((option = next_option(argc, argv, "k:e:c:", usage)) != -1) {
        switch (option) {
        case 'k':
            if (!parse_number(optarg, &value) || (value != 1 && value != 2 && value != 3)) {
                return false;
            }
            options.degree = static_cast<int>(value);
            break;
        case 'e':
            if (!parse_date_text(optarg, &options.epoch_jd)) {
                return false;
            }
            options.epoch_given = true;
            break;
        case 'c':
            // One comment line: a line feed would start a value line, and
            // byte 1A would end the file's text for orbpos.
            if (std::strpbrk(optarg, "\n\x1A") != nullptr) {
                return false;
            }
            options.comment = optarg;
            break;
        default:
            return false;
        }
    }
    if (argc - optind != 1) {
        return false;
    }
    options.table = argv[optind];
    return true;
}

// The middle date of the table, rounded to a whole day .5 (0h).
double middle_epoch(const std::vector<EphemerisRow>& rows) {
    const double middle = (rows.front().julian_day + rows.back().julian_day) / 2;
    return std::floor(middle) + 0.5;
}

std::string element_file(const Options& options, const std::vector<EphemerisRow>& rows,
                         const ElementFit& fit) {
    const FitResiduals& r = fit.residuals;
    char line[512];
    std::string text = "# Elements fitted by orbpos-fit to the positions of ";
    text += options.table;
    text += "\n";
    if (options.comment != nullptr) {
        text += std::string("# ") + options.comment + "\n";
    }
    (void)std::snprintf(line, sizeof line,
                        "# Span: JD %.1f to %.1f, %zu rows; valid only within the span.\n"
                        "# Degree %d in each element; frame: mean ecliptic and equinox of J2000.\n"
                        "# Residuals over the rows, max (rms): longitude x cos(latitude) %.3f\" "
                        "(%.3f\"), latitude %.3f\" (%.3f\"), R %.0f km (%.0f km).\n",
                        rows.front().julian_day, rows.back().julian_day, rows.size(),
                        options.degree, r.longitude_max_arcsec, r.longitude_rms_arcsec,
                        r.latitude_max_arcsec, r.latitude_rms_arcsec, r.radius_max_km,
                        r.radius_rms_km);
    text += line;
    if (fit.node_held) {
        text +=
            "# The inclination is below 0.01 degrees, where the table cannot tell how the node\n"
            "# moves: the node is held at a constant value, its rates at 0.\n";
    }
    if (fit.perihelion_held) {
        text += "# The eccentricity is below 0.001, where the table cannot tell the perihelion:\n"
                "# it is held at its osculating value at the middle row, its rates at 0.\n";
    }
    if (fit.stalled) {
        (void)std::snprintf(line, sizeof line,
                            "# The fit ended where %d steps gained less than %g%% of the residual: "
                            "over a\n# short span the highest terms lie along a flat valley of "
                            "near-equal\n# solutions, which the solver would follow for "
                            "thousands of steps.\n",
                            stall_window_steps, stall_fraction * 100);
        text += line;
    }
    char values[element_values_text_size];
    text.append(values, element_values_text(fit.elements, values));
    return text;
}

int fail(const std::string& reason) {
    message("%s", reason.c_str());
    return status_failure;
}

} // namespace

int run_fit(int argc, char* argv[]) {
    Options options;
    if (!read_options(options, argc, argv)) {
        return usage_error(usage);
    }
    NamedInput input;
    if (!open_named_input(options.table, &input)) {
        return fail(std::string(options.table) + ": " + std::strerror(errno));
    }
    std::vector<EphemerisRow> rows;
    const std::string read_problem = read_ephemeris_table(input, &rows);
    close_named_input(input);
    if (!read_problem.empty()) {
        return fail(std::string(options.table) + ": " + read_problem);
    }
    const std::string rows_problem = check_table_rows(rows);
    if (!rows_problem.empty()) {
        return fail(std::string(options.table) + ": " + rows_problem);
    }
    const double epoch = options.epoch_given ? options.epoch_jd : middle_epoch(rows);
    const ElementFit fit = fit_elements(rows, options.degree, epoch);
    if (!fit.problem.empty()) {
        return fail(std::string(options.table) + ": " + fit.problem);
    }
    const std::string text = element_file(options, rows, fit);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        return fail(std::string("write error: ") + std::strerror(errno));
    }
    return status_success;
}

} // namespace orbpos
