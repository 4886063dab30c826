#include "ephemeris/chebyshev.hpp"

namespace orbpos {

// With b(k) = c(k) + 2x b(k+1) - b(k+2) from the top down, the sum is
// c(0) + x b(1) - b(2); differentiating the recurrence gives the derivative
// as b(1) + x d(1) - d(2), with d(k) = 2 b(k+1) + 2x d(k+1) - d(k+2).  The
// three series run in one loop so that their recurrences overlap, and each
// step adds 2x b(k+1) last: the other terms are known a step ahead, so the
// step waits on one product and one sum only.
void chebyshev_sum_and_derivative(const double* coefficients, int count, double x, double value[3],
                                  double derivative[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const double two_x = x + x;
    double b0 = 0;
    double b0_next = 0;
    double b1 = 0;
    double b1_next = 0;
    double b2 = 0;
    double b2_next = 0;
    double d0 = 0;
    double d0_next = 0;
    double d1 = 0;
    double d1_next = 0;
    double d2 = 0;
    double d2_next = 0;
    for (int k = count - 1; k >= 1; --k) {
        const double e0 = (2 * b0 - d0_next) + two_x * d0;
        const double e1 = (2 * b1 - d1_next) + two_x * d1;
        const double e2 = (2 * b2 - d2_next) + two_x * d2;
        const double a0 = (c0[k] - b0_next) + two_x * b0;
        const double a1 = (c1[k] - b1_next) + two_x * b1;
        const double a2 = (c2[k] - b2_next) + two_x * b2;
        d0_next = d0;
        d1_next = d1;
        d2_next = d2;
        d0 = e0;
        d1 = e1;
        d2 = e2;
        b0_next = b0;
        b1_next = b1;
        b2_next = b2;
        b0 = a0;
        b1 = a1;
        b2 = a2;
    }
    value[0] = c0[0] + x * b0 - b0_next;
    value[1] = c1[0] + x * b1 - b1_next;
    value[2] = c2[0] + x * b2 - b2_next;
    derivative[0] = b0 + x * d0 - d0_next;
    derivative[1] = b1 + x * d1 - d1_next;
    derivative[2] = b2 + x * d2 - d2_next;
}

void chebyshev_sum(const double* coefficients, int count, double x, double value[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const double two_x = x + x;
    double b0 = 0;
    double b0_next = 0;
    double b1 = 0;
    double b1_next = 0;
    double b2 = 0;
    double b2_next = 0;
    for (int k = count - 1; k >= 1; --k) {
        const double a0 = (c0[k] - b0_next) + two_x * b0;
        const double a1 = (c1[k] - b1_next) + two_x * b1;
        const double a2 = (c2[k] - b2_next) + two_x * b2;
        b0_next = b0;
        b1_next = b1;
        b2_next = b2;
        b0 = a0;
        b1 = a1;
        b2 = a2;
    }
    value[0] = c0[0] + x * b0 - b0_next;
    value[1] = c1[0] + x * b1 - b1_next;
    value[2] = c2[0] + x * b2 - b2_next;
}

} // namespace orbpos
