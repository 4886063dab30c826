// orbpos-sky's catalogue mode as a user runs it: the rows against
// orbpos-sky on the element files orbpos-import writes from the same lines,
// compressed, mixed, CRLF and broken catalogues, any number of threads, a
// break, a closed pipe and a full disk.
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"
#include "support/text_columns.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orbpos_test::number;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::rows_of;
using orbpos_test::run_process;
using orbpos_test::split;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

// The three macros must be defined before this point or the file does not compile. The tests start
// the programs as child processes and judge them by exit status, signal, standard output and
// standard error.
const std::string sky_binary = ORBPOS_SKY_BINARY;
const std::string import_binary = ORBPOS_IMPORT_BINARY;
const std::string generator = std::string(ORBPOS_SOURCE_DIR) + "/bench/make_catalogue.py";

constexpr double arcsec_per_degree = 3600.0;

// The catalogue's runs here are two-body (-k): these cases hold its rows
// to the element files' two-body rows, to brute force and to hand-made
// orbits at dates far from their epochs, and test the reading, the threads
// and the breaks, which the perturbed places share
// (catalogue_perturbed_end_to_end_test.cpp tests those).
std::vector<std::string> two_body(std::vector<std::string> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-c") {
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i), "-k");
            break;
        }
    }
    return args;
}

ProcessResult sky(const std::vector<std::string>& args, const std::string& cwd,
                  StdoutTarget target = StdoutTarget::pipe) {
    ProcessSetup setup;
    setup.args = two_body(args);
    setup.cwd = cwd;
    setup.stdout_target = target;
    setup.timeout_ms = 60000;
    return run_process(sky_binary, setup);
}

// A synthetic catalogue of `lines` bodies in the published layout.
std::string make_catalogue(const TempDir& dir, const std::string& name, int lines, int seed) {
    // The generator writes a header before the bodies: the tests below count 6 such lines, so 500
    // bodies make a file of 506 lines. A test that indexes lines or checks the line count in the
    // summary depends on this.
    ProcessSetup setup;
    setup.args = {generator, dir / name, std::to_string(lines), std::to_string(seed)};
    setup.cwd = dir.path();
    setup.timeout_ms = 60000;
    const ProcessResult r = run_process("/usr/bin/python3", setup);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns a string. The caller goes on with the path even if the
    // generator failed.
    EXPECT_EQ(0, r.status) << r.err;
    return dir / name;
}

std::string read_file(const std::string& path) {
    // Binary mode keeps carriage returns, NUL bytes and gzip data as they are. A file that cannot
    // be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The orbit lines of a catalogue file (after its line of dashes).
std::vector<std::string> orbit_lines(const std::string& path) {
    std::vector<std::string> lines;
    bool past_header = false;
    for (const std::string& line : split(read_file(path), '\n')) {
        // The line is tested against the flag before the flag is updated, so the line of dashes
        // itself is left out and collection starts with the line after it.
        if (past_header) {
            lines.push_back(line);
        }
        past_header = past_header || line.rfind("-----", 0) == 0;
    }
    return lines;
}

// The bound, arcseconds, on the direction from the same position within
// 1e-6" as the Sun sees it (the two computations' agreement), seen from the
// observer: 1e-6" r / Delta, plus the rounding of the printed degrees.
double direction_bound_arcsec(double r_au, double delta_au) {
    // With r = 3 au and Delta = 2 au the bound is 1.5e-6 + 1e-9 = 1.501e-6 arcseconds. It grows as
    // the body nears the observer, since the same error in position then spans a larger angle.
    return 1e-6 * r_au / delta_au + 1e-9;
}

// The options go unchanged into both commands being compared, so the two runs differ just in where
// the elements come from.
struct Mode {
    std::vector<std::string> options;
    const char* why;
};

// For each mode and orbit line, the importer writes an element file, one run computes the body
// from that file and another computes it straight from the line. The catalogue row has the
// designation in front, so column i of the single run, e[i], is compared with g[i + 1].
TEST(SkyCatalogue, RowsEqualOrbposSkyOnTheImportedElementFiles) {
    const TempDir dir;
    // Under valgrind each run takes a second: fewer synthetic lines there.
    const std::string synthetic =
        make_catalogue(dir, "synthetic.dat", orbpos_test::under_wrapper() ? 1 : 40, 3);
    std::vector<std::string> lines = {orbpos_test::ceres_line, orbpos_test::ceres_2023_line,
                                      orbpos_test::hale_bopp_line};
    for (const std::string& line : orbit_lines(synthetic)) {
        lines.push_back(line);
    }
    const Mode modes[] = {
        {{}, "geocentric astrometric, UTC"},
        {{"-a"}, "apparent"},
        {{"-s", "-70.73,-30.24,2700", "-T", "TT"}, "from a site, a TT date"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.why);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(lines[k].substr(0, 12));
            // The name depends only on k, so each line gets its own directory for the element file
            // "body", and the later modes go through the same directories again.
            const std::string name = "line" + std::to_string(k);
            const std::string body_dir = dir.make_dir(name);
            dir.write(name + "/line.txt", lines[k] + "\n");
            ProcessSetup import;
            import.args = {"-f", "-d", body_dir, "-n", "body", body_dir + "/line.txt"};
            import.cwd = body_dir;
            ASSERT_EQ(0, run_process(import_binary, import).status);

            std::vector<std::string> one = mode.options;
            one.insert(one.end(), {"body", "2026-12-20T03:00"});
            const ProcessResult single = sky(one, body_dir);
            std::vector<std::string> all = mode.options;
            all.insert(all.end(), {"-j", "1", "-c", "line.txt", "2026-12-20T03:00"});
            const ProcessResult catalogue = sky(all, body_dir);
            ASSERT_EQ(0, single.status) << single.err;
            ASSERT_EQ(0, catalogue.status) << catalogue.err;
            const auto expected = rows_of(single.out);
            const auto got = rows_of(catalogue.out);
            ASSERT_EQ(1U, expected.size());
            ASSERT_EQ(1U, got.size());
            // Fatal, because the comparisons below index up to e[10] and g[11] and would read past
            // the end of a shorter row.
            ASSERT_EQ(expected[0].size() + 1, got[0].size());
            const std::vector<std::string>& e = expected[0];
            const std::vector<std::string>& g = got[0];
            EXPECT_EQ(e[0], g[1]) << "the date column";
            const double delta = number(e[3]);
            const double r = number(e[4]);
            const double bound = direction_bound_arcsec(r, delta);
            // A difference in right ascension covers less sky away from the equator, by the cosine
            // of the declination: at Dec 60 degrees, 2e-6 arcseconds of RA are 1e-6 on the sky.
            // Without the factor the direction bound would be too strict for bodies near the
            // poles.
            const double cos_dec = std::cos(number(e[2]) * M_PI / 180);
            EXPECT_LE(std::fabs(number(g[2]) - number(e[1])) * arcsec_per_degree * cos_dec, bound);
            EXPECT_LE(std::fabs(number(g[3]) - number(e[2])) * arcsec_per_degree, bound);
            // The tolerance is relative: at 2 au it is 2e-11 au.
            EXPECT_NEAR(delta, number(g[4]), 1e-11 * delta);
            EXPECT_NEAR(r, number(g[5]), 1e-11 * r);
            EXPECT_LE(std::fabs(number(g[6]) - number(e[5])) * arcsec_per_degree, bound);
            EXPECT_LE(std::fabs(number(g[7]) - number(e[6])) * arcsec_per_degree, 1e-6 + bound);
            // Needed besides the numeric comparison after it: number() turns an empty column into
            // 0, so a missing magnitude against a printed 0 would pass there.
            EXPECT_EQ(e[7].empty(), g[8].empty()) << "the magnitude, there or not";
            EXPECT_NEAR(number(e[7]), number(g[8]), 1e-9);
            // The rates are differences of places a minute apart.
            EXPECT_NEAR(number(e[8]), number(g[9]), 2 * bound + 1e-9);
            // Twice the direction bound, because either of the two places in the difference may be
            // off by one bound, in opposite directions. The 1e-9 leaves room for rounding.
            EXPECT_NEAR(number(e[9]), number(g[10]), 2 * bound + 1e-9);
            // The tolerance scales with the expected value itself, so this check needs that column
            // not to be negative.
            EXPECT_NEAR(number(e[10]), number(g[11]), 1e-11 * number(e[10]));
        }
    }
}

