// Published Minor Planet Center orbit lines that the tests read: (1) Ceres
// (epoch 2020-05-31, and from MPCORB.DAT of epoch 2023-09-13),
// C/1995 O1 (Hale-Bopp), and the open orbit of C/2015 A2 (PANSTARRS), which
// must be refused.
#pragma once

namespace orbpos_test {

inline constexpr const char* ceres_line =
    "00001    3.4   0.15 K205V 162.68631   73.73161   80.28698   10.58862  0.0775571  "
    "0.21406009   2.7676569  0 MPO492748  6751 115 1801-2019 0.60 M-v 30h Williams   0000      "
    "(1) Ceres              20190915";
inline constexpr const char* ceres_2023_line =
    "00001    3.34  0.12 K239D  60.07881   73.42179   80.25496   10.58688  0.0788175  "
    "0.21424651   2.7656460  0 MPO719049  7283 122 1801-2023 0.65 M-v 30h MPCLINUX   0000      "
    "(1) Ceres              20230906";
inline constexpr const char* hale_bopp_line =
    "    CJ95O010  1997 03 29.6333  0.916241  0.994928  130.6448  283.3593   88.9908  20200224  "
    "-2.0  4.0  C/1995 O1 (Hale-Bopp)                                    MPC106342";
inline constexpr const char* panstarrs_line =
    "    CK15A020  2015 08  1.8353  5.341055  1.000000  208.8369  258.5042  109.1696            "
    "10.5  4.0  C/2015 A2 (PANSTARRS)                                    MPC 93587";

} // namespace orbpos_test
