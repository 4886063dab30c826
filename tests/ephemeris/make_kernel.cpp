// Makes the planetary kernel that orbpos ships, from the JPL DE431-based
// files of the Swiss Ephemeris, and measures it against them.  For making
// data only; never installed, never linked into what ships.
//
//   orbpos_make_kernel write FILE
//       writes the kernel (the same bytes every run)
//   orbpos_make_kernel measure [TARGET CENTER INTERVALS_PER_PIECE DEGREE]
//       prints each segment's size and its worst distance from the source,
//       km: halfway between the nodes, and next to the intervals' ends,
//       which are the source's seams; with the last four arguments, for one
//       segment fitted with that many intervals a piece and that degree
#include "ephemeris/chebyshev_fit.hpp"
#include "ephemeris/kernel_source.hpp"
#include "ephemeris/spk_file.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double j2000_jd = 2451545.0;
constexpr double seconds_per_day = 86400.0;
constexpr int max_degree = 40;
constexpr int max_points = max_degree + 1;
// The test points next to an interval's ends stay this far inside it (a
// fraction of the half-interval), clear of the seam at the end itself.
constexpr double end_margin = 1e-7;

double jd_of(double seconds) {
    return j2000_jd + seconds / seconds_per_day;
}

struct Intervals {
    double init_s;
    double length_s;
    long count;
};

// Whole intervals covering the kernel's span, aligned to the body's pieces.
Intervals intervals_of(const KernelBody& body) {
    const double length_days = body.pieces.length_days / body.intervals_per_piece;
    const double first = std::floor((kernel_first_jd - body.pieces.first_jd) / length_days);
    const double last = std::ceil((kernel_last_jd - body.pieces.first_jd) / length_days);
    const double init_s =
        (body.pieces.first_jd - j2000_jd) * seconds_per_day + first * length_days * seconds_per_day;
    return {init_s, length_days * seconds_per_day, static_cast<long>(last - first)};
}

bool sample(const KernelBody& body, double jd, double samples[3][max_points], int j) {
    double km[3];
    const char* error = source_state(body, jd, km, nullptr);
    if (error != nullptr) {
        (void)std::fprintf(stderr, "orbpos_make_kernel: %s: %s\n", body.name, error);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        samples[i][j] = km[i];
    }
    return true;
}

// Interpolation at the Chebyshev nodes.
bool interpolate(const KernelBody& body, double mid_s, double radius_s, double record[]) {
    double nodes[max_points];
    double samples[3][max_points];
    chebyshev_nodes(body.degree, nodes);
    for (int j = 0; j <= body.degree; ++j) {
        if (!sample(body, jd_of(mid_s + radius_s * nodes[j]), samples, j)) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        chebyshev_coefficients(body.degree, samples[i],
                               record + 2 + static_cast<std::ptrdiff_t>(i) * (body.degree + 1));
    }
    return true;
}

// One interval's record: mid, radius, and the x, y, z coefficients.
bool fit_interval(const KernelBody& body, double mid_s, double radius_s, double record[]) {
    record[0] = mid_s;
    record[1] = radius_s;
    return interpolate(body, mid_s, radius_s, record);
}

