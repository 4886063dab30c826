/*
 * Turns samples of a function into a polynomial and evaluates it: sample at the points from
 * chebyshev_nodes, in their order, and use the same degree in all three calls.
 */
#include "ephemeris/chebyshev_fit.hpp"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

} // namespace

void chebyshev_nodes(int degree, double x[]) {
    const int count = degree + 1;
    for (int j = 0; j < count; ++j) {
        x[j] = std::cos(pi * (j + 0.5) / count);
    }
}

void chebyshev_coefficients(int degree, const double samples[], double coefficients[]) {
    const int count = degree + 1;
    for (int k = 0; k < count; ++k) {
        double sum = 0;
        for (int j = 0; j < count; ++j) {
            sum += samples[j] * std::cos(pi * k * (j + 0.5) / count);
        }
        // Over the nodes the squared cosines sum to count for k = 0 and to count / 2 for the
        // others; samples 1 and 3 give c_0 = 2.
        coefficients[k] = (k == 0 ? 1.0 : 2.0) * sum / count;
    }
}

double chebyshev_value(int degree, const double coefficients[], double x) {
    double next = 0;  // b_(k+1)
    double after = 0; // b_(k+2)
    for (int k = degree; k >= 1; --k) {
        const double current = 2 * x * next - after + coefficients[k];
        after = next;
        next = current;
    }
    return x * next - after + coefficients[0];
}