// (1) Ceres's line turned polar: the catalogue's orbit is vectors, the
// element file's orbpos's latitude, which must not lose itself where
// tan i is huge and psi near pi; nor may the element file's displacement,
// which the rates come from, just outside the polar margin where it is
// declined.
TEST(SkyCatalogue, APolarOrbitGivesTheSameRowsBothWays) {
    const TempDir dir;
    struct Case {
        const char* inclination;
        const char* why;
    };
    const Case cases[] = {
        {"90.00000", "exactly polar"},
        {"90.00001", "1e-5 degrees beyond polar, retrograde"},
        {"89.99999", "1e-5 degrees short of polar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string line = orbpos_test::ceres_line;
        line.replace(line.find("   10.58862 "), 12, std::string("   ") + c.inclination + " ");
        dir.write("line.txt", line + "\n");
        ProcessSetup import;
        import.args = {"-f", "-n", "body", "line.txt"};
        import.cwd = dir.path();
        ASSERT_EQ(0, run_process(import_binary, import).status);
        for (const char* jd : {"2458970.5", "2459000.5", "2459030.5"}) {
            SCOPED_TRACE(jd);
            const ProcessResult single = sky({"-T", "TT", "body", jd}, dir.path());
            const ProcessResult catalogue =
                sky({"-T", "TT", "-j", "1", "-c", "line.txt", jd}, dir.path());
            ASSERT_EQ(0, single.status) << single.err;
            ASSERT_EQ(0, catalogue.status) << catalogue.err;
            const auto e = rows_of(single.out);
            const auto g = rows_of(catalogue.out);
            ASSERT_EQ(1U, e.size());
            ASSERT_EQ(1U, g.size());
            ASSERT_EQ(e[0].size() + 1, g[0].size());
            const double delta = number(e[0][3]);
            const double bound = direction_bound_arcsec(number(e[0][4]), delta);
            const double cos_dec = std::cos(number(e[0][2]) * M_PI / 180);
            EXPECT_LE(std::fabs(number(g[0][2]) - number(e[0][1])) * arcsec_per_degree * cos_dec,
                      bound);
            EXPECT_LE(std::fabs(number(g[0][3]) - number(e[0][2])) * arcsec_per_degree, bound);
            EXPECT_NEAR(delta, number(g[0][4]), 1e-11 * delta);
            EXPECT_NEAR(number(e[0][8]), number(g[0][9]), 2 * bound + 1e-9) << "RA rate";
            EXPECT_NEAR(number(e[0][9]), number(g[0][10]), 2 * bound + 1e-9) << "Dec rate";
        }
    }
}

TEST(SkyCatalogue, OneRowPerBodyInTheCatalogueOrderWithTheDesignationFirst) {
    const TempDir dir;
    dir.write("mixed.txt", std::string(orbpos_test::hale_bopp_line) + "\n" +
                               orbpos_test::ceres_line + "\n" + orbpos_test::panstarrs_line + "\n");
    const ProcessResult r = sky({"-c", "mixed.txt", "2026-12-20"}, dir.path());
    ASSERT_EQ(0, r.status) << r.err;
    const std::string header_start = "# designation\tJD (UTC)\tRA (deg)\t";
    EXPECT_EQ(header_start, r.out.substr(0, header_start.size()));
    const auto rows = rows_of(r.out);
    ASSERT_EQ(3U, rows.size());
    EXPECT_EQ("C/1995 O1 (Hale-Bopp)", rows[0][0]);
    EXPECT_EQ("(1) Ceres", rows[1][0]);
    EXPECT_EQ("C/2015 A2 (PANSTARRS)", rows[2][0]) << "a parabolic orbit is computed";
    // Hale-Bopp's elements of epoch 2020-02-24 are good for 120 days either
    // side (the distant kind's window: it is 40 au out); the date is 2461394.5
    // UTC, 2461394.5 + 69.184 s in TT.
    EXPECT_EQ("orbpos-sky: mixed.txt:1: C/1995 O1 (Hale-Bopp) is good for 2458783.5-2459023.5; "
              "JD 2461394.500800741 lies outside it\n"
              "orbpos-sky: mixed.txt: 3 lines, 3 orbits computed, 3 outside the span their "
              "elements are good for, 3 rows written, 0 lines refused, two-body\n",
              r.err)
        << "the first stale body said once, all of them counted, the status unchanged";
}

// The same catalogue every way it can arrive: the rows must not change.
TEST(SkyCatalogue, CompressedPipedAndCrlfCataloguesGiveTheSameRows) {
    const TempDir dir;
    // The runs are slow under a wrapper such as valgrind, so the catalogue shrinks there. The
    // expected line count below is computed from this number and follows it.
    const int lines = orbpos_test::under_wrapper() ? 300 : 3000;
    const std::string plain = make_catalogue(dir, "cat.dat", lines, 5);
    const std::string text = read_file(plain);
    std::string crlf;
    for (const char c : text) {
        // Each line feed becomes a carriage return and a line feed, the header's included; the
        // other bytes are copied.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    dir.write("crlf.dat", crlf);
    dir.write("cut.dat", text.substr(0, text.size() - 1)); // no line feed at the end
    ProcessSetup gzip;
    // -k keeps cat.dat next to cat.dat.gz. The reference run below still reads the plain file, and
    // gzip would otherwise delete it.
    gzip.args = {"-k", "-9", plain};
    gzip.cwd = dir.path();
    ASSERT_EQ(0, run_process("/bin/gzip", gzip).status);
    // Two gzip members one after the other are one text.
    const std::string compressed = read_file(plain + ".gz");
    dir.write("twice.dat.gz", compressed + compressed);

    const ProcessResult expected = sky({"-j", "3", "-c", "cat.dat", "2026-12-20"}, dir.path());
    ASSERT_EQ(0, expected.status) << expected.err;
    // One line per body and one for the column header: 3001 lines for 3000 bodies.
    EXPECT_EQ(static_cast<std::size_t>(lines) + 1, split(expected.out, '\n').size());
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    const Case cases[] = {
        {{"-c", "cat.dat.gz"}, "gzip-compressed"},
        {{"-c", "crlf.dat"}, "CRLF line ends"},
        {{"-c", "cut.dat"}, "a last line without a line feed"},
        {{"-j", "1", "-c", "cat.dat.gz"}, "gzip-compressed, one thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.args;
        args.emplace_back("2026-12-20");
        const ProcessResult r = sky(args, dir.path());
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(expected.out, r.out);
    }
    // The first member's dashes have already ended the header, so the header lines of the second
    // member are read as orbit lines and refused. That gives status 1, but the rows still come.
    const ProcessResult twice = sky({"-c", "twice.dat.gz", "2026-12-20"}, dir.path());
    EXPECT_EQ(1, twice.status) << "the second member's header is no orbit line";
    // The rows appear twice under a single column header: the substr drops the first line of the
    // reference output before it is appended again.
    EXPECT_EQ(expected.out + expected.out.substr(expected.out.find('\n') + 1), twice.out);
}

TEST(SkyCatalogue, StandardInputPlainAndCompressed) {
    const TempDir dir;
    const std::string plain = make_catalogue(dir, "cat.dat", 500, 11);
    ProcessSetup gzip;
    gzip.args = {"-k", plain};
    gzip.cwd = dir.path();
    ASSERT_EQ(0, run_process("/bin/gzip", gzip).status);
    const ProcessResult expected = sky({"-c", "cat.dat", "2461394.5"}, dir.path());
    for (const char* file : {"cat.dat", "cat.dat.gz"}) {
        SCOPED_TRACE(file);
        ProcessSetup shell;
        shell.args = {"-c", "\"$0\" -k -c - 2461394.5 < " + std::string(file), sky_binary};
        shell.cwd = dir.path();
        const ProcessResult r = run_process("/bin/sh", shell);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(expected.out, r.out);
        EXPECT_NE(std::string::npos, r.err.find("(standard input): 506 lines")) << r.err;
    }
}

TEST(SkyCatalogue, BadLinesAreReportedInOrderAndTheRunGoesOn) {
    const TempDir dir;
    const std::string plain = make_catalogue(dir, "cat.dat", 1200, 13);
    std::vector<std::string> lines = split(read_file(plain), '\n');
    // Lines 7.. are orbits (6 lines of header and dashes).
    std::string shifted = lines[20];
    shifted.insert(30, " ");
    lines[20] = shifted;                     // line 21: a blank added
    lines[700] = std::string(2000, 'x');     // line 701: too long
    lines[701] = "garbage";                  // line 702
    lines[1100] = lines[1100].substr(0, 50); // line 1101: cut short
    lines[1101][40] = '\0';                  // line 1102: a NUL byte
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    dir.write("bad.dat", text);
    const ProcessResult one = sky({"-j", "1", "-c", "bad.dat", "2026-12-20"}, dir.path());
    const ProcessResult many = sky({"-j", "16", "-c", "bad.dat", "2026-12-20"}, dir.path());
    EXPECT_EQ(1, one.status);
    EXPECT_EQ(1195U, rows_of(one.out).size()) << "every other line has its row";
    const std::vector<std::string> messages = split(one.err, '\n');
    ASSERT_EQ(6U, messages.size()) << one.err;
    EXPECT_EQ(0U, messages[0].find("orbpos-sky: bad.dat:21: column ")) << messages[0];
    EXPECT_EQ("orbpos-sky: bad.dat:701: the line is too long for an orbit line", messages[1]);
    EXPECT_EQ("orbpos-sky: bad.dat:702: not an orbit line of either Minor Planet Center format",
              messages[2]);
    EXPECT_EQ(0U, messages[3].find("orbpos-sky: bad.dat:1101: ")) << messages[3];
    EXPECT_EQ("orbpos-sky: bad.dat:1102: a NUL byte: not a text line", messages[4]);
    EXPECT_EQ("orbpos-sky: bad.dat: 1206 lines, 1195 orbits computed, 1195 rows written, 5 lines "
              "refused, two-body",
              messages[5]);
    EXPECT_EQ(one.out, many.out) << "the same rows on 16 threads";
    EXPECT_EQ(one.err, many.err) << "and the same messages in the same order";
}

TEST(SkyCatalogue, AnInputWithoutOrbitLinesIsAnError) {
    const TempDir dir;
    dir.write("empty.txt", "");
    dir.write("header.txt", "Some title\n" + std::string(202, '-') + "\n\n");
    for (const char* file : {"empty.txt", "header.txt"}) {
        SCOPED_TRACE(file);
        const ProcessResult r = sky({"-c", file, "2026-12-20"}, dir.path());
        EXPECT_EQ(1, r.status);
        // rows_of() passes over '#' lines, so this holds whether or not the column header was
        // printed.
        EXPECT_EQ(0U, rows_of(r.out).size());
        // The message must come first on standard error; whatever follows it is left open.
        EXPECT_EQ(0U, r.err.find(std::string("orbpos-sky: ") + file + ": no orbit lines\n"))
            << r.err;
    }
}

TEST(SkyCatalogue, TheHeaderIsSkippedAndAnOrbitLineInItIsReported) {
    const TempDir dir;
    std::string ceres_shifted = orbpos_test::ceres_line;
    ceres_shifted.insert(40, " ");
    dir.write("head.dat", "Some title\nDes'n     H     G   Epoch\n" + ceres_shifted + "\n" +
                              std::string(202, '-') + "\n" + orbpos_test::ceres_line + "\n");
    const ProcessResult r = sky({"-c", "head.dat", "2020-06-01"}, dir.path());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1U, rows_of(r.out).size());
    const std::vector<std::string> messages = split(r.err, '\n');
    ASSERT_EQ(2U, messages.size()) << r.err;
    EXPECT_EQ(0U, messages[0].find("orbpos-sky: head.dat:3: column ")) << r.err;
}

TEST(SkyCatalogue, AnyNumberOfThreadsGivesTheSameBytes) {
    const TempDir dir;
    const int lines = orbpos_test::under_wrapper() ? 2000 : 20000;
    make_catalogue(dir, "cat.dat", lines, 17);
    const ProcessResult one = sky({"-j", "1", "-c", "cat.dat", "-a", "2026-12-20"}, dir.path());
    ASSERT_EQ(0, one.status) << one.err;
    EXPECT_EQ(static_cast<std::size_t>(lines) + 1, split(one.out, '\n').size());
    // The counts include an odd one and ones likely to exceed the processors present, so that the
    // work is divided differently from run to run.
    for (const char* threads : {"2", "3", "16", "64"}) {
        SCOPED_TRACE(threads);
        const ProcessResult r =
            sky({"-j", threads, "-c", "cat.dat", "-a", "2026-12-20"}, dir.path());
        EXPECT_EQ(0, r.status);
        // A plain comparison in EXPECT_TRUE, because EXPECT_EQ would print both outputs, thousands
        // of rows each, on a failure.
        EXPECT_TRUE(one.out == r.out);
        EXPECT_EQ(one.err, r.err);
    }
}

TEST(SkyCatalogue, ABreakEndsTheRunWithWholeRowsAndStatusTwo) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    const TempDir dir;
    const std::string plain = make_catalogue(dir, "cat.dat", 20000, 19);
    // Twenty copies: a run of a few seconds on one thread.
    const std::string text = read_file(plain);
    std::string big;
    for (int i = 0; i < 20; ++i) {
        big += text;
    }
    dir.write("big.dat", big);
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        ProcessSetup setup;
        setup.args = two_body({"-j", threads, "-c", "big.dat", "2026-12-20"});
        setup.cwd = dir.path();
        setup.interrupt_after_ms = 100;
        setup.timeout_ms = 60000;
        const ProcessResult r = run_process(sky_binary, setup);
        EXPECT_EQ(2, r.status) << r.err;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ('\n', r.out.back()) << "the last row is whole";
        const auto rows = rows_of(r.out);
        EXPECT_LT(rows.size(), 400000U) << "the break came before the end";
        for (const auto& row : rows) {
            ASSERT_EQ(12U, row.size());
        }
        EXPECT_NE(std::string::npos, r.err.find("before the break")) << r.err;
    }
}

