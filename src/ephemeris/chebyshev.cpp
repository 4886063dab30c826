#include "ephemeris/chebyshev.hpp"

#include <cstddef>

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

namespace {

// Two arguments' recurrences side by side in one register (SSE2 on x86-64):
// each lane takes the same IEEE operations in the same order as the code
// for one argument above, so that its sums are those bit for bit.
using ArgumentPair = double __attribute__((vector_size(2 * sizeof(double))));

ArgumentPair pair_of(const double* x) {
    return ArgumentPair{x[0], x[1]};
}

// A recurrence's last two terms in the two lanes: b(k+1) and b(k+2).
struct Recurrence {
    ArgumentPair value = {};
    ArgumentPair next = {};
};

// One step of b(k) = c(k) + 2x b(k+1) - b(k+2), as above.
inline void recur(double c, ArgumentPair two_x, Recurrence* b) {
    const ArgumentPair a = (c - b->next) + two_x * b->value;
    b->next = b->value;
    b->value = a;
}

// Two steps of the recurrence, for c(k) then c(k-1).
inline void recur_twice(double c, double c_below, ArgumentPair two_x, Recurrence* b) {
    b->next = (c - b->next) + two_x * b->value;
    b->value = (c_below - b->value) + two_x * b->next;
}

// One step of the derivative's d(k) = 2 b(k+1) + 2x d(k+1) - d(k+2), as above.
inline void recur_derivative(const Recurrence& b, ArgumentPair two_x, Recurrence* d) {
    const ArgumentPair e = (2.0 * b.value - d->next) + two_x * d->value;
    d->next = d->value;
    d->value = e;
}

// The sum first + x b(1) - b(2) of the two lanes into their rows: the
// series' sum with first = c(0), its derivative's with d for b and
// first = b(1).
inline void put_sums(ArgumentPair first, ArgumentPair x, const Recurrence& b, double (*value)[3],
                     int axis) {
    const ArgumentPair sum = first + x * b.value - b.next;
    value[0][axis] = sum[0];
    value[1][axis] = sum[1];
}

ArgumentPair both(double value) {
    return ArgumentPair{value, value};
}

// The recurrences are named variables, one a series and pair of
// arguments, so that they stay in registers (12 of the 16 of SSE2 for
// four arguments).

// The sums at four arguments from x.
void sums_of_four(const double* coefficients, int count, const double* x, double (*value)[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const ArgumentPair x_a = pair_of(x);
    const ArgumentPair x_b = pair_of(x + 2);
    const ArgumentPair two_x_a = x_a + x_a;
    const ArgumentPair two_x_b = x_b + x_b;
    Recurrence b0_a;
    Recurrence b0_b;
    Recurrence b1_a;
    Recurrence b1_b;
    Recurrence b2_a;
    Recurrence b2_b;
    int k = count - 1;
    if (k % 2 == 1) {
        recur(c0[k], two_x_a, &b0_a);
        recur(c0[k], two_x_b, &b0_b);
        recur(c1[k], two_x_a, &b1_a);
        recur(c1[k], two_x_b, &b1_b);
        recur(c2[k], two_x_a, &b2_a);
        recur(c2[k], two_x_b, &b2_b);
        --k;
    }
    // Two steps at a time, the terms trading places instead of moving.
    for (; k >= 2; k -= 2) {
        recur_twice(c0[k], c0[k - 1], two_x_a, &b0_a);
        recur_twice(c0[k], c0[k - 1], two_x_b, &b0_b);
        recur_twice(c1[k], c1[k - 1], two_x_a, &b1_a);
        recur_twice(c1[k], c1[k - 1], two_x_b, &b1_b);
        recur_twice(c2[k], c2[k - 1], two_x_a, &b2_a);
        recur_twice(c2[k], c2[k - 1], two_x_b, &b2_b);
    }
    put_sums(both(c0[0]), x_a, b0_a, value, 0);
    put_sums(both(c1[0]), x_a, b1_a, value, 1);
    put_sums(both(c2[0]), x_a, b2_a, value, 2);
    put_sums(both(c0[0]), x_b, b0_b, value + 2, 0);
    put_sums(both(c1[0]), x_b, b1_b, value + 2, 1);
    put_sums(both(c2[0]), x_b, b2_b, value + 2, 2);
}

// The sums at two arguments from x.
void sums_of_two(const double* coefficients, int count, const double* x, double (*value)[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const ArgumentPair at = pair_of(x);
    const ArgumentPair two_x = at + at;
    Recurrence b0;
    Recurrence b1;
    Recurrence b2;
    for (int k = count - 1; k >= 1; --k) {
        recur(c0[k], two_x, &b0);
        recur(c1[k], two_x, &b1);
        recur(c2[k], two_x, &b2);
    }
    put_sums(both(c0[0]), at, b0, value, 0);
    put_sums(both(c1[0]), at, b1, value, 1);
    put_sums(both(c2[0]), at, b2, value, 2);
}

// The sums and derivatives at two arguments from x (13 registers).
void sums_and_derivatives_of_two(const double* coefficients, int count, const double* x,
                                 double (*value)[3], double (*derivative)[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const ArgumentPair at = pair_of(x);
    const ArgumentPair two_x = at + at;
    Recurrence b0;
    Recurrence b1;
    Recurrence b2;
    Recurrence d0;
    Recurrence d1;
    Recurrence d2;
    for (int k = count - 1; k >= 1; --k) {
        recur_derivative(b0, two_x, &d0);
        recur_derivative(b1, two_x, &d1);
        recur_derivative(b2, two_x, &d2);
        recur(c0[k], two_x, &b0);
        recur(c1[k], two_x, &b1);
        recur(c2[k], two_x, &b2);
    }
    put_sums(both(c0[0]), at, b0, value, 0);
    put_sums(both(c1[0]), at, b1, value, 1);
    put_sums(both(c2[0]), at, b2, value, 2);
    put_sums(b0.value, at, d0, derivative, 0);
    put_sums(b1.value, at, d1, derivative, 1);
    put_sums(b2.value, at, d2, derivative, 2);
}

// One step of b(k) = c(k) + 2x b(k+1) - b(k+2), each lane its own c(k).
inline void recur_pair(ArgumentPair c, ArgumentPair two_x, Recurrence* b) {
    const ArgumentPair a = (c - b->next) + two_x * b->value;
    b->next = b->value;
    b->value = a;
}

// Two triples of series side by side.  Past the shorter's last
// coefficient its lane takes 0: leading zeros leave a recurrence at +0,
// so that the shorter series' sum is its own bit for bit.
struct PairedSeries {
    const double* series[2][3];
    int least, most; // the shorter and the longer count
    int longer;      // which of the two is the longer
    // c(k) of both lanes' series of the axis; both false: only the longer has one.
    ArgumentPair coefficient(int axis, int k, bool both) const {
        if (both) {
            return ArgumentPair{series[0][axis][k], series[1][axis][k]};
        }
        const double c = series[longer][axis][k];
        return longer == 0 ? ArgumentPair{c, 0.0} : ArgumentPair{0.0, c};
    }
};

PairedSeries paired_series(const double* const coefficients[2], const int count[2]) {
    PairedSeries paired = {};
    for (int i = 0; i < 2; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            paired.series[i][axis] = coefficients[i] + static_cast<std::ptrdiff_t>(axis) * count[i];
        }
    }
    paired.longer = count[1] > count[0] ? 1 : 0;
    paired.most = count[paired.longer];
    paired.least = count[1 - paired.longer];
    return paired;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Where the processor has AVX, four arguments in one register: the same
// IEEE operations again, lane by lane (AVX alone brings no fused
// multiply-add that would round differently), twice the work an
// instruction of SSE2's.
using ArgumentQuad = double __attribute__((vector_size(4 * sizeof(double))));

struct QuadRecurrence {
    ArgumentQuad value;
    ArgumentQuad next;
};

__attribute__((target("avx"))) inline ArgumentQuad quad_of(const double* x) {
    return ArgumentQuad{x[0], x[1], x[2], x[3]};
}

// Two steps of the recurrence, for c(k) then c(k-1), as recur_twice.
__attribute__((target("avx"))) inline void
recur_quad_twice(double c, double c_below, const ArgumentQuad* two_x, QuadRecurrence* b) {
    b->next = (c - b->next) + *two_x * b->value;
    b->value = (c_below - b->value) + *two_x * b->next;
}

__attribute__((target("avx"))) inline void recur_quad(double c, const ArgumentQuad* two_x,
                                                      QuadRecurrence* b) {
    const ArgumentQuad a = (c - b->next) + *two_x * b->value;
    b->next = b->value;
    b->value = a;
}

// One step of the derivative's recurrence, as recur_derivative.
__attribute__((target("avx"))) inline void
recur_quad_derivative(const QuadRecurrence& b, const ArgumentQuad* two_x, QuadRecurrence* d) {
    const ArgumentQuad e = (2.0 * b.value - d->next) + *two_x * d->value;
    d->next = d->value;
    d->value = e;
}

__attribute__((target("avx"))) inline void put_quad_sums(double c, const ArgumentQuad* x,
                                                         const QuadRecurrence& b,
                                                         double (*value)[3], int axis) {
    const ArgumentQuad sum = c + *x * b.value - b.next;
    for (int lane = 0; lane < 4; ++lane) {
        value[lane][axis] = sum[lane];
    }
}

// The sums at eight arguments from x, as sums_of_four gives four.
__attribute__((target("avx"))) void sums_of_eight(const double* coefficients, int count,
                                                  const double* x, double (*value)[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const ArgumentQuad x_a = quad_of(x);
    const ArgumentQuad x_b = quad_of(x + 4);
    const ArgumentQuad two_x_a = x_a + x_a;
    const ArgumentQuad two_x_b = x_b + x_b;
    QuadRecurrence b0_a = {};
    QuadRecurrence b0_b = {};
    QuadRecurrence b1_a = {};
    QuadRecurrence b1_b = {};
    QuadRecurrence b2_a = {};
    QuadRecurrence b2_b = {};
    int k = count - 1;
    if (k % 2 == 1) {
        recur_quad(c0[k], &two_x_a, &b0_a);
        recur_quad(c0[k], &two_x_b, &b0_b);
        recur_quad(c1[k], &two_x_a, &b1_a);
        recur_quad(c1[k], &two_x_b, &b1_b);
        recur_quad(c2[k], &two_x_a, &b2_a);
        recur_quad(c2[k], &two_x_b, &b2_b);
        --k;
    }
    for (; k >= 2; k -= 2) {
        recur_quad_twice(c0[k], c0[k - 1], &two_x_a, &b0_a);
        recur_quad_twice(c0[k], c0[k - 1], &two_x_b, &b0_b);
        recur_quad_twice(c1[k], c1[k - 1], &two_x_a, &b1_a);
        recur_quad_twice(c1[k], c1[k - 1], &two_x_b, &b1_b);
        recur_quad_twice(c2[k], c2[k - 1], &two_x_a, &b2_a);
        recur_quad_twice(c2[k], c2[k - 1], &two_x_b, &b2_b);
    }
    put_quad_sums(c0[0], &x_a, b0_a, value, 0);
    put_quad_sums(c1[0], &x_a, b1_a, value, 1);
    put_quad_sums(c2[0], &x_a, b2_a, value, 2);
    put_quad_sums(c0[0], &x_b, b0_b, value + 4, 0);
    put_quad_sums(c1[0], &x_b, b1_b, value + 4, 1);
    put_quad_sums(c2[0], &x_b, b2_b, value + 4, 2);
}

// The sums and derivatives at four arguments from x, as
// sums_and_derivatives_of_two gives two (13 registers).
__attribute__((target("avx"))) void sums_and_derivatives_of_four(const double* coefficients,
                                                                 int count, const double* x,
                                                                 double (*value)[3],
                                                                 double (*derivative)[3]) {
    const double* c0 = coefficients;
    const double* c1 = c0 + count;
    const double* c2 = c1 + count;
    const ArgumentQuad at = quad_of(x);
    const ArgumentQuad two_x = at + at;
    QuadRecurrence b0 = {};
    QuadRecurrence b1 = {};
    QuadRecurrence b2 = {};
    QuadRecurrence d0 = {};
    QuadRecurrence d1 = {};
    QuadRecurrence d2 = {};
    for (int k = count - 1; k >= 1; --k) {
        recur_quad_derivative(b0, &two_x, &d0);
        recur_quad_derivative(b1, &two_x, &d1);
        recur_quad_derivative(b2, &two_x, &d2);
        recur_quad(c0[k], &two_x, &b0);
        recur_quad(c1[k], &two_x, &b1);
        recur_quad(c2[k], &two_x, &b2);
    }
    put_quad_sums(c0[0], &at, b0, value, 0);
    put_quad_sums(c1[0], &at, b1, value, 1);
    put_quad_sums(c2[0], &at, b2, value, 2);
    // The derivative b(1) + x d(1) - d(2), the sum's form with b(1) for c(0).
    const QuadRecurrence* b[3] = {&b0, &b1, &b2};
    const QuadRecurrence* d[3] = {&d0, &d1, &d2};
    for (int axis = 0; axis < 3; ++axis) {
        const ArgumentQuad slope = b[axis]->value + at * d[axis]->value - d[axis]->next;
        for (int lane = 0; lane < 4; ++lane) {
            derivative[lane][axis] = slope[lane];
        }
    }
}

bool have_avx() {
    static const bool avx = __builtin_cpu_supports("avx") != 0;
    return avx;
}
#else
void sums_of_eight(const double* coefficients, int count, const double* x, double (*value)[3]) {
    sums_of_four(coefficients, count, x, value);
    sums_of_four(coefficients, count, x + 4, value + 4);
}

void sums_and_derivatives_of_four(const double* coefficients, int count, const double* x,
                                  double (*value)[3], double (*derivative)[3]) {
    sums_and_derivatives_of_two(coefficients, count, x, value, derivative);
    sums_and_derivatives_of_two(coefficients, count, x + 2, value + 2, derivative + 2);
}

bool have_avx() {
    return false;
}
#endif

} // namespace

void chebyshev_sums(const double* coefficients, int count, const double* x, int times,
                    double (*value)[3]) {
    if (times > 4 && times <= 8 && have_avx()) {
        // Five to eight as eight, the last again.
        double padded_x[8];
        double padded_value[8][3];
        for (int i = 0; i < 8; ++i) {
            padded_x[i] = x[i < times ? i : times - 1];
        }
        sums_of_eight(coefficients, count, padded_x, padded_value);
        for (int i = 0; i < times; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                value[i][axis] = padded_value[i][axis];
            }
        }
        return;
    }
    int t = 0;
    for (; t + 4 <= times; t += 4) {
        sums_of_four(coefficients, count, x + t, value + t);
    }
    if (times - t == 3) {
        // Three as four, the last again: the four take the time of two.
        const double padded_x[4] = {x[t], x[t + 1], x[t + 2], x[t + 2]};
        double padded_value[4][3];
        sums_of_four(coefficients, count, padded_x, padded_value);
        for (int i = 0; i < 3; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                value[t + i][axis] = padded_value[i][axis];
            }
        }
        return;
    }
    for (; t + 2 <= times; t += 2) {
        sums_of_two(coefficients, count, x + t, value + t);
    }
    for (; t < times; ++t) {
        chebyshev_sum(coefficients, count, x[t], value[t]);
    }
}

void chebyshev_sums_and_derivatives(const double* coefficients, int count, const double* x,
                                    int times, double (*value)[3], double (*derivative)[3]) {
    int t = 0;
    if (have_avx()) {
        for (; t + 4 <= times; t += 4) {
            sums_and_derivatives_of_four(coefficients, count, x + t, value + t, derivative + t);
        }
        if (times - t == 3) {
            // Three as four, the last again.
            const double padded_x[4] = {x[t], x[t + 1], x[t + 2], x[t + 2]};
            double padded_value[4][3];
            double padded_derivative[4][3];
            sums_and_derivatives_of_four(coefficients, count, padded_x, padded_value,
                                         padded_derivative);
            for (int i = 0; i < 3; ++i) {
                for (int axis = 0; axis < 3; ++axis) {
                    value[t + i][axis] = padded_value[i][axis];
                    derivative[t + i][axis] = padded_derivative[i][axis];
                }
            }
            return;
        }
    }
    for (; t + 2 <= times; t += 2) {
        sums_and_derivatives_of_two(coefficients, count, x + t, value + t, derivative + t);
    }
    for (; t < times; ++t) {
        chebyshev_sum_and_derivative(coefficients, count, x[t], value[t], derivative[t]);
    }
}

void chebyshev_sum_of_two(const double* const coefficients[2], const int count[2],
                          const double x[2], double value[2][3]) {
    const PairedSeries series = paired_series(coefficients, count);
    const ArgumentPair at = pair_of(x);
    const ArgumentPair two_x = at + at;
    Recurrence b0;
    Recurrence b1;
    Recurrence b2;
    const auto step = [&](int k, bool both) {
        recur_pair(series.coefficient(0, k, both), two_x, &b0);
        recur_pair(series.coefficient(1, k, both), two_x, &b1);
        recur_pair(series.coefficient(2, k, both), two_x, &b2);
    };
    for (int k = series.most - 1; k >= 1; --k) {
        step(k, k < series.least);
    }
    put_sums(series.coefficient(0, 0, true), at, b0, value, 0);
    put_sums(series.coefficient(1, 0, true), at, b1, value, 1);
    put_sums(series.coefficient(2, 0, true), at, b2, value, 2);
}

void chebyshev_sum_and_derivative_of_two(const double* const coefficients[2], const int count[2],
                                         const double x[2], double value[2][3],
                                         double derivative[2][3]) {
    const PairedSeries series = paired_series(coefficients, count);
    const ArgumentPair at = pair_of(x);
    const ArgumentPair two_x = at + at;
    Recurrence b0;
    Recurrence b1;
    Recurrence b2;
    Recurrence d0;
    Recurrence d1;
    Recurrence d2;
    const auto step = [&](int k, bool both) {
        recur_derivative(b0, two_x, &d0);
        recur_derivative(b1, two_x, &d1);
        recur_derivative(b2, two_x, &d2);
        recur_pair(series.coefficient(0, k, both), two_x, &b0);
        recur_pair(series.coefficient(1, k, both), two_x, &b1);
        recur_pair(series.coefficient(2, k, both), two_x, &b2);
    };
    for (int k = series.most - 1; k >= 1; --k) {
        step(k, k < series.least);
    }
    put_sums(series.coefficient(0, 0, true), at, b0, value, 0);
    put_sums(series.coefficient(1, 0, true), at, b1, value, 1);
    put_sums(series.coefficient(2, 0, true), at, b2, value, 2);
    put_sums(b0.value, at, d0, derivative, 0);
    put_sums(b1.value, at, d1, derivative, 1);
    put_sums(b2.value, at, d2, derivative, 2);
}

} // namespace orbpos
