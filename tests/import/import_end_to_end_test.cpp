// orbpos-import as a user runs it: catalogue lines in, element files out,
// and every way a line, a directory or the output can be wrong.
#include "support/expected_output.hpp"
#include "support/gzip_bytes.hpp"
#include "support/mpc_lines.hpp"
#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using orbpos_test::orbpos_binary;
using orbpos_test::ProcessResult;
using orbpos_test::ProcessSetup;
using orbpos_test::run_process;
using orbpos_test::StdoutTarget;
using orbpos_test::TempDir;

// The path comes from the macro ORBPOS_IMPORT_BINARY, which this file does not define, so the
// build has to supply it.
const std::string importer = ORBPOS_IMPORT_BINARY;

// The published lines are held as std::string so that a test can copy one and cut or overwrite
// columns. The constants stay unchanged, and the expected texts rest on their exact values.
const std::string ceres = orbpos_test::ceres_line;
const std::string ceres_2023 = orbpos_test::ceres_2023_line;
const std::string hale_bopp = orbpos_test::hale_bopp_line;
const std::string panstarrs = orbpos_test::panstarrs_line;
const std::string eros = orbpos_test::eros_2026_line;
const std::string encke = orbpos_test::encke_2010_line;

// This is the complete standard error text for a refused name. Two tests compare it byte for byte,
// so a change of wording in the importer has to be followed here.
const std::string name_rule = "orbpos-import: -n: a name holds only letters, digits, '-', '_' "
                              "and '.', so that orbpos finds the file by it\n";

// Ceres under another number and name, in columns 1-7 and 167-194.
std::string minor_planet(int number, const std::string& name) {
    // Columns count from 1 and string offsets from 0, so column 167 is offset 166. Both
    // replacements put in as many bytes as they take out; otherwise the columns after them would
    // shift and the line would be refused.
    std::string line = ceres;
    // The remainder keeps the number to five digits, which with two blanks fills the seven
    // columns. For 100000 the packed field reads 00000, while the readable name still says
    // (100000).
    char designation[16];
    (void)std::snprintf(designation, sizeof designation, "%05d  ", number % 100000);
    line.replace(0, 7, designation);
    std::string readable = "(" + std::to_string(number) + ") " + name;
    // Pads a short name to the field's 28 columns and would cut a longer one. The longest made
    // here, "(100000) Body100000", has 19 characters.
    readable.resize(28, ' ');
    line.replace(166, 28, readable);
    return line;
}

// A file that cannot be opened gives an empty string, just as an empty file does. A check that
// some text is absent therefore says nothing about whether the file exists.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the names in a directory as a set, so comparisons do not depend on readdir's order.
// Subdirectories and names with a leading dot are included, which is how leftover temporaries show
// up. A directory that cannot be opened gives an empty set.
std::set<std::string> files_in(const std::string& directory) {
    std::set<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.insert(name);
            }
        }
        closedir(dir);
    }
    return names;
}

// GoogleTest builds a new fixture for each test, so each starts with its own directory and default
// setup. Within one test setup_ is kept between runs: a changed output target, signal or time
// limit stays in force until it is set again.
class Import : public ::testing::Test {
  protected:
    // The importer runs inside the temporary directory, so relative names in arguments and
    // messages stay short and predictable, and output without -d lands beside the input.
    Import() { setup_.cwd = dir_.path(); }
    ProcessResult import(const std::vector<std::string>& args) {
        setup_.args = args;
        return run_process(importer, setup_);
    }
    TempDir dir_;
    ProcessSetup setup_;
};