// Lines that orbpos-import refuses are refused with the same words, each in
// full: a header longer than the 200 lines held (the lines past them
// reported, the dashes still ending it), a reason longer than a fault's
// buffer, a comet without a name, and lines just within and just past the
// 1023 bytes a line may have.
TEST(SkyCatalogue, RefusedAsOrbposImportRefusesThem) {
    const TempDir dir;
    std::string text;
    for (int i = 1; i <= 250; ++i) {
        text += "A long preface, line " + std::to_string(i) + "\n";
    }
    text += std::string(202, '-') + "\n";
    const std::string ceres = orbpos_test::ceres_line;
    text += ceres + "\n";                        // 252: computed
    text += ceres.substr(0, 194) + "2019091X\n"; // 253: no date of last observation
    const std::string encke = orbpos_test::encke_2010_line;
    text += encke.substr(0, 102) + "\n"; // 254: a comet without its name
    const std::string pallas = orbpos_test::pallas_2024_line;
    text += pallas + std::string(1023 - pallas.size(), ' ') + "\n"; // 255: 1023 bytes, read
    text += ceres + std::string(1024 - ceres.size(), ' ') + "\n";   // 256: 1024 bytes, too long
    dir.write("lines.txt", text);
    const std::string import_dir = dir.make_dir("files");
    ProcessSetup import;
    import.args = {"-d", import_dir, dir / "lines.txt"};
    import.cwd = dir.path();
    const ProcessResult imported = run_process(import_binary, import);
    const ProcessResult r = sky({"-c", "lines.txt", "2020-06-01"}, dir.path());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(2U, rows_of(r.out).size()) << "lines 252 and 255";
    // The per-line messages, after the program's name.
    const auto per_line = [](const std::string& err, const std::string& program) {
        std::vector<std::string> kept;
        for (const std::string& line : split(err, '\n')) {
            const std::string prefix = program + ": ";
            // "lines.txt:LINE: ", not the summary; orbpos-sky's word on
            // stale elements is no refusal.
            const std::size_t at = line.find("lines.txt:");
            if (line.find(prefix) == 0 && at != std::string::npos &&
                std::isdigit(static_cast<unsigned char>(line[at + 10])) != 0 &&
                line.find(" is good for ") == std::string::npos) {
                kept.push_back(line.substr(at));
            }
        }
        return kept;
    };
    const std::vector<std::string> said = per_line(r.err, "orbpos-sky");
    EXPECT_EQ(per_line(imported.err, "orbpos-import"), said) << imported.err;
    ASSERT_EQ(3U, said.size()) << "the 250 lines of preface are the header: " << r.err;
    EXPECT_EQ("lines.txt:253: columns 195-202 hold no date of last observation (YYYYMMDD) and "
              "nothing after it: the line's columns have shifted",
              said[0]);
    EXPECT_EQ("lines.txt:254: the body's name or designation has no letter or digit", said[1]);
    EXPECT_EQ("lines.txt:256: the line is too long for an orbit line", said[2]);
}

