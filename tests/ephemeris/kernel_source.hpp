// The bodies of the shipped planetary kernel, as the JPL DE431-based files
// of the Swiss Ephemeris give them (Debian: swe-basic-data, read through
// libswe).  For making the kernel and for checking it only; never
// installed, never linked into what ships.
#pragma once

// A run of the source's own polynomial pieces: the files hold each body as
// pieces of equal length from a first date on, and a position jumps by
// metres to kilometres where one piece ends and the next begins.
struct SourcePieces {
    double first_jd;    // where a piece begins, Julian Day (TDB)
    double length_days; // one piece, days
};

// One segment of the kernel: a target relative to a centre (NAIF ids), its
// intervals aligned to the source's pieces of that position, so that no
// interval holds a seam.  Each position is relative to the centre the files
// hold it to: Mercury, Venus and the asteroids heliocentric, whose
// barycentric positions would take on the Sun's seams inside their
// intervals as well; the Moon geocentric; the rest barycentric.
struct KernelBody {
    int target;
    int center;
    const char* name;        // the segment's name, at most 40 characters
    SourcePieces pieces;     // the pieces the intervals are aligned to
    int intervals_per_piece; // the interval is the piece over this
    int degree;              // of the Chebyshev polynomials
};

// The kernel's segments, in the order they are written.
extern const KernelBody kernel_bodies[];
extern const int kernel_body_count;

// The kernel's span: at least 1850-01-01 to 2150-01-01 TDB, Julian Days.
constexpr double kernel_first_jd = 2396758.5;
constexpr double kernel_last_jd = 2506331.5;

// Fills km with the target's position relative to the centre at jd (TDB,
// taken as the TT the library reads; they differ by at most 1.7 ms), in
// km on the ICRF axes, geometric, and km_per_s with its velocity when that
// is not nullptr.  Returns nullptr, or what went wrong (an unknown body, a
// position not from the ephemeris files).
const char* source_state(const KernelBody& body, double jd, double km[3], double km_per_s[3]);

// The body of the kernel with these ids, or nullptr.
const KernelBody* find_kernel_body(int target, int center);
