// The bodies whose pull moves a minor planet off its ellipse, their masses
// and their places from the planetary kernel.
#pragma once

#include "ephemeris/spk_kernel.hpp"

#include <string>

namespace orbpos {

// A body that pulls: its NAIF id, its GM and its name for the reports.
struct Perturber {
    int naif_id;
    double gm_au3_per_day2;
    const char* name;
};

// The Sun first, then Mercury to Neptune (Mercury and Venus themselves,
// Mars to Neptune their systems), the Earth and the Moon apart, Pluto's
// system, Ceres, Pallas and Vesta; masses of DE431 (base/constants.hpp).
inline constexpr int perturber_count = 14;
extern const Perturber perturbers[perturber_count];

// The index of the Sun in perturbers.
inline constexpr int sun_perturber = 0;

// The perturbers' places at one instant: barycentric, ICRF axes.
struct PerturberPlaces {
    double position_au[perturber_count][3];
    double velocity_au_per_day[perturber_count][3];
};

// The kernel's segments for each perturber's place, found once for a span
// of time where no segment begins or ends (their chains change only there).
struct PerturberReader {
    SpkKernel* kernel;
    double from_s, to_s; // the chains hold strictly between, TDB seconds past J2000
    SpkChain earth_moon; // the Earth-Moon barycentre from the Solar System's
    SpkChain chains[perturber_count];
};

// A reader of the kernel with no chains found yet.
PerturberReader perturber_reader(SpkKernel* kernel);

// The perturbers' places at tdb_jd_whole + tdb_jd_fraction (TDB Julian
// Day, split for precision).  Returns false with the kernel's reason when a
// place cannot be read (a date outside the kernel, a damaged record).
bool perturber_places(PerturberReader* reader, double tdb_jd_whole, double tdb_jd_fraction,
                      PerturberPlaces* places, std::string* error);

// As perturber_places, the positions and the Sun's velocity alone (the
// other velocities 0), for the instants where no other velocity is needed:
// some 40% less work.
bool perturber_positions(PerturberReader* reader, double tdb_jd_whole, double tdb_jd_fraction,
                         PerturberPlaces* places, std::string* error);

// As perturber_positions at times instants tdb_jd_whole +
// tdb_jd_fractions[i] (1..spk_instants_max), bit for bit, into *places[i]:
// the instants that fall in one record of a segment are evaluated together,
// some three times faster than one by one.  On false the reason is that of
// the first failure in the order the records are read, which need not be
// the first instant's: read the instants one by one for it.
bool perturber_positions_at(PerturberReader* reader, double tdb_jd_whole,
                            const double* tdb_jd_fractions, int times, PerturberPlaces* places[],
                            std::string* error);

// Whether the kernel gives every perturber at every instant of
// [first_tdb_jd, last_tdb_jd].
bool kernel_covers_perturbers(const SpkKernel& kernel, double first_tdb_jd, double last_tdb_jd);

// Whether the kernel's segment of this NAIF id enters a perturber's place
// (the perturbers themselves and the Earth-Moon barycentre).
bool is_perturber_segment(int naif_id);

// The index in perturbers of the body a catalogue names, so that it does
// not pull itself, or -1: "(1) Ceres", "(1)", "Ceres", "(2) Pallas",
// "(4) Vesta" and their numbers; (3) Juno is no perturber.
//   readable  the body's readable designation, as MpcOrbit::readable holds it
int own_perturber(const char* readable);

} // namespace orbpos