// The line numbers refused in a run's messages ("FILE:LINE: reason"; the
// word on stale elements is no refusal).
std::vector<long> refused_lines(const std::string& err, const std::string& file) {
    std::vector<long> lines;
    for (const std::string& line : split(err, '\n')) {
        const std::size_t at = line.find(file + ":");
        const std::size_t number_at = at + file.size() + 1;
        if (at != std::string::npos && number_at < line.size() &&
            std::isdigit(static_cast<unsigned char>(line[number_at])) != 0 &&
            line.find(" is good for ") == std::string::npos) {
            lines.push_back(std::strtol(line.c_str() + number_at, nullptr, 10));
        }
    }
    return lines;
}

// A header of prose up to 2048 lines and 256 KiB, closed by its dashes,
// is skipped whole by both commands; dashes further in close no header,
// and one rule says so for both: every line before them is refused.
TEST(SkyCatalogue, OneHeaderRuleForBothCommands) {
    struct Case {
        std::size_t prose_bytes; // each line's, with its line feed
        std::size_t refused;
        const char* why;
        int prose_lines;
        bool dashes;
    };
    const Case cases[] = {
        {40, 0, "1,500 lines of prose, then the dashes", 1500, true},
        {40, 0, "the dashes as the 2048th line, the most a header has", 2047, true},
        {40, 2049, "the dashes as the 2049th: no header, and they are refused too", 2048, true},
        {262, 0, "259,583 bytes with the dashes' 203", 990, true},
        {262, 1101, "288,403 bytes: beyond 256 KiB", 1100, true},
        {40, 30, "no dashes at all: read from the first line", 30, false},
        {40, 0, "the dashes first", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const TempDir dir;
        std::string text;
        for (int i = 1; i <= c.prose_lines; ++i) {
            std::string line = "A preface in prose, line " + std::to_string(i);
            line.resize(c.prose_bytes - 1, '.');
            text += line + "\n";
        }
        if (c.dashes) {
            text += std::string(202, '-') + "\n";
        }
        text += std::string(orbpos_test::ceres_line) + "\n" + orbpos_test::pallas_2024_line + "\n";
        dir.write("lines.txt", text);
        const std::string files = dir.make_dir("files");
        ProcessSetup import;
        import.args = {"-d", files, "lines.txt"};
        import.cwd = dir.path();
        import.timeout_ms = 60000;
        const ProcessResult imported = run_process(import_binary, import);
        const ProcessResult r = sky({"-c", "lines.txt", "2020-06-01"}, dir.path());
        const std::vector<long> refused = refused_lines(r.err, "lines.txt");
        EXPECT_EQ(refused_lines(imported.err, "lines.txt"), refused);
        ASSERT_EQ(c.refused, refused.size()) << r.err.substr(0, 500);
        if (c.refused > 0) {
            EXPECT_EQ(1, refused.front());
            EXPECT_EQ(static_cast<long>(c.refused), refused.back());
        }
        EXPECT_EQ(c.refused > 0 ? 1 : 0, r.status);
        EXPECT_EQ(c.refused > 0 ? 1 : 0, imported.status);
        const auto rows = rows_of(r.out);
        ASSERT_EQ(2U, rows.size());
        EXPECT_EQ("(1) Ceres", rows[0][0]);
        EXPECT_EQ("(2) Pallas", rows[1][0]);
        EXPECT_EQ("CERES.KPL\t(1) Ceres\nPALLAS.KPL\t(2) Pallas\n", imported.out);
    }
}

// A line whose semi-major axis its mean motion does not fit (1e8 au at
// Ceres's 0.214 degrees a day: 4e5 au a day) outruns light: refused, and
// the run goes on.
TEST(SkyCatalogue, ABodyOutrunningLightIsRefused) {
    const TempDir dir;
    // The replacement for characters 92 to 102 is 11 characters long, like the field it covers, so
    // the later columns stay in place and the line is refused for its motion and not for its
    // layout. Light covers about 173 au a day, so this body would move some two thousand times as
    // fast.
    const std::string ceres = orbpos_test::ceres_line;
    dir.write("fast.txt",
              ceres.substr(0, 92) + "100000000.0" + ceres.substr(103) + "\n" + ceres + "\n");
    const ProcessResult r = sky({"-c", "fast.txt", "2020-06-01"}, dir.path());
    EXPECT_EQ(1, r.status);
    ASSERT_EQ(1U, rows_of(r.out).size());
    EXPECT_EQ("(1) Ceres", rows_of(r.out)[0][0]);
    EXPECT_EQ(0U, r.err.find("orbpos-sky: fast.txt:1: the light-time does not settle: "
                             "the body moves near or faster than light\n"))
        << r.err;
}

// A body within the Earth has no place on the sky: its line is refused, and
// the run goes on.  The line holds the mean elements of the shipped
// EMB.KPL, the Earth-Moon barycentre (4671 km from the Earth's centre), at
// 2026-12-20 0h TT (the table's rates over its 0.26966 centuries from
// J2000; its inclination below 0 written as above 0, the node half a turn
// on and the perihelion's argument with it).
TEST(SkyCatalogue, ABodyWithinTheEarthIsRefused) {
    const TempDir dir;
    const std::string ceres = orbpos_test::ceres_line;
    const std::string barycentre =
        "K26Y00E             K26CK 345.19656  283.02486  180.00000    0.00351  0.0166994  "
        "0.98560910   1.0000041";
    dir.write("emb.txt", barycentre + ceres.substr(barycentre.size(), 63) + "2026 YE" +
                             std::string(21, ' ') + ceres.substr(194) + "\n" + ceres + "\n");
    const ProcessResult r = sky({"-T", "TT", "-c", "emb.txt", "2461394.5"}, dir.path());
    EXPECT_EQ(1, r.status);
    ASSERT_EQ(1U, rows_of(r.out).size());
    EXPECT_EQ("(1) Ceres", rows_of(r.out)[0][0]);
    const std::string start = "orbpos-sky: emb.txt:1: the body is within the Earth: ";
    ASSERT_EQ(0U, r.err.find(start)) << r.err;
    const std::size_t end = r.err.find('\n');
    const std::string radius = " km from its centre, under its equatorial radius, 6378.137 km";
    ASSERT_GT(end, start.size() + radius.size());
    EXPECT_EQ(radius, r.err.substr(end - radius.size(), radius.size()));
    EXPECT_LT(number(r.err.substr(start.size())), 6378.137);
    EXPECT_NE(std::string::npos, r.err.find(", 1 rows written, 1 lines refused, two-body\n"))
        << r.err;
}

// A line that a failed read cut short is no line: a gzip stream cut in its
// last line gives the rows of the lines before and the failure, never a row
// of the fragment.
TEST(SkyCatalogue, ALineCutByAFailedReadIsNoLine) {
    const TempDir dir;
    const std::string plain = make_catalogue(dir, "cat.dat", 40, 23);
    ProcessSetup gzip;
    gzip.args = {"-k", "-9", plain};
    gzip.cwd = dir.path();
    ASSERT_EQ(0, run_process("/bin/gzip", gzip).status);
    // Dropping 20 bytes below removes the 8-byte gzip trailer and the last 12 bytes of compressed
    // data, so the text itself loses its end and not just its checksum.
    const std::string compressed = read_file(plain + ".gz");
    const std::string lines = read_file(plain);
    // Cut the stream so that it inflates to part of its last line: its
    // last 8 bytes are the trailer, and the line's end is before them.
    dir.write("cut.gz", compressed.substr(0, compressed.size() - 20));
    const ProcessResult r = sky({"-j", "1", "-c", "cut.gz", "2026-12-20"}, dir.path());
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("orbpos-sky: cut.gz: the gzip data is cut short"))
        << r.err;
    const auto rows = rows_of(r.out);
    const std::vector<std::string> orbits = orbit_lines(plain);
    // At least one orbit line must be missing from the rows; if the cut had hit nothing but the
    // trailer, the test would prove nothing.
    ASSERT_LT(rows.size(), orbits.size()) << "the last line was cut";
    for (const auto& row : rows) {
        ASSERT_EQ(12U, row.size());
        EXPECT_NE(std::string::npos, lines.find(row[0])) << row[0];
    }
    const ProcessResult whole = sky({"-j", "1", "-c", "cat.dat", "2026-12-20"}, dir.path());
    // find() giving 0 means that the cut run's output is an exact prefix of the whole run's. A row
    // computed from the fragment would differ from the whole file's row and break this.
    EXPECT_EQ(0U, whole.out.find(r.out)) << "the rows before the cut, as in the whole file";
}

