// The Julian Day of calendar dates, checked against hand calculations.
#include "base/julian_day.hpp"

#include "base/fp_fault.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using orbpos::julian_day_from_calendar;

// Checks julian_day_from_calendar against fixed values first, then uses it as the reference for
// the integer form julian_day_of_whole_day, and last runs it with floating-point traps on to see
// which fault far-off arguments raise.
TEST(JulianDay, CalendarDates) {
    struct Case {
        double year, month, day, expected;
        const char* why;
    };
    // Each value worked by hand from the formula, for example 2000 1 1.5:
    // Y = 1999, M = 13: 730134 + 4 - 19 + 336 + 1.5 + 1721088.5 = 2451545.0.
    const Case cases[] = {
        {2000, 1, 1.5, 2451545.0, "J2000.0, noon: ends in .0"},
        {2000, 1, 1, 2451544.5, "midnight: ends in .5"},
        {2000, 3, 1, 2451604.5, "month 3 is not shifted"},
        {1999, 14, 1, 2451575.5, "month 14 equals February of the next year"},
        {2000, 2, 1, 2451575.5, "February 2000"},
        {1, 1, 1, 1721425.5, "1 1 1"},
        {0, 13, 1, 1721425.5, "0 13 1 equals 1 1 1"},
        {1582, 10, 4, 2299149.5, "no Julian calendar: a proleptic Gregorian date"},
        {-4712, 1, 1.5, 38.0, "a negative year floors toward minus infinity"},
        {2026, 12, 20, 2461394.5, "today"},
        {2026.5, 0, 0, 2461191.5, "fractional, zero and negative values are used as they come"},
    };
    // The negative year shows why the terms must be floored. For -4712 1 1.5, Y = -4713 and M =
    // 13: -1721424 - 12 + 48 + 336 + 1.5 + 1721088.5 = 38.0. Truncating toward zero would give
    // -1721423 - 11 + 47 and end at 39.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.expected, julian_day_from_calendar(c.year, c.month, c.day));
    }
}

// The integer form of whole days against the formula's, every day of the
// years a packed epoch spells (1800-2099) and the first of each month of
// every year from 1 to 9999.
TEST(JulianDay, WholeDaysInIntegers) {
    for (int year = 1; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const bool packed_epoch = year >= 1800 && year <= 2099;
            // Day 31 is tried in every month, so the two forms must also agree on days that do not
            // exist, such as 31 April.
            for (int day = 1; day <= (packed_epoch ? 31 : 1); ++day) {
                ASSERT_EQ(julian_day_from_calendar(year, month, day),
                          orbpos::julian_day_of_whole_day(year, month, day))
                    << year << ' ' << month << ' ' << day;
            }
        }
    }
    // The loop only compares the two forms with each other; these fixed values would catch an
    // error that both share.
    EXPECT_EQ(2451544.5, orbpos::julian_day_of_whole_day(2000, 1, 1));
    EXPECT_EQ(1721425.5, orbpos::julian_day_of_whole_day(1, 1, 1));
}

// Carries the three arguments through the single void pointer that a trapped step receives.
struct CalendarRun {
    double year, month, day;
};

orbpos::FpFault fault_of(double year, double month, double day) {
    CalendarRun run = {year, month, day};
    return orbpos::run_trapping_faults(
        [](void* context) {
            auto& r = *static_cast<CalendarRun*>(context);
            julian_day_from_calendar(r.year, r.month, r.day);
        },
        &run);
}

TEST(JulianDay, FaultsOfFarValues) {
    EXPECT_EQ(orbpos::FpFault::none, fault_of(2000, 1, 1));
    EXPECT_EQ(orbpos::FpFault::overflow, fault_of(1e308, 1, 1));
    EXPECT_EQ(orbpos::FpFault::overflow, fault_of(2000, 1e308, 1));
    // A signaling NaN raises the invalid-operation fault when arithmetic first uses it; a quiet
    // NaN would pass through silently.
    EXPECT_EQ(orbpos::FpFault::domain,
              fault_of(std::numeric_limits<double>::signaling_NaN(), 5, 1));
    EXPECT_EQ(orbpos::FpFault::domain, fault_of(std::numeric_limits<double>::infinity(), 5, 1));
}

} // namespace
