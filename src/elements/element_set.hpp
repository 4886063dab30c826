// The 25 values of an element file.
#pragma once

namespace orbpos {

// One mean element as the cubic c0 + c1 T + c2 T^2 + c3 T^3 in Julian
// centuries T from the epoch; c0 is its value at the epoch.
struct ElementPolynomial {
    double c0;
    double c1;
    double c2;
    double c3;
};

// The fields in the order of the file's value lines.
struct ElementSet {
    double epoch;                           // Julian Day from which T is counted, days
    ElementPolynomial mean_longitude;       // L, degrees
    ElementPolynomial perihelion_longitude; // longitude of perihelion, degrees
    ElementPolynomial node_longitude;       // longitude of the ascending node, degrees
    ElementPolynomial inclination;          // i, degrees
    ElementPolynomial eccentricity;         // e, dimensionless
    ElementPolynomial semi_major_axis;      // a, the unit in which R is reported
};

// The number of value lines an element file must hold.
inline constexpr int element_value_count = 25;

// Stores value number index (0 = epoch, 1..4 = mean longitude c0..c3, ...).
void set_element_value(ElementSet& elements, int index, double value);

} // namespace orbpos