bool fit_segment(const KernelBody& body, Type2Segment& segment) {
    const Intervals intervals = intervals_of(body);
    const int record_words = 2 + 3 * (body.degree + 1);
    segment = {body.target,
               body.center,
               body.name,
               intervals.init_s,
               intervals.init_s + static_cast<double>(intervals.count) * intervals.length_s,
               intervals.init_s,
               intervals.length_s,
               body.degree,
               {}};
    segment.records.resize(static_cast<std::size_t>(intervals.count * record_words));
    for (long k = 0; k < intervals.count; ++k) {
        const double mid_s = intervals.init_s + (static_cast<double>(k) + 0.5) * intervals.length_s;
        if (!fit_interval(body, mid_s, intervals.length_s / 2,
                          &segment.records[static_cast<std::size_t>(k * record_words)])) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> kernel_comments() {
    return {
        "Planetary ephemeris for orbpos: JPL DE431 (W. M. Folkner, J. G. Williams,",
        "D. H. Boggs, R. S. Park, P. Kuchynka, \"The Planetary and Lunar Ephemerides",
        "DE430 and DE431\", IPN Progress Report 42-196, 2014), 1850-2150 TDB, as the",
        "Swiss Ephemeris files sepl_18.se1, semo_18.se1 and seas_18.se1 give it",
        "(Debian's swe-basic-data, CC0); Ceres, Pallas, Juno and Vesta from",
        "Astrodienst's integration under DE431.  Mercury, Venus and the asteroids",
        "relative to the Sun, as the files hold them; the rest barycentric.",
        "Axes: ICRF (frame J2000). Time: TDB. Units: km, seconds past J2000.",
        "Earth and Moon relative to the Earth-Moon barycentre with DE431's",
        "Earth/Moon mass ratio 81.30056907419062; 1 au = 149597870.7 km.",
    };
}

int write_kernel(const char* path) {
    std::vector<Type2Segment> segments(static_cast<std::size_t>(kernel_body_count));
    for (int i = 0; i < kernel_body_count; ++i) {
        if (!fit_segment(kernel_bodies[i], segments[static_cast<std::size_t>(i)])) {
            return 1;
        }
    }
    const std::vector<std::uint8_t> bytes = spk_file_bytes(
        "orbpos DE431 1850-2150 from the Swiss Ephemeris files", kernel_comments(), segments);
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr || bytes.empty() ||
        std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        (void)std::fprintf(stderr, "orbpos_make_kernel: cannot write %s\n", path);
        if (out != nullptr) {
            (void)std::fclose(out);
        }
        return 1;
    }
    if (std::fclose(out) != 0) {
        (void)std::fprintf(stderr, "orbpos_make_kernel: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

struct Measured {
    double between_km = 0; // worst halfway between the nodes
    double ends_km = 0;    // worst next to the intervals' ends, the source's seams
};

double distance_km(const KernelBody& body, const double record[], double x) {
    double km[3];
    if (source_state(body, jd_of(record[0] + record[1] * x), km, nullptr) != nullptr) {
        return INFINITY;
    }
    double squares = 0;
    for (int i = 0; i < 3; ++i) {
        const double d =
            chebyshev_value(body.degree,
                            record + 2 + static_cast<std::ptrdiff_t>(i) * (body.degree + 1), x) -
            km[i];
        squares += d * d;
    }
    return std::sqrt(squares);
}

// At the angles halfway between the nodes', and next to the ends.
Measured measure_segment(const KernelBody& body, const Type2Segment& segment) {
    Measured measured;
    const int record_words = 2 + 3 * (body.degree + 1);
    const long count = static_cast<long>(segment.records.size()) / record_words;
    for (long k = 0; k < count; ++k) {
        const double* record = &segment.records[static_cast<std::size_t>(k * record_words)];
        for (int j = 1; j <= body.degree; ++j) {
            const double x = std::cos(3.14159265358979323846 * j / (body.degree + 1));
            measured.between_km = std::fmax(measured.between_km, distance_km(body, record, x));
        }
        for (const double x : {-1 + end_margin, 1 - end_margin}) {
            measured.ends_km = std::fmax(measured.ends_km, distance_km(body, record, x));
        }
    }
    return measured;
}

int measure(const KernelBody& body) {
    Type2Segment segment;
    if (!fit_segment(body, segment)) {
        return 1;
    }
    const Measured m = measure_segment(body, segment);
    const double bytes = static_cast<double>(segment.records.size() + 4) * 8;
    std::printf("%-8d %-3d %-22s interval %9.4f d  degree %2d  %9.0f bytes  between nodes "
                "%.3e km  at the ends %.3e km\n",
                body.target, body.center, body.name, segment.interval_s / seconds_per_day,
                body.degree, bytes, m.between_km, m.ends_km);
    return 0;
}

// The argument as an integer, or -1 where it is not one.
int whole_number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end == text || *end != '\0' || value < 0 || value > 1L << 30 ? -1
                                                                        : static_cast<int>(value);
}

int measure_all(int argc, char* argv[]) {
    if (argc == 6) {
        const KernelBody* known = find_kernel_body(whole_number(argv[2]), whole_number(argv[3]));
        const int per_piece = whole_number(argv[4]);
        const int degree = whole_number(argv[5]);
        if (known == nullptr || per_piece < 1 || degree < 1 || degree > max_degree) {
            (void)std::fprintf(stderr, "orbpos_make_kernel: no such segment, or a bad fit\n");
            return 1;
        }
        KernelBody body = *known;
        body.intervals_per_piece = per_piece;
        body.degree = degree;
        return measure(body);
    }
    for (int i = 0; i < kernel_body_count; ++i) {
        if (measure(kernel_bodies[i]) != 0) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
        return write_kernel(argv[2]);
    }
    if ((argc == 2 || argc == 6) && std::strcmp(argv[1], "measure") == 0) {
        return measure_all(argc, argv);
    }
    (void)std::fprintf(stderr,
                       "usage: orbpos_make_kernel write FILE\n"
                       "       orbpos_make_kernel measure [TARGET CENTER PER_PIECE DEGREE]\n");
    return 1;
}
