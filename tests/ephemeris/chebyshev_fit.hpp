// Chebyshev interpolation on [-1, 1], for the kernel's polynomials.
#pragma once

// Fills x[0..degree] with the Chebyshev nodes of the first kind, the roots
// of T_(degree+1): x_j = cos(pi (j + 1/2) / (degree + 1)), j = 0..degree.
void chebyshev_nodes(int degree, double x[]);

// Fills coefficients[0..degree] with c_k of the polynomial sum c_k T_k(x)
// that takes the values samples[j] at the nodes x_j of chebyshev_nodes.
// Any unit: the coefficients have the samples' unit.
void chebyshev_coefficients(int degree, const double samples[], double coefficients[]);

// The polynomial sum c_k T_k(x) at x, by Clenshaw's recurrence; x in [-1, 1].
double chebyshev_value(int degree, const double coefficients[], double x);