// A break reaches a run that waits for its input (a pipe left open), on one
// thread and on several.
TEST(SkyCatalogue, ABreakReachesARunWaitingForItsInput) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "timing of a break under a wrapper";
    }
    const std::string line = std::string(orbpos_test::ceres_line) + "\n";
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        ProcessSetup setup;
        setup.interrupt_after_ms = 300;
        setup.timeout_ms = 20000;
        const ProcessResult r = orbpos_test::run_in_child(
            [&] {
                int fds[2];
                if (pipe(fds) != 0) {
                    return 126;
                }
                const pid_t parent = getpid();
                if (fork() == 0) {
                    // Writes one line and keeps the pipe open until the run ends.
                    close(fds[0]);
                    close(STDOUT_FILENO);
                    close(STDERR_FILENO);
                    (void)!write(fds[1], line.data(), line.size());
                    for (int i = 0; i < 150 && getppid() == parent; ++i) {
                        usleep(100000);
                    }
                    _exit(0);
                }
                close(fds[1]);
                dup2(fds[0], STDIN_FILENO);
                close(fds[0]);
                const std::string binary = sky_binary;
                execl(binary.c_str(), binary.c_str(), "-k", "-j", threads, "-c", "-", "2020-06-01",
                      static_cast<char*>(nullptr));
                return 127;
            },
            setup);
        EXPECT_EQ(2, r.status) << r.err;
        EXPECT_FALSE(r.timed_out);
        EXPECT_LT(r.after_interrupt_ms, 3000) << "not held until the input ends";
        EXPECT_NE(std::string::npos, r.err.find("before the break")) << r.err;
        EXPECT_EQ('\n', r.out.back());
    }
}

