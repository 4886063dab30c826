// Published Minor Planet Center orbit lines that the tests read: (1) Ceres
// (epoch 2020-05-31, and from MPCORB.DAT of epoch 2023-09-13), the four
// first minor planets (epoch 2024-03-31),
// (433) Eros and (99942) Apophis (epoch 2026-06-09), 2P/Encke and 1P/Halley,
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
// The four first minor planets from MPCORB.DAT of epoch 2024-03-31 (K243V).
inline constexpr const char* ceres_2024_line =
    "00001    3.34  0.15 K243V 102.95074   73.36090   80.25352   10.58760  0.0790273  "
    "0.21412733   2.7670775  0 E2024-C06  7335 124 1801-2023 0.65 M-v 30k MPCLINUX   0000      "
    "(1) Ceres              20230618";
inline constexpr const char* pallas_2024_line =
    "00002    4.12  0.15 K243V  83.32723  310.88725  172.91472   34.92284  0.2303399  "
    "0.21373952   2.7704235  0 E2024-DC2  8902 123 1804-2024 0.59 M-c 28k MPCLINUX   0000      "
    "(2) Pallas             20240223";
inline constexpr const char* juno_2024_line =
    "00003    5.17  0.15 K243V  82.18651  247.77596  169.84069   12.98975  0.2561868  "
    "0.22595087   2.6696851  0 E2024-D99  7520 117 1804-2024 0.63 M-v 3Ek MPCLINUX   0000      "
    "(3) Juno               20240221";
inline constexpr const char* vesta_2024_line =
    "00004    3.25  0.15 K243V 223.65556  151.69316  103.70488    7.14391  0.0898971  "
    "0.27168892   2.3609571  0 E2024-DA5  7607 111 1821-2024 0.63 M-p 18k MPCLINUX   0000      "
    "(4) Vesta              20240221";
// (433) Eros from MPCORB.DAT of epoch 2026-06-09 (K2669).
inline constexpr const char* eros_2026_line =
    "00433   10.39  0.15 K2669  62.51145  178.91814  304.26797   10.82855  0.2228780  "
    "0.55970463   1.4582437  0 E2026-TG8 18065  59 1893-2026 0.61 M-v 3Ek MPCORBFIT  1804    "
    "(433) Eros               20260919";
// (99942) Apophis from MPCORB.DAT of epoch 2026-06-09 (K2669).
inline constexpr const char* apophis_2026_line =
    "99942   19.00  0.15 K2669 175.33041  126.67957  203.89365    3.34100  0.1911492  "
    "1.11263811   0.9223592  0 E2026-T09  9417  13 2004-2021 0.50 M-v 3Ek Pan        8802  "
    "(99942) Apophis            20210520";
// Comets from CometEls.txt: 2P/Encke (MPC 59600, epoch 2010-01-04) and
// 1P/Halley (MPC 191592, epoch 2026-10-17).
inline constexpr const char* encke_2010_line =
    "0002P         2010 08  6.5102  0.336152  0.848265  186.5242  334.5718   11.7843  20100104  "
    "11.5  6.0  2P/Encke                                                 MPC 59600";
inline constexpr const char* halley_2026_line =
    "0001P         2061 08  1.5218  0.570945  0.968030  112.1616   59.2610  162.1917  20261017  "
    " 5.5  3.2  1P/Halley                                                MPC191592";
inline constexpr const char* hale_bopp_line =
    "    CJ95O010  1997 03 29.6333  0.916241  0.994928  130.6448  283.3593   88.9908  20200224  "
    "-2.0  4.0  C/1995 O1 (Hale-Bopp)                                    MPC106342";
inline constexpr const char* panstarrs_line =
    "    CK15A020  2015 08  1.8353  5.341055  1.000000  208.8369  258.5042  109.1696            "
    "10.5  4.0  C/2015 A2 (PANSTARRS)                                    MPC 93587";

} // namespace orbpos_test
