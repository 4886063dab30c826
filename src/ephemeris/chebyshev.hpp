// Sums of Chebyshev series by Clenshaw's recurrence, three at a time: the
// three axes of a record of an ephemeris segment.
#pragma once

namespace orbpos {

// Evaluates three Chebyshev series and their derivatives at x.
//   coefficients  3 * count coefficients: the first series' c0 .. c(count-1), then the second's,
//   the third's count         coefficients per series, at least 1 x             the normalised
//   argument, in [-1, 1] (outside it the series extrapolate) value         the three sums of c_k
//   T_k(x), in the coefficients' unit derivative    their derivatives with respect to x, in the
//   same unit
void chebyshev_sum_and_derivative(const double* coefficients, int count, double x, double value[3],
                                  double derivative[3]);

// The three sums alone, as chebyshev_sum_and_derivative gives them.
void chebyshev_sum(const double* coefficients, int count, double x, double value[3]);

// The three sums at each of times arguments x[0..times), bit for bit as
// chebyshev_sum gives them one at a time; the recurrences of several
// arguments run side by side, some three times faster than one by one.
//   value  times rows of the three sums
void chebyshev_sums(const double* coefficients, int count, const double* x, int times,
                    double (*value)[3]);

// The sums and derivatives at each of times arguments, bit for bit as
// chebyshev_sum_and_derivative gives them one at a time.
void chebyshev_sums_and_derivatives(const double* coefficients, int count, const double* x,
                                    int times, double (*value)[3], double (*derivative)[3]);

// Two triples of series, each at its own argument, side by side: the sums
// (and derivatives) of each bit for bit as chebyshev_sum (and
// chebyshev_sum_and_derivative) gives them, in about the time of one.
//   coefficients  each triple's 3 * count[i] coefficients, as above
//   count         each triple's coefficients per series, at least 1; they may differ
//   x             each triple's argument
void chebyshev_sum_of_two(const double* const coefficients[2], const int count[2],
                          const double x[2], double value[2][3]);
void chebyshev_sum_and_derivative_of_two(const double* const coefficients[2], const int count[2],
                                         const double x[2], double value[2][3],
                                         double derivative[2][3]);

} // namespace orbpos