TEST(SkyCatalogue, AClosedPipeAndAFullDisk) {
    const TempDir dir;
    // More rows than a pipe holds, so the closed pipe is met while writing.
    make_catalogue(dir, "cat.dat", orbpos_test::under_wrapper() ? 2000 : 20000, 23);
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        const ProcessResult full =
            sky({"-j", threads, "-c", "cat.dat", "2026-12-20"}, dir.path(), StdoutTarget::dev_full);
        EXPECT_EQ(1, full.status);
        EXPECT_EQ(0U, full.err.find("orbpos-sky: write error: No space left on device\n"))
            << full.err;
        const ProcessResult closed = sky({"-j", threads, "-c", "cat.dat", "2026-12-20"}, dir.path(),
                                         StdoutTarget::broken_pipe);
        EXPECT_EQ(SIGPIPE, closed.signal) << "a closed pipe ends the run as it does any filter";
        ProcessSetup ignoring;
        ignoring.args = two_body({"-j", threads, "-c", "cat.dat", "2026-12-20"});
        ignoring.cwd = dir.path();
        ignoring.stdout_target = StdoutTarget::broken_pipe;
        ignoring.ignore_sigpipe = true;
        const ProcessResult quiet = run_process(sky_binary, ignoring);
        EXPECT_EQ(1, quiet.status);
        EXPECT_EQ("", quiet.err) << "and quietly where SIGPIPE is ignored";
    }
}

