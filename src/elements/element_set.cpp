/*
 * Maps the number of a value line to its field: 0 is the epoch, and each following run of four
 * fills one polynomial, c0 to c3.
 */
#include "elements/element_set.hpp"

namespace orbpos {
namespace {

constexpr int coefficients_per_element = 4;

ElementPolynomial& element_of_value(ElementSet& elements, int polynomial_index) {
    switch (polynomial_index) {
    case 0:
        return elements.mean_longitude;
    case 1:
        return elements.perihelion_longitude;
    case 2:
        return elements.node_longitude;
    case 3:
        return elements.inclination;
    case 4:
        return elements.eccentricity;
    default:
        return elements.semi_major_axis;
    }
}

} // namespace

void set_element_value(ElementSet& elements, int index, double value) {
    if (index <= 0) {
        elements.epoch = value;
        return;
    }
    // Index 6 gives 5 / 4 = 1 and 5 % 4 = 1, so c1 of perihelion_longitude; index 24 gives 5 and
    // 3, so c3 of semi_major_axis.
    ElementPolynomial& element = element_of_value(elements, (index - 1) / coefficients_per_element);
    switch ((index - 1) % coefficients_per_element) {
    case 0:
        element.c0 = value;
        break;
    case 1:
        element.c1 = value;
        break;
    case 2:
        element.c2 = value;
        break;
    default:
        element.c3 = value;
        break;
    }
}

} // namespace orbpos
