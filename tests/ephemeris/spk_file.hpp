// A NAIF SPK file of type 2 segments (Chebyshev polynomials of position
// over fixed intervals; the velocity is their derivative), in the DAF
// architecture with little-endian IEEE doubles ("LTL-IEEE").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One type 2 segment.  Times are TDB seconds past J2000 (JD 2451545.0 TDB),
// positions km, on the axes of frame 1 (J2000, the ICRF's).
struct Type2Segment {
    int target;       // NAIF id
    int center;       // NAIF id
    std::string name; // at most 40 characters
    double start_s;   // the span the segment covers
    double end_s;
    double init_s;               // where the first interval begins
    double interval_s;           // each interval's length
    int degree;                  // of the polynomials
    std::vector<double> records; // per interval: mid, radius, x, y, z coefficients
};

// The whole file: the file record, comment records holding the lines, one
// summary record and one name record (at most 25 segments), then the
// segments' data.  The same input gives the same bytes.
//   internal_name  at most 60 characters
std::vector<std::uint8_t> spk_file_bytes(const std::string& internal_name,
                                         const std::vector<std::string>& comment_lines,
                                         const std::vector<Type2Segment>& segments);