TEST(SkyCatalogue, TheFieldAndTheMagnitudeLimitSelect) {
    const TempDir dir;
    dir.write("two.txt",
              std::string(orbpos_test::ceres_line) + "\n" + orbpos_test::hale_bopp_line + "\n");
    // The run without a selection is the reference: positions, magnitude and expected rows are
    // taken from it, so the test holds no computed values of its own.
    const ProcessResult all = sky({"-c", "two.txt", "2026-12-20"}, dir.path());
    const auto rows = rows_of(all.out);
    ASSERT_EQ(2U, rows.size());
    const double ceres_ra = number(rows[0][2]);
    const double ceres_dec = number(rows[0][3]);
    const double ceres_mag = number(rows[0][8]);
    char field[96];
    (void)std::snprintf(field, sizeof field, "%.6f,%.6f,0.01", ceres_ra, ceres_dec);
    char hms[96];
    // 15 degrees make an hour: RA 187.6 is 12.50667 h, so h = 12, the remainder is 30.4 minutes, m
    // = 30, and 0.4 minutes are 24 seconds.
    const double hours = ceres_ra / 15;
    const int h = static_cast<int>(hours);
    const double minutes = (hours - h) * 60;
    const int m = static_cast<int>(minutes);
    // The degrees are split without the sign, which is written separately from ceres_dec. Between
    // 0 and -1 degrees the whole part is 0 and would lose it: -0.5 must become "-00:30:00.00".
    const double dec = std::fabs(ceres_dec);
    const int d = static_cast<int>(dec);
    const int dm = static_cast<int>((dec - d) * 60);
    (void)std::snprintf(hms, sizeof hms, "%02d:%02d:%06.3f,%c%02d:%02d:%05.2f,0.01", h, m,
                        (minutes - m) * 60, ceres_dec < 0 ? '-' : '+', d, dm,
                        ((dec - d) * 60 - dm) * 60);
    // Larger magnitudes are fainter, so this limit, 0.001 above Ceres's own, lets Ceres through,
    // and the next one, 0.001 below, does not. Three decimals round by at most 0.0005 and cannot
    // undo the margin: for 8.1234 the limits are 8.124 and 8.122.
    char bright[32];
    (void)std::snprintf(bright, sizeof bright, "%.3f", ceres_mag + 0.001);
    char faint[32];
    (void)std::snprintf(faint, sizeof faint, "%.3f", ceres_mag - 0.001);
    struct Case {
        std::vector<std::string> options;
        std::size_t rows;
        const char* why;
    };
    const Case cases[] = {
        {{"-r", field}, 1, "a field 36\" across, on Ceres"},
        {{"-r", hms}, 1, "the same field in hours and degrees"},
        {{"-r", "0,0,180"}, 2, "the whole sky"},
        {{"-m", bright}, 1, "Ceres at the limit, Hale-Bopp fainter"},
        {{"-m", faint}, 0, "Ceres just fainter than the limit"},
        {{"-m", "40", "-r", field}, 1, "both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-c", "two.txt", "2026-12-20"});
        const ProcessResult r = sky(args, dir.path());
        EXPECT_EQ(0, r.status) << r.err;
        const auto got = rows_of(r.out);
        ASSERT_EQ(c.rows, got.size());
        if (c.rows == 1) {
            EXPECT_EQ("(1) Ceres", got[0][0]);
        }
        for (std::size_t k = 0; k < got.size(); ++k) {
            // Where one row is left it is Ceres, which is rows[0]; otherwise the rows match by
            // position. The whole row is compared, so selecting must not alter a column or the
            // order.
            EXPECT_EQ(rows[got.size() == 1 ? 0 : k], got[k]) << "a query keeps rows as they are";
        }
    }
    // A body without magnitude parameters is kept only without -m.
    std::string no_h = orbpos_test::ceres_line;
    // Eleven blanks replace eleven characters, so the later columns do not move and the line stays
    // valid without its magnitude parameters.
    no_h.replace(8, 11, std::string(11, ' '));
    dir.write("no_h.txt", no_h + "\n");
    EXPECT_EQ(1U, rows_of(sky({"-c", "no_h.txt", "2026-12-20"}, dir.path()).out).size());
    // Even a limit as faint as 99 drops the body, so an unknown magnitude is not treated as a
    // bright one.
    EXPECT_EQ(0U,
              rows_of(sky({"-m", "99", "-c", "no_h.txt", "2026-12-20"}, dir.path()).out).size());
}

