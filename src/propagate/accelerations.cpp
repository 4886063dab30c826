#include "propagate/accelerations.hpp"

#include "base/constants.hpp"
#include "propagate/double_pair.hpp"

namespace orbpos {
namespace {

constexpr double light_squared = light_au_per_day * light_au_per_day;

// The coordinates of the bodies from first on, as many as V holds.
template <class V> struct Lanes {
    V x[3];
    V v[3];
};

template <class V>
Lanes<V> lanes_of(std::size_t count, std::size_t first, const double* x, const double* v) {
    Lanes<V> lanes;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        lanes.x[axis] = load_lanes<V>(x + axis * count + first);
        lanes.v[axis] = load_lanes<V>(v + axis * count + first);
    }
    return lanes;
}

// The Newtonian sum with the Sun's post-Newtonian term added, stored for
// the bodies from first on: r and w the bodies' place and velocity from
// the Sun, sun_distance the length of r as the sum's pull took it.
template <class V>
void store_with_relativity(const PerturberPlaces& places, const Lanes<V>& body, V sun_distance,
                           const V sum[3], std::size_t count, std::size_t first, double* a) {
    V r[3];
    V w[3];
    for (int axis = 0; axis < 3; ++axis) {
        r[axis] = body.x[axis] - places.position_au[sun_perturber][axis];
        w[axis] = body.v[axis] - places.velocity_au_per_day[sun_perturber][axis];
    }
    const double gm = de431_gm_sun_au3_per_day2;
    const V scale = gm / (light_squared * sun_distance * sun_distance * sun_distance);
    const V radial = 4.0 * gm / sun_distance - (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const V along = 4.0 * (r[0] * w[0] + r[1] * w[1] + r[2] * w[2]);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        store_lanes(a + axis * count + first,
                    sum[axis] + scale * (radial * r[axis] + along * w[axis]));
    }
}

// The acceleration of the bodies from first on, as many as V holds, that
// are none of the perturbers but own (-1: none).  The Sun's distance is
// that of its Newtonian pull, the first of the sum.
template <class V>
void accelerate(const PerturberPlaces& places, int own, std::size_t count, std::size_t first,
                const double* x, const double* v, double* a) {
    const Lanes<V> body = lanes_of<V>(count, first, x, v);
    V sum[3] = {};
    V sun_distance = {};
    for (int i = 0; i < perturber_count; ++i) {
        if (i == own) {
            continue;
        }
        V d[3];
        for (int axis = 0; axis < 3; ++axis) {
            d[axis] = body.x[axis] - places.position_au[i][axis];
        }
        const V distance = sqrt_lanes(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (i == sun_perturber) {
            sun_distance = distance;
        }
        const V pull = -perturbers[i].gm_au3_per_day2 / (distance * distance * distance);
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += pull * d[axis];
        }
    }
    store_with_relativity(places, body, sun_distance, sum, count, first, a);
}

// As accelerate<double>, bit for bit, with the perturbers taken two at a
// time for their square roots and divisions (the costly part for one
// body alone) and their pulls summed one by one in the same order.
void accelerate_one(const PerturberPlaces& places, int own, std::size_t count, std::size_t first,
                    const double* x, const double* v, double* a) {
    static_assert(perturber_count % 2 == 0 && sun_perturber == 0);
    const Lanes<double> body = lanes_of<double>(count, first, x, v);
    // Named sums, not an array, so that they stay in registers.
    double sum_x = 0.0;
    double sum_y = 0.0;
    double sum_z = 0.0;
    double sun_distance = 0.0;
    for (int i = 0; i < perturber_count; i += 2) {
        const double(&p)[3] = places.position_au[i];
        const double(&q)[3] = places.position_au[i + 1];
        DoublePair dx = {body.x[0] - p[0], body.x[0] - q[0]};
        DoublePair dy = {body.x[1] - p[1], body.x[1] - q[1]};
        DoublePair dz = {body.x[2] - p[2], body.x[2] - q[2]};
        for (int lane = 0; lane < 2; ++lane) {
            if (i + lane == own) {
                // The body itself, left out of the sums: a unit distance, so
                // that its lane divides by no zero.
                dx[lane] = 1.0;
                dy[lane] = 1.0;
                dz[lane] = 1.0;
            }
        }
        const DoublePair distance = sqrt_lanes(dx * dx + dy * dy + dz * dz);
        if (i == sun_perturber) {
            sun_distance = distance[0];
        }
        const DoublePair gm = {perturbers[i].gm_au3_per_day2, perturbers[i + 1].gm_au3_per_day2};
        const DoublePair pull = -gm / (distance * distance * distance);
        const DoublePair ax = pull * dx;
        const DoublePair ay = pull * dy;
        const DoublePair az = pull * dz;
        if (i != own) {
            sum_x += ax[0];
            sum_y += ay[0];
            sum_z += az[0];
        }
        if (i + 1 != own) {
            sum_x += ax[1];
            sum_y += ay[1];
            sum_z += az[1];
        }
    }
    const double sum[3] = {sum_x, sum_y, sum_z};
    store_with_relativity(places, body, sun_distance, sum, count, first, a);
}

} // namespace

void perturbed_accelerations(const PerturberPlaces& places, const int* own, std::size_t count,
                             const double* x, const double* v, double* a) {
    std::size_t b = 0;
    while (b < count) {
        // Two bodies that are no perturbers go together; the Sun is never one.
        if (b + 1 < count && own[b] < 0 && own[b + 1] < 0) {
            accelerate<DoublePair>(places, -1, count, b, x, v, a);
            b += 2;
        } else {
            accelerate_one(places, own[b], count, b, x, v, a);
            b += 1;
        }
    }
}

void sun_accelerations(std::size_t count, const double* x, double* a) {
    for (std::size_t b = 0; b < count; ++b) {
        const double px = x[b];
        const double py = x[count + b];
        const double pz = x[2 * count + b];
        const double r = std::sqrt(px * px + py * py + pz * pz);
        const double pull = -de431_gm_sun_au3_per_day2 / (r * r * r);
        a[b] = pull * px;
        a[count + b] = pull * py;
        a[2 * count + b] = pull * pz;
    }
}

} // namespace orbpos
