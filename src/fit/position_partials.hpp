// The partial derivatives of a heliocentric position by the six elements.
#pragma once

#include "elements/element_set.hpp"

namespace orbpos {

// The element order of the rows of PositionPartials::by_element.
enum ElementIndex {
    mean_longitude_index,
    perihelion_longitude_index,
    node_longitude_index,
    inclination_index,
    eccentricity_index,
    semi_major_axis_index,
    element_index_count
};

struct PositionPartials {
    double xyz_au[3]; // the position, J2000 ecliptic, in the unit of a
    // d xyz / d element at the date: per degree for the four angles, per
    // unit for e, per unit of a for a.
    double by_element[element_index_count][3];
};

// The position of the body at julian_day and its derivatives by the values
// of the six elements at that date, from the two-body geometry that
// compute_position evaluates (to rounding; it is the fit's Jacobian, whose
// accuracy decides how far the fit can go where the table has an exact
// answer).  Meaningful for 0 <= e < 1.
PositionPartials position_partials(const ElementSet& elements, double julian_day);

} // namespace orbpos
