/*
 * Settles, one line at a time, whether a catalogue opens with a header; the verdict stays in the
 * caller's scan, which must start zeroed, and ends all further parsing here.
 */
#include "catalogue/mpc_header.hpp"

#include "catalogue/mpc_orbit.hpp"

namespace orbpos {

HeaderLine next_header_line(MpcHeaderScan& scan, const char* text, std::size_t length,
                            bool problem) {
    if (scan.decided) {
        return HeaderLine::after;
    }
    ++scan.lines;
    scan.bytes += length + 1;
    if (scan.lines > mpc_header_lines_max || scan.bytes > mpc_header_bytes_max) {
        scan.decided = true;
        return HeaderLine::no_header;
    }
    if (problem) {
        return HeaderLine::undecided;
    }
    const MpcLineKind kind = mpc_line_kind(text, length);
    if (kind == MpcLineKind::dashes) {
        scan.decided = true;
        return HeaderLine::header_end;
    }
    if (kind != MpcLineKind::minor_planet && kind != MpcLineKind::comet) {
        return HeaderLine::undecided;
    }
    MpcOrbit orbit;
    if (read_mpc_orbit_of_shape(text, length, kind, OrbitShapes::any, &orbit) != nullptr) {
        return HeaderLine::undecided; // a bad orbit line, refused whatever the verdict
    }
    scan.decided = true;
    return HeaderLine::no_header;
}

} // namespace orbpos
