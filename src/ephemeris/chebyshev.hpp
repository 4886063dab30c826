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

} // namespace orbpos