TEST_F(Import, WritesOneFileABodyThatOrbposFinds) {
    // The header ends in a line of dashes. Without that line its prose would be reported as bad
    // lines, as "some text" is in BadLinesAreErrorsAndTheGoodOnesAreStillWritten.
    const std::string header = "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n"
                               "Des'n     H     G   Epoch     M        Peri.      Node\n" +
                               std::string(160, '-') + "\n";
    // An empty line between the records and a CR LF ending on the last one both have to pass
    // without a message.
    dir_.write("in/MPCORB.DAT", header + ceres + "\n\n" + hale_bopp + "\r\n");
    dir_.make_dir("out");
    const ProcessResult r = import({"-d", "out", "in/MPCORB.DAT"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("CERES.KPL\t(1) Ceres\nC1995O1.KPL\tC/1995 O1 (Hale-Bopp)\n", r.out);
    EXPECT_EQ((std::set<std::string>{"CERES.KPL", "C1995O1.KPL"}), files_in(dir_ / "out"));
    const std::string text = read_file(dir_ / "out/CERES.KPL");
    EXPECT_NE(std::string::npos, text.find("# " + ceres + "\n")) << "the source line";
    EXPECT_NE(std::string::npos, text.find("# Epoch: 2020-05-31 0h TT (JD 2459000.500000)\n"));
    EXPECT_NE(std::string::npos, text.find("mean ecliptic and equinox of J2000"));
    EXPECT_NE(std::string::npos, text.find("# Good for: "));
    // orbpos finds it by the body's name: at the epoch L is M + peri + node.
    ProcessSetup run = setup_;
    // The lookup runs inside out, because orbpos is given only the name "ceres" and no path.
    run.cwd = dir_ / "out";
    run.args = {"ceres", "2459000.5"};
    const ProcessResult position = run_process(orbpos_binary, run);
    EXPECT_EQ(0, position.status);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the
    // output begins with this text. The bytes are written as escapes because orbpos does not print
    // them as ASCII.
    EXPECT_EQ(0u, position.out.rfind("\x82\x6B = 316.704900\xDF  ", 0)) << position.out;
}

// MPCORB.DAT.gz as published: read through, known by its first bytes.
TEST_F(Import, CompressedInput) {
    const std::string lines = ceres + "\n" + hale_bopp + "\n";
    const std::string compressed = orbpos_test::gzip_bytes(lines);
    dir_.write("plain.txt", lines);
    dir_.write("MPCORB.DAT.gz", compressed);
    // Compressed bytes under a .txt name: if the importer went by the extension, this input would
    // fail.
    dir_.write("named-plain.txt", compressed);
    dir_.write("cut.gz", compressed.substr(0, compressed.size() / 2));
    for (const char* name : {"plain", "gz", "named-plain"}) {
        dir_.make_dir(name);
    }
    // The run on plain text is the reference for the others, hence ASSERT: with no reference the
    // comparisons below would mean nothing.
    const ProcessResult plain = import({"-d", "plain", "plain.txt"});
    ASSERT_EQ(0, plain.status) << plain.err;
    for (const auto& [directory, file] :
         {std::pair{"gz", "MPCORB.DAT.gz"}, std::pair{"named-plain", "named-plain.txt"}}) {
        SCOPED_TRACE(file);
        const ProcessResult r = import({"-d", directory, file});
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(plain.out, r.out);
        for (const char* body : {"/CERES.KPL", "/C1995O1.KPL"}) {
            // The files must be equal byte for byte although the inputs have different names, so
            // nothing in an element file may depend on the input's name or its compression.
            EXPECT_EQ(read_file(dir_ / ("plain" + std::string(body))),
                      read_file(dir_ / (directory + std::string(body))));
        }
    }
    // The directory gz still holds the files of the run above. With -f, a line read before the cut
    // cannot add an "exists" message to the exact error text expected here.
    const ProcessResult cut = import({"-d", "gz", "-f", "cut.gz"});
    EXPECT_EQ(1, cut.status);
    EXPECT_EQ("orbpos-import: cut.gz: the gzip data is cut short\n", cut.err);
}

TEST_F(Import, BadLinesAreErrorsAndTheGoodOnesAreStillWritten) {
    std::string bad_field = ceres;
    // Offset 26 is column 27, and the new text has the field's nine characters, so only the number
    // is bad and no column shifts.
    bad_field.replace(26, 9, "162.6x631");
    dir_.write("lines.txt", "some text\n" + ceres + "\n" + panstarrs + "\n" + bad_field + "\n" +
                                ceres.substr(0, 60) + "\n" + std::string(2000, 'x') + "\n" +
                                std::string(1, '\0') + ceres + "\n" + hale_bopp + "\n");
    const ProcessResult r = import({"lines.txt"});
    // One bad line is enough for status 1, even though two bodies were converted and listed.
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("CERES.KPL\t(1) Ceres\nC1995O1.KPL\tC/1995 O1 (Hale-Bopp)\n", r.out);
    EXPECT_EQ("orbpos-import: lines.txt:1: not an orbit line of either Minor Planet Center format\n"
              "orbpos-import: lines.txt:3: the orbit is parabolic or hyperbolic (e >= 1): orbpos "
              "computes ellipses only\n"
              "orbpos-import: lines.txt:4: the mean anomaly (columns 27-35) is not a number\n"
              "orbpos-import: lines.txt:5: the line is too short for a minor-planet orbit (103 "
              "columns at least)\n"
              "orbpos-import: lines.txt:6: the line is too long for an orbit line\n"
              "orbpos-import: lines.txt:7: a NUL byte: not a text line\n",
              r.err);
    EXPECT_EQ((std::set<std::string>{"lines.txt", "CERES.KPL", "C1995O1.KPL"}),
              files_in(dir_.path()))
        << "no file for the refused lines, and no temporary file left";
}

TEST_F(Import, ExistingFilesAndClashingNames) {
    dir_.write("CERES.KPL", "mine\n");
    dir_.write("one.txt", ceres + "\n");
    ProcessResult r = import({"one.txt"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-import: one.txt:1: CERES.KPL exists (-f replaces it)\n", r.err);
    EXPECT_EQ("mine\n", read_file(dir_ / "CERES.KPL"));
    r = import({"-f", "one.txt"});
    EXPECT_EQ(0, r.status);
    // The old text "mine" is gone: the file now begins with the importer's own first line.
    EXPECT_EQ(0u, read_file(dir_ / "CERES.KPL").rfind("# Osculating elements", 0));

    // Names are compared in the upper case of the file name, so "Ceres" and "ceres" clash. -f
    // allows replacing a file from before the run, not one that another body of the same run has
    // claimed.
    dir_.write("two.txt", minor_planet(1, "Ceres") + "\n" + minor_planet(99, "ceres") + "\n");
    r = import({"-f", "two.txt"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-import: two.txt:2: CERES.KPL: another body of this run has the same file "
              "name\n",
              r.err);
}

TEST_F(Import, GivenName) {
    dir_.write("one.txt", hale_bopp + "\n");
    ProcessResult r = import({"-n", "Hale-Bopp", "one.txt"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("HALE-BOPP.KPL\tC/1995 O1 (Hale-Bopp)\n", r.out) << "the name as orbpos looks it up";
    dir_.write("two.txt", ceres + "\n" + hale_bopp + "\n");
    r = import({"-n", "both", "two.txt"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-import: two.txt:2: -n names one body, but the input holds more than one\n",
              r.err);
    EXPECT_EQ(0u, files_in(dir_.path()).count("BOTH.KPL")) << "nothing is written for either";
    r = import({"-n", "+++", "one.txt"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(name_rule, r.err) << "refused before the input is read";
}

// Each file says over which dates it is good: its epoch -/+ its kind's
// window, as measured against DE431 (35, 50, 120 and 30 days); Hale-Bopp,
// 42 au out at its epoch, is distant.  The Julian
// Days of the epochs are counted by hand from the calendar dates.
TEST_F(Import, ValidSpanPerKindOfOrbit) {
    // Only e (columns 71-79) and a (columns 93-103) change, each at its full width: 13.7 * (1 -
    // 0.38) = 8.49. The name stays Ceres, so this body too goes to CERES.KPL.
    std::string distant = ceres; // Ceres moved out to a = 13.7 au, e = 0.38: q = 8.49 au
    distant.replace(70, 9, "0.3800000");
    distant.replace(92, 11, " 13.7000000");
    struct Case {
        std::string line;
        const char* file;
        const char* valid;
        const char* window;
    };
    // Each span is the epoch minus and plus the window. Ceres has its epoch at 2459000.5, so 35
    // days give 2458965.5 to 2459035.5; the distant orbit has the same epoch, and 120 days give
    // 2458880.5 to 2459120.5.
    const Case cases[] = {
        {ceres, "CERES.KPL", "# valid 2458965.5 2459035.5 good\n", " within 35 days of "},
        {eros, "EROS.KPL", "# valid 2461150.5 2461250.5 good\n", " within 50 days of "},
        {distant, "CERES.KPL", "# valid 2458880.5 2459120.5 good\n", " within 120 days of "},
        {encke, "2P.KPL", "# valid 2455170.5 2455230.5 good\n", " within 30 days of "},
        {hale_bopp, "C1995O1.KPL", "# valid 2458783.5 2459023.5 good\n", " within 120 days of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir_.write("one.txt", c.line + "\n");
        // -f is needed because the first and third cases both write CERES.KPL.
        const ProcessResult r = import({"-f", "one.txt"});
        ASSERT_EQ(0, r.status) << r.err;
        const std::string text = read_file(dir_ / c.file);
        // The newline in front, with the one that ends c.valid, makes this match a whole line and
        // not a part of a longer one.
        EXPECT_NE(std::string::npos, text.find("\n" + std::string(c.valid))) << text;
        EXPECT_NE(std::string::npos, text.find(c.window)) << text;
        EXPECT_EQ(std::string::npos, text.find("0.1 arcsecond")) << "no other body's window";
    }
}

// Every name that -n accepts is found by orbpos as it was given, from the
// directory and along ASTRPATH; every other name is refused before anything
// is written.
TEST_F(Import, GivenNamesThatOrbposFinds) {
    dir_.write("one.txt", ceres + "\n");
    const std::string longest(251, 'x'); // 255 bytes with .KPL, the longest file name
    struct Accepted {
        std::string name;
        std::string file;
    };
    // "-n" as a name shows that the word after -n is taken as its value even when it looks like an
    // option. The two-dot name shows that .KPL is added after an existing extension and does not
    // replace it.
    const Accepted accepted[] = {
        {"my-ceres", "MY-CERES.KPL"},
        {"Ceres_2020.v2", "CERES_2020.V2.KPL"},
        {"-n", "-N.KPL"},
        {".dot", ".DOT.KPL"},
        {"9", "9.KPL"},
        {longest, std::string(251, 'X') + ".KPL"},
    };
    int run = 0;
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.file);
        // Each name gets its own directory, out0 to out5, so the file set can be checked exactly.
        // The list of refused names below counts on these six directories.
        const std::string out = dir_.make_dir("out" + std::to_string(run++));
        const ProcessResult r = import({"-d", out, "-n", c.name, "one.txt"});
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(c.file + "\t(1) Ceres\n", r.out);
        EXPECT_EQ(std::set<std::string>{c.file}, files_in(out));
        // Without ASTRPATH orbpos runs in the output directory itself. With it, orbpos runs in the
        // parent, which holds no such element file, so only the path can lead to it.
        for (const bool along_astrpath : {false, true}) {
            ProcessSetup lookup = setup_;
            lookup.cwd = along_astrpath ? dir_.path() : out;
            lookup.has_astrpath = along_astrpath;
            lookup.astrpath = out;
            lookup.args = {c.name, "2459000.5"};
            const ProcessResult position = run_process(orbpos_binary, lookup);
            EXPECT_EQ(0, position.status) << "ASTRPATH " << along_astrpath;
            EXPECT_EQ(0u, position.out.rfind("\x82\x6B = 316.704900\xDF  ", 0)) << position.out;
        }
    }
    // A path of 4,001 bytes: a 100-byte name would make the file's path
    // longer than the 4,095 bytes a path has.
    std::string deep = "d";
    // Sixteen parts of a slash and 249 letters after the "d" give 1 + 16 * 250 = 4001 bytes. Each
    // part is below the 255-byte limit for a single name, so only the length of the whole path is
    // at stake.
    for (const char letter : std::string("abcdefghijklmnop")) {
        deep += '/';
        deep.append(249, letter);
    }
    dir_.make_dir(deep);
    struct Refused {
        std::vector<std::string> args;
        std::string err;
    };
    // Two limits are tested apart: 252 + 4 = 256 bytes is one too many for a file name, while a
    // 100-byte name is short enough in itself but gives 4001 + 1 + 100 + 4 = 4106 bytes of path.
    const Refused refused[] = {
        {{"-n", "my/ceres"}, name_rule},
        {{"-n", "my ceres"}, name_rule},
        {{"-n", ""}, name_rule},
        {{"-n", "*"}, name_rule},
        {{"-n", "C\xC3\xA9r\xC3\xA8s"}, name_rule},
        {{"-n", "a\nb"}, name_rule},
        {{"-n", longest + "x"},
         "orbpos-import: -n: the name is too long: with .KPL it has 256 bytes, and a file name in "
         ". has 255 at most\n"},
        {{"-d", deep, "-n", std::string(100, 'n')},
         "orbpos-import: -n: the name is too long: the file's path in " + deep +
             " would have more than the 4095 bytes of a path\n"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = c.args;
        // The input is added only here, so that args.back() above is the refused name and labels
        // the trace.
        args.push_back("one.txt");
        const ProcessResult r = import(args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
        // The whole directory is compared, so an element file or a temporary under any name would
        // be noticed, not just the one asked for.
        EXPECT_EQ(
            (std::set<std::string>{"one.txt", "d", "out0", "out1", "out2", "out3", "out4", "out5"}),
            files_in(dir_.path()));
        EXPECT_EQ(std::set<std::string>{}, files_in(dir_ / deep));
    }
}

// A directory where a file is to go cannot be replaced, with -f or without:
// an error for that body alone, the others still written.
TEST_F(Import, DirectoryInPlaceOfAFile) {
    dir_.make_dir("CERES.KPL");
    dir_.write("two.txt", ceres + "\n" + hale_bopp + "\n");
    // Both runs must give the same error. The comet's file is removed after each, so that finding
    // it again proves that the second run wrote it.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "-f" : "without -f");
        std::vector<std::string> args = {"two.txt"};
        if (replace) {
            args.insert(args.begin(), "-f");
        }
        const ProcessResult r = import(args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("orbpos-import: two.txt:1: CERES.KPL is a directory: it cannot be replaced\n",
                  r.err);
        EXPECT_EQ("C1995O1.KPL\tC/1995 O1 (Hale-Bopp)\n", r.out);
        EXPECT_EQ((std::set<std::string>{"two.txt", "CERES.KPL", "C1995O1.KPL"}),
                  files_in(dir_.path()));
        // The directory must also stay empty: the file must not have been moved into it.
        EXPECT_EQ(std::set<std::string>{}, files_in(dir_ / "CERES.KPL"));
        (void)std::remove((dir_ / "C1995O1.KPL").c_str());
    }
}

// A listing into a closed pipe: SIGPIPE still ends the run (or, ignored, a
// write error), and the staged temporaries are never left behind.
TEST_F(Import, ClosedPipeLeavesNoTemporary) {
    std::string text;
    for (int i = 1; i <= 5000; ++i) {
        text += minor_planet(i, "Body" + std::to_string(i)) + "\n";
    }
    dir_.write("many.txt", text);
    setup_.stdout_target = StdoutTarget::broken_pipe;
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE");
        // Each way of handling SIGPIPE gets its own directory, since the files of the first run
        // would spoil the counts of the second.
        const std::string out = dir_.make_dir(ignored ? "ignored" : "default");
        setup_.ignore_sigpipe = ignored;
        setup_.timeout_ms = 60000;
        const ProcessResult r = import({"-d", out, "many.txt"});
        const std::set<std::string> files = files_in(out);
        for (const std::string& name : files) {
            // The temporaries are known by their leading dot. Every body here is named BODYn, so
            // no finished file can be mistaken for one.
            ASSERT_NE('.', name[0]) << "a temporary is left: " << name;
        }
        if (ignored) {
            // With the signal ignored the write itself fails. That costs the listing and the exit
            // status, but not the conversion, which goes on to the last body.
            EXPECT_EQ(1, r.status);
            EXPECT_EQ("orbpos-import: write error: Broken pipe\n", r.err);
            EXPECT_EQ(5000u, files.size()) << "every file is still written";
        } else {
            // The signal itself must end the process, not an exit status made to look like it.
            EXPECT_EQ(SIGPIPE, r.signal);
            // The listing must meet the closed pipe while bodies are still to be written. If it
            // were held back to the very end, all 5000 files would be there.
            EXPECT_LT(files.size(), 5000u);
        }
    }
}

// A break or a stop in the middle of a large import: every file written is
// listed, every line whole, and no temporary file is left.
TEST_F(Import, BreakListsEveryFileWritten) {
    std::string text;
    for (int i = 1; i <= 40000; ++i) {
        text += minor_planet(i, "Body" + std::to_string(i)) + "\n";
    }
    dir_.write("many.txt", text);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const std::string out = dir_.make_dir("out" + std::to_string(signal_number));
        // The import has to take longer than these 700 ms for the signal to meet it at work; the
        // last check of the loop confirms that it did.
        setup_.interrupt_after_ms = 700;
        setup_.interrupt_signal = signal_number;
        setup_.timeout_ms = 60000;
        const ProcessResult r = import({"-d", out, "many.txt"});
        // Status 2 marks a run that was stopped, apart from the 1 that errors give, and a stop
        // prints no message.
        EXPECT_EQ(2, r.status) << r.err;
        EXPECT_EQ("", r.err);
        std::set<std::string> listed;
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t tab = line.find('\t');
            ASSERT_NE(std::string::npos, tab) << line;
            // The prefix BODY and the ending .KPL take four characters each, so the number has tab
            // - 8 digits: in BODY12.KPL the tab is at 10, which leaves 2.
            const std::string number = line.substr(4, tab - 8); // BODYn.KPL
            std::string expected = "BODY";
            // The whole line is built again from that one number, so a line cut short or mixed
            // with another cannot match.
            expected.append(number).append(".KPL\t(").append(number).append(") Body").append(
                number);
            EXPECT_EQ(expected, line);
            listed.insert(line.substr(0, tab));
        }
        // std::getline gives a last line without its newline just like a whole one, so the end of
        // the raw output is checked separately.
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << "the last line is whole";
        // Equality works both ways: a file written but not listed fails, and so does a name listed
        // without its file.
        EXPECT_EQ(files_in(out), listed) << "listed == written, and no temporary is left";
        EXPECT_LT(listed.size(), 40000u) << "the break met the run";
    }
}

TEST_F(Import, StandardInputAndSurroundingsThatFail) {
    dir_.write("one.txt", ceres + "\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Missing option values, bad directories and bad inputs all end with status 1 and nothing on
    // standard output. For /proc the directory exists but no file can be made in it, and the
    // message names the final file, not a temporary.
    const Case cases[] = {
        {{"-x"}, "usage: orbpos-import [-d dir] [-n name] [-f] [-e date [-K kernel]] [file ...]\n"},
        {{"-d"}, "usage: orbpos-import [-d dir] [-n name] [-f] [-e date [-K kernel]] [file ...]\n"},
        {{"-d", "missing", "one.txt"}, "orbpos-import: missing: No such file or directory\n"},
        {{"-d", "one.txt", "one.txt"}, "orbpos-import: one.txt: Not a directory\n"},
        {{"-d", "/proc", "one.txt"}, "orbpos-import: /proc/CERES.KPL: No such file or directory\n"},
        {{"nothing.txt"}, "orbpos-import: nothing.txt: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = import(c.args);
        EXPECT_EQ(1, r.status) << c.err;
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ("", r.out);
    }
    // Writing to /dev/full fails with "No space left on device", so the importer has to notice
    // that its listing was lost and not end with 0.
    setup_.stdout_target = StdoutTarget::dev_full;
    ProcessResult r = import({"-f", "one.txt"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-import: write error: No space left on device\n", r.err);
    // setup_ keeps its values, so the target is set back before the next runs, whose output is
    // read.
    setup_.stdout_target = StdoutTarget::pipe;
    // Standard input, by no file at all and by the name -.
    for (const std::string& command :
         {"exec '" + importer + "' -f < one.txt", "exec '" + importer + "' -f - < one.txt"}) {
        // Only a shell can do the redirection, so these runs bypass import(). With exec the
        // importer takes the shell's place, and the status is its own.
        setup_.args = {"-c", command};
        r = run_process("/bin/sh", setup_);
        EXPECT_EQ(0, r.status) << command << ": " << r.err;
        EXPECT_EQ("CERES.KPL\t(1) Ceres\n", r.out);
    }
}

// A line whose columns have shifted is refused, never read with its
// fields moved; columns counted by hand on the published lines.
TEST_F(Import, ShiftedLinesAreRefused) {
    // With three digits the node fills column 49 as well, so a shift to the left pushes a digit
    // into column 48.
    std::string node_173 = ceres; // a node of 173.02474 in columns 49-57
    node_173.replace(48, 9, "173.02474");
    struct Case {
        std::string line;
        std::string reason;
    };
    // Columns are dropped, inserted or overwritten, and the first column that breaks the layout is
    // the one reported. Dropping column 6 of Ceres moves the epoch from column 21 to 20; a blank
    // put in after column 35 moves the last digit before column 47 into it.
    const Case cases[] = {
        // the 1 of the node moves into column 48: read, it would be 73.02474
        {node_173.substr(0, 35) + node_173.substr(36), "column 48 should be blank"},
        {ceres.substr(0, 35) + " " + ceres.substr(35), "column 47 should be blank"},
        {ceres.substr(0, 35) + "\t" + ceres.substr(37), "column 36 should be blank"},
        {ceres.substr(0, 37) + "\t" + ceres.substr(38), "column 38 holds a tab"},
        {ceres.substr(0, 5) + ceres.substr(6), "column 20 should be blank"},
        {hale_bopp.substr(0, 12) + hale_bopp.substr(13), "column 14 should be blank"},
        {hale_bopp.substr(0, 89) + hale_bopp.substr(90), "column 91 should be blank"},
    };
    for (const Case& c : cases) {
        dir_.write("shifted.txt", c.line + "\n");
        const ProcessResult r = import({"shifted.txt"});
        EXPECT_EQ(1, r.status) << c.reason;
        EXPECT_EQ("orbpos-import: shifted.txt:1: " + c.reason +
                      ": the line's columns have shifted\n",
                  r.err);
        EXPECT_EQ("", r.out);
        // A refused line leaves neither an element file nor a temporary.
        EXPECT_EQ((std::set<std::string>{"shifted.txt"}), files_in(dir_.path()));
    }
}

// The header of MPCORB.DAT is skipped up to its line of dashes, but an
// orbit line among it that is bad is still an error.
TEST_F(Import, BadOrbitLineBeforeTheDashes) {
    std::string bad_field = ceres;
    bad_field.replace(26, 9, "162.6x631");
    // Both files have good data after the dashes, so each run shows two things: the bad line above
    // them is reported, and reading goes on below them.
    const std::string dashes = std::string(160, '-') + "\n";
    // header prose with a capital I in column 21, where a packed epoch starts
    dir_.write("a.txt", "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n"
                        "Elements published: Including all numbered minor planets\n" +
                            bad_field + "\n" + dashes + hale_bopp + "\n");
    // The same cut as in ShiftedLinesAreRefused, but here with the real node of Ceres, which
    // leaves column 48 blank after the shift. The first column to show it is then 70, where the
    // eccentricity from column 71 lands.
    dir_.write("b.txt", "header text\n" + ceres.substr(0, 35) + ceres.substr(36) + "\n" +
                            "more header text\n" + dashes + ceres + "\n");
    struct Case {
        const char* file;
        std::string err, out;
    };
    const Case cases[] = {
        {"a.txt", "orbpos-import: a.txt:3: the mean anomaly (columns 27-35) is not a number\n",
         "C1995O1.KPL\tC/1995 O1 (Hale-Bopp)\n"},
        {"b.txt",
         "orbpos-import: b.txt:2: column 70 should be blank: the line's columns have shifted\n",
         "CERES.KPL\t(1) Ceres\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = import({"-f", c.file});
        EXPECT_EQ(1, r.status) << c.file;
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.out, r.out);
    }
}

TEST_F(Import, InputWithNoOrbitLine) {
    const std::string dashes = std::string(160, '-') + "\n";
    dir_.write("empty.txt", "");
    // Lines of blanks and tabs are passed over without a message of their own; only the missing
    // orbits are reported.
    dir_.write("blank.txt", "\n  \n\t\n");
    dir_.write("header.txt", "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n" + dashes);
    dir_.write("text.txt", "hello\n");
    dir_.write("one.txt", ceres + "\n");
    struct Case {
        std::vector<std::string> args;
        std::string err, out;
    };
    // An input without orbits is an error even if nothing in it is malformed. The text file gets
    // two messages, one for its line and one for the file as a whole.
    const Case cases[] = {
        {{"empty.txt"}, "orbpos-import: empty.txt: no orbit lines\n", ""},
        {{"blank.txt"}, "orbpos-import: blank.txt: no orbit lines\n", ""},
        {{"header.txt"}, "orbpos-import: header.txt: no orbit lines\n", ""},
        {{"text.txt"},
         "orbpos-import: text.txt:1: not an orbit line of either Minor Planet Center format\n"
         "orbpos-import: text.txt: no orbit lines\n",
         ""},
        // each input for itself; the other is still converted
        {{"empty.txt", "one.txt"},
         "orbpos-import: empty.txt: no orbit lines\n",
         "CERES.KPL\t(1) Ceres\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = import(c.args);
        EXPECT_EQ(1, r.status) << c.err;
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.out, r.out);
    }
    // Standard input has no file name, so the message uses a fixed label in its place.
    setup_.args = {"-c", "exec '" + importer + "' < /dev/null"};
    const ProcessResult r = run_process("/bin/sh", setup_);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("orbpos-import: (standard input): no orbit lines\n", r.err);
}

// The magnitude parameters go into a comment line, which orbpos skips: its
// report from a file with the line is the report from one without.
TEST_F(Import, MagnitudeLine) {
    // Columns 9-19 are blanked at full width. The new name, nine characters and 19 blanks, fills
    // the 28 columns and gives this copy its own file, since two bodies named Ceres in one run
    // would clash.
    std::string no_h = ceres_2023;
    no_h.replace(8, 11, "           "); // H and G blank
    no_h.replace(166, 28, std::string("(1) Cerez").append(19, ' '));
    dir_.write("lines.txt", ceres_2023 + "\n" + hale_bopp + "\n" + no_h + "\n");
    ProcessResult r = import({"lines.txt"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos,
              read_file(dir_ / "CERES.KPL").find("\n# magnitude asteroid 3.34 0.12\n"));
    EXPECT_NE(std::string::npos,
              read_file(dir_ / "C1995O1.KPL").find("\n# magnitude comet -2 4\n"));
    // With H and G blank the line is left out altogether, not written with zeros or empty values.
    EXPECT_EQ(std::string::npos, read_file(dir_ / "CEREZ.KPL").find("# magnitude"));
    std::string reports[2];
    int i = 0;
    for (const char* body : {"ceres", "cerez"}) {
        ProcessSetup run = setup_;
        run.args = {body, "2460200.5"};
        r = run_process(orbpos_binary, run);
        EXPECT_EQ(0, r.status) << body;
        reports[i++] = r.out;
    }
    // Two empty reports would also be equal, so the comparison below needs this check first.
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
}

// A line without its readable designation, as cut after the elements:
// named by its packed designation.
TEST_F(Import, PackedDesignationWhenTheNameIsMissing) {
    // 103 columns are the least the importer takes for a minor planet, so the line still holds all
    // its elements and lacks only what follows them.
    std::string provisional = ceres.substr(0, 103);
    // The packed form K24Y04R stands for 2024 YR4: K is 20, the letters Y and R come together and
    // 04 becomes the number after them. The file name drops the blank.
    provisional.replace(0, 7, "K24Y04R");
    dir_.write("cut.txt", ceres.substr(0, 103) + "\n" + provisional + "\n");
    const ProcessResult r = import({"cut.txt"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("1.KPL\t(1)\n2024YR4.KPL\t2024 YR4\n", r.out);
    EXPECT_NE(std::string::npos, read_file(dir_ / "1.KPL").find("\n# Body: (1)\n"));
}

// 100,000 minor-planet lines, made from the Ceres line with other numbers
// and names: the peak memory of their conversion, the command's own.  The
// growth from 1000 to 100,000 lines is what is held: the names written (for
// the clash check) cost some 40 bytes a body, and nothing else may grow.
TEST_F(Import, HundredThousandLines) {
    if (orbpos_test::under_wrapper()) {
        GTEST_SKIP() << "100000 files under a wrapper take minutes";
    }
    [[maybe_unused]] long peak_kib[2] = {}; // unread under the sanitizer
    int run = 0;
    // The two runs differ only in the number of lines, so subtracting their peaks removes the
    // fixed cost of the program and its libraries.
    for (const int lines : {1000, 100000}) {
        std::string text;
        for (int i = 1; i <= lines; ++i) {
            text += minor_planet(i, "Body" + std::to_string(i)) + "\n";
        }
        const std::string out = dir_.make_dir("out" + std::to_string(lines));
        dir_.write("many.txt", text);
        // clear() alone keeps the buffer, so shrink_to_fit() asks for it to be released. At
        // 100,000 lines it is some 20 MB that this process would otherwise hold while the importer
        // runs.
        text.clear();
        text.shrink_to_fit();
        setup_.timeout_ms = 120000;
        setup_.measure_peak_memory = true;
        const ProcessResult r = import({"-d", out, "many.txt"});
        EXPECT_EQ(0, r.status) << r.err.substr(0, 200);
        // Every body has its own file, the last one too, whose packed number has wrapped to 00000:
        // the file is named by the readable name.
        EXPECT_EQ(static_cast<std::size_t>(lines), files_in(out).size());
        // A peak of zero in both runs would pass the limit below without having measured anything.
        EXPECT_GT(r.peak_rss_kib, 0) << "the peak was measured";
        peak_kib[run++] = r.peak_rss_kib;
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow and quarantine grow on their own
    // The peaks are in KiB, so the allowance is converted: 99000 * 80 / 1024 = 7734 KiB for the
    // 99,000 bodies more.
    EXPECT_LT(peak_kib[1] - peak_kib[0], 99000L * 80 / 1024) << "at most 80 bytes a body more";
#endif
}

} // namespace