TEST(SkyCatalogue, BadArgumentsAreRefusedBeforeAnyRow) {
    const TempDir dir;
    dir.write("one.txt", std::string(orbpos_test::ceres_line) + "\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
        const char* why;
    };
    // The cases mix wrong options, fields, numbers, files and dates. Each entry gives a piece of
    // the expected message, which is searched for anywhere in the error text.
    const Case cases[] = {
        {{"-r", "10,20,1", "ceres", "2026-12-20"}, "usage: orbpos-sky", "-r without -c"},
        {{"-c", "one.txt", "2026-12-20", "2026-12-21", "1"},
         "usage: orbpos-sky",
         "a span in the catalogue mode"},
        {{"-c", "one.txt", "-r", "10,20", "2026-12-20"}, "10,20: not a field", "no radius"},
        {{"-c", "one.txt", "-r", "360,20,1", "2026-12-20"}, "not a field", "RA of 360"},
        {{"-c", "one.txt", "-r", "10,91,1", "2026-12-20"}, "not a field", "Dec above 90"},
        {{"-c", "one.txt", "-r", "10,20,0", "2026-12-20"}, "not a field", "a radius of 0"},
        {{"-c", "one.txt", "-r", "24:00:00,+10:00:00,1", "2026-12-20"}, "not a field", "24h"},
        {{"-c", "one.txt", "-r", "12:60:00,+10:00:00,1", "2026-12-20"},
         "not a field",
         "60 minutes"},
        {{"-c", "one.txt", "-r", "12:00:00,+1e1:00:00,1", "2026-12-20"},
         "not a field",
         "an exponent in a sexagesimal part"},
        {{"-c", "one.txt", "-m", "bright", "2026-12-20"},
         "bright: the magnitude limit",
         "a limit that is no number"},
        {{"-c", "one.txt", "-j", "0", "2026-12-20"}, "0: the number of threads", "no thread"},
        {{"-c", "one.txt", "-j", "2x", "2026-12-20"}, "2x: the number of threads", "2x"},
        {{"-c", "one.txt", "-j", "257", "2026-12-20"}, "the number of threads", "too many"},
        {{"-c", "missing.txt", "2026-12-20"},
         "missing.txt: No such file or directory",
         "no catalogue"},
        {{"-c", ".", "2026-12-20"}, ".: Is a directory", "a directory"},
        {{"-c", "one.txt", "1959-12-31"}, "UTC is defined from 1960", "a UTC date before 1960"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProcessResult r = sky(c.args, dir.path());
        EXPECT_EQ(1, r.status);
        // Not even the column header may appear, so the arguments, the catalogue's opening and the
        // date must be checked before the first byte of output is written.
        EXPECT_EQ("", r.out);
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
}

} // namespace
