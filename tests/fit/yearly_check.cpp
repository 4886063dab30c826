// The shipped yearly element sets against the JPL DE431 ephemeris, at dates
// between the rows they were fitted to (each row's date + 0.5 day), over
// each year's own span (1 December of the year before to 31 January of the
// year after) and within the calendar year alone, away from the span's ends
// where a fit swings most.  For tests and data only; never installed.
//
//   orbpos_yearly_check ELEMENTS_DIR --measure      prints "year body arcsec km
//                                                   year_arcsec"
//   orbpos_yearly_check ELEMENTS_DIR MEASURED_FILE  checks both angles within
//                                                   10% of the figures measured
#include "elements/element_file.hpp"
#include "fit/reference_ephemeris.hpp"
#include "orbit/position.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The order is part of the measured file's format: its lines are read back in this sequence within
// each year.
constexpr const char* bodies[] = {"mercury", "venus",  "emb",     "mars", "jupiter",
                                  "saturn",  "uranus", "neptune", "pluto"};
constexpr int first_year = 2000;
constexpr int last_year = 2050;
constexpr double radians_per_degree = 0.017453292519943295769;
constexpr double km_per_au = 149597870.7;

// Julian Day of 0h on a Gregorian date.
double julian_day(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, so a leap day falls at
    // the end of the counted year. For 2000-01-01, a = 1, y = 6799 and m = 10 give days = 2451545,
    // and so 2451544.5 at 0h.
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    const int days = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return days - 0.5;
}

// The largest differences found for one body in one year's set. km compares the distances from the
// Sun only; an error across the line of sight shows in the angles.
struct Worst {
    double arcsec; // over the span
    double km;
    double year_arcsec; // from 1 January to 31 December
};

// Fills worst for one year and body. Returns false, with the reason printed, if the element file
// does not read or a reference position fails; worst is then not to be used.
bool measure(const std::string& dir, int year, const char* body, Worst* worst) {
    std::string upper = body;
    for (char& c : upper) {
        // Works for lower-case letters only, which is all that the names in bodies hold; emb in
        // 2000 gives 2000/EMB.KPL.
        c = static_cast<char>(c - 'a' + 'A');
    }
    const std::string path = dir + "/" + std::to_string(year) + "/" + upper + ".KPL";
    const int fd = open(path.c_str(), O_RDONLY);
    orbpos::ElementSet elements;
    const bool read = fd >= 0 && orbpos::read_element_set(fd, elements);
    if (fd >= 0) {
        close(fd);
    }
    if (!read) {
        std::printf("FAIL: %s does not read\n", path.c_str());
        return false;
    }
    *worst = {};
    const double year_start = julian_day(year, 1, 1);
    const double year_end = julian_day(year + 1, 1, 1);
    // Samples fall at noon, from 1 December to 30 January: for 2000, JD 2451514 to 2451940, 427
    // dates. Half-days and whole steps are exact in a double, so the dates do not drift.
    for (double jd = julian_day(year - 1, 12, 1) + 0.5; jd < julian_day(year + 1, 1, 31); jd += 1) {
        double xyz[3];
        if (const char* error = reference_position(body, jd, xyz)) {
            std::printf("FAIL: %s\n", error);
            return false;
        }
        const orbpos::HelioPosition p = orbpos::compute_position(elements, jd);
        const double lon = p.longitude * radians_per_degree;
        const double lat = p.latitude * radians_per_degree;
        const double ours[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                std::sin(lat)};
        const double r = std::hypot(xyz[0], xyz[1], xyz[2]);
        double cross_sq = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const int k = (i + 2) % 3;
            // One component of the cross product of the two unit directions; j and k follow i
            // cyclically, which gives the right signs.
            const double c = ours[j] * xyz[k] / r - ours[k] * xyz[j] / r;
            cross_sq += c * c;
        }
        const double dot = (ours[0] * xyz[0] + ours[1] * xyz[1] + ours[2] * xyz[2]) / r;
        // atan2 of sine and cosine stays accurate for angles of arcseconds and less, where an
        // arccosine of a value near 1 would lose most digits.
        const double arcsec = std::atan2(std::sqrt(cross_sq), dot) / radians_per_degree * 3600;
        worst->arcsec = std::max(worst->arcsec, arcsec);
        // Year bounds are at 0h and samples at noon, so no sample falls on a bound.
        if (jd > year_start && jd < year_end) {
            worst->year_arcsec = std::max(worst->year_arcsec, arcsec);
        }
        worst->km = std::max(worst->km, std::fabs(p.radius - r) * km_per_au);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: orbpos_yearly_check elements_dir --measure|measured\n");
        return 2;
    }
    // Any other second argument is taken as the name of the measured file. Exit status 2 means bad
    // usage or a file that does not open, 1 a failed check.
    const bool measuring = std::strcmp(argv[2], "--measure") == 0;
    std::FILE* measured = measuring ? nullptr : std::fopen(argv[2], "r");
    if (!measuring && measured == nullptr) {
        std::perror(argv[2]);
        return 2;
    }
    bool ok = true;
    for (int year = first_year; year <= last_year; ++year) {
        for (const char* body : bodies) {
            Worst worst = {};
            if (!measure(argv[1], year, body, &worst)) {
                return 1;
            }
            if (measuring) {
                std::printf("%d %s %.4f %.1f %.4f\n", year, body, worst.arcsec, worst.km,
                            worst.year_arcsec);
                continue;
            }
            // A line "year body arcsec km year_arcsec".
            char line[128] = "";
            char* text = std::fgets(line, sizeof line, measured);
            // strtol moves text past the year. At the end of the file text is null, the year
            // becomes 0 and the line is refused below like any other mismatch.
            const long m_year = text != nullptr ? std::strtol(line, &text, 10) : 0;
            while (text != nullptr && *text == ' ') {
                ++text;
            }
            const std::size_t body_length = std::strlen(body);
            // The space after the name makes the whole word match, not just its beginning.
            const bool same_body = text != nullptr && std::strncmp(text, body, body_length) == 0 &&
                                   text[body_length] == ' ';
            char* field = same_body ? text + body_length : nullptr;
            // Each strtod moves field on to the next number, so these three reads must stay in the
            // order of the columns.
            const double m_arcsec = field != nullptr ? std::strtod(field, &field) : 0;
            const double m_km = field != nullptr ? std::strtod(field, &field) : 0;
            const double m_year_arcsec = field != nullptr ? std::strtod(field, &field) : 0;
            // A missing number reads as 0, so a line cut short is refused here. The km figure is
            // needed for this but is not compared.
            if (m_year != year || !same_body || !(m_km > 0) || !(m_year_arcsec > 0)) {
                std::printf("FAIL: the measured figures do not list %d %s next\n", year, body);
                return 1;
            }
            // The limit holds both ways, so a set that has become much better fails too: with 2.0
            // measured, 1.85 passes and 1.75 does not.
            const bool within = std::fabs(worst.arcsec - m_arcsec) <= 0.1 * m_arcsec &&
                                std::fabs(worst.year_arcsec - m_year_arcsec) <= 0.1 * m_year_arcsec;
            std::printf("%d %-8s %8.4f\" (measured %8.4f\"), in the year %8.4f\" (%8.4f\")%s\n",
                        year, body, worst.arcsec, m_arcsec, worst.year_arcsec, m_year_arcsec,
                        within ? "" : "  FAIL");
            // A figure out of bounds does not end the run, so the remaining sets are still listed.
            ok = ok && within;
        }
    }
    if (measured != nullptr) {
        (void)std::fclose(measured);
    }
    return ok ? 0 : 1;
}
