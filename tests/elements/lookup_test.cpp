// Forming the element-file name and finding the file along the search list.
#include "elements/element_file.hpp"

#include "support/element_file_text.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using orbpos::make_search_list;

// Checks how an argument becomes a file name and how that name is then found and read. The name
// tests work on text alone; the others run in a scratch tree whose "cwd" directory becomes the
// process's current directory. A bare name as the result therefore means a hit there, and one that
// begins with astr means a hit along ASTRPATH. The current directory belongs to the whole process,
// so these tests cannot share it with others running in parallel threads.
TEST(ElementFileName, UpperCasedWithExtension) {
    struct Case {
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"mars", "MARS.KPL"},
        {"MARS.KPL", "MARS.KPL.KPL"},
        {"sub/Ceres-1", "SUB/CERES-1.KPL"},
        {"\x83\x80z", "\x83\x80Z.KPL"}, // byte by byte, double-byte characters too
        {"", ".KPL"},
    };
    char name[orbpos::path_buffer_size];
    for (const Case& c : cases) {
        ASSERT_TRUE(orbpos::make_element_file_name(c.argument, name, sizeof name));
        EXPECT_STREQ(c.expected, name);
    }
}

TEST(ElementFileName, TooLongIsRefused) {
    char name[16];
    // The buffer must also hold the terminating NUL: 11 letters and ".KPL" make 15 bytes, 16 with
    // the NUL, which just fits. A twelfth letter needs 17.
    EXPECT_TRUE(orbpos::make_element_file_name("abcdefghijk", name, sizeof name)); // 15 bytes
    EXPECT_FALSE(orbpos::make_element_file_name("abcdefghijkl", name, sizeof name));
    // A refusal leaves an empty string, not a shortened name or the one from the call before.
    EXPECT_STREQ("", name);
}

// Runs each lookup from inside a fresh directory tree.
class Lookup : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the move, since TearDown has to find its way back.
        ASSERT_NE(nullptr, getcwd(saved_cwd_, sizeof saved_cwd_));
        ASSERT_EQ(0, chdir(root_.make_dir("cwd").c_str()));
    }
    // Runs before the fixture's members are destroyed, so the process has left the tree by the
    // time root_ goes.
    void TearDown() override { ASSERT_EQ(0, chdir(saved_cwd_)); }

    // The path found, or "(none)"; a found file's descriptor must be open.
    std::string found(const char* name, const char* astrpath) {
        orbpos::ElementFileLookup lookup;
        const char* path = orbpos::find_element_file(name, make_search_list(astrpath), lookup);
        if (path == nullptr) {
            EXPECT_EQ(-1, lookup.fd);
            return "(none)";
        }
        EXPECT_GE(lookup.fd, 0);
        // A successful lookup hands over an open descriptor, and the caller has to close it.
        close(lookup.fd);
        // The path is copied into the returned string before lookup goes out of scope, so the
        // result holds even if the path points into lookup.
        return path;
    }

    orbpos_test::TempDir root_;
    char saved_cwd_[4096];
};

TEST_F(Lookup, CurrentDirectoryBeforeAstrpath) {
    root_.write("cwd/MARS.KPL", "x");
    const std::string astr = root_.make_dir("astr");
    root_.write("astr/MARS.KPL", "x");
    root_.write("astr/VENUS.KPL", "x");
    EXPECT_EQ("MARS.KPL", found("MARS.KPL", astr.c_str()));
    EXPECT_EQ(astr + "/VENUS.KPL", found("VENUS.KPL", astr.c_str()));
    EXPECT_EQ(astr + "/VENUS.KPL", found("VENUS.KPL", (astr + "/").c_str()))
        << "a trailing separator gets no second one";
    EXPECT_EQ("(none)", found("VENUS.KPL", nullptr)) << "unset: the current directory only";
    EXPECT_EQ("(none)", found("VENUS.KPL", "")) << "empty: the current directory twice";
    EXPECT_EQ("MARS.KPL", found("MARS.KPL", ""));
}

TEST_F(Lookup, DirectoriesDoNotCount) {
    root_.make_dir("cwd/MARS.KPL");
    const std::string astr = root_.make_dir("astr");
    EXPECT_EQ("(none)", found("MARS.KPL", nullptr));
    root_.write("astr/MARS.KPL", "x");
    EXPECT_EQ(astr + "/MARS.KPL", found("MARS.KPL", astr.c_str()));
}

TEST_F(Lookup, CaseInsensitiveFallback) {
    root_.write("cwd/mars.kpl", "x");
    EXPECT_EQ("mars.kpl", found("MARS.KPL", nullptr));
    // Upper-case letters sort before lower-case ones by byte, so "Mars.kpl" beats "mars.kpl". The
    // test needs a file system that keeps such names apart.
    root_.write("cwd/Mars.kpl", "x");
    EXPECT_EQ("Mars.kpl", found("MARS.KPL", nullptr)) << "the bytewise smallest name wins";
    // "MARS.kpl" sorts before "Mars.kpl", so this directory would win if directories were not
    // passed over.
    root_.make_dir("cwd/MARS.kpl");
    EXPECT_EQ("Mars.kpl", found("MARS.KPL", nullptr)) << "a directory is no match";
    root_.write("cwd/MARS.KPL", "x");
    EXPECT_EQ("MARS.KPL", found("MARS.KPL", nullptr)) << "the exact name comes first";

    const std::string astr = root_.make_dir("astr");
    root_.write("astr/venus.KPL", "x");
    EXPECT_EQ(astr + "/venus.KPL", found("VENUS.KPL", astr.c_str()));
    root_.write("cwd/sub/earth.kpl", "x");
    EXPECT_EQ("sub/earth.kpl", found("sub/EARTH.KPL", nullptr));
    EXPECT_EQ("(none)", found("SUB/EARTH.KPL", nullptr)) << "only the last component";
}

TEST_F(Lookup, SpacesInPaths) {
    const std::string astr = root_.make_dir("my elements");
    root_.write("my elements/MARS.KPL", "x");
    EXPECT_EQ(astr + "/MARS.KPL", found("MARS.KPL", astr.c_str()));
    root_.write("cwd/MY MARS.KPL", "x");
    EXPECT_EQ("MY MARS.KPL", found("MY MARS.KPL", nullptr));
}

TEST_F(Lookup, OverLongPathsAreNotFound) {
    // As many letters as the buffer has bytes, which leaves no room even for the NUL.
    const std::string long_dir(orbpos::path_buffer_size, 'd');
    EXPECT_EQ("(none)", found("MARS.KPL", long_dir.c_str()));
    const std::string long_name(orbpos::path_buffer_size, 'N');
    EXPECT_EQ("(none)", found(long_name.c_str(), ""));
    // Longer than the 255 bytes that common file systems allow for one name.
    const std::string long_leaf(300, 'N');
    EXPECT_EQ("(none)", found(long_leaf.c_str(), nullptr));
}

// The file read is the file found: the lookup's own open is the one read
// from, so a file put in its place afterwards is not read instead.
TEST_F(Lookup, FileSwappedAfterTheLookupIsNotRead) {
    // Both texts hold 25 values, so either file would load completely and only the values tell
    // which one was read.
    std::string found_text = "2451545\n";
    std::string swapped_text = "1\n";
    for (int i = 1; i < 25; ++i) {
        found_text += std::to_string(i) + "\n";
        swapped_text += "-1\n";
    }
    root_.write("cwd/MARS.KPL", found_text);
    root_.write("cwd/OTHER.KPL", swapped_text);
    orbpos::ElementFileLookup lookup;
    ASSERT_NE(nullptr, orbpos::find_element_file("MARS.KPL", make_search_list(nullptr), lookup));
    // The rename replaces the directory entry, while the open descriptor goes on referring to the
    // file it was opened on.
    ASSERT_EQ(0, std::rename("OTHER.KPL", "MARS.KPL"));
    orbpos::ElementSet elements = {};
    EXPECT_TRUE(orbpos::read_element_set(lookup.fd, elements));
    close(lookup.fd);
    EXPECT_EQ(2451545, elements.epoch);
    EXPECT_EQ(24, elements.semi_major_axis.c3);
}

// The one entry for a command: name, lookup and read, with what it found.
TEST_F(Lookup, LoadGivesTheNameThePathAndTheValues) {
    const std::string values = orbpos_test::element_file_text(orbpos_test::numbered_values(25));
    const std::string astr = root_.make_dir("astr");
    root_.write("astr/MARS.KPL", values);
    root_.write("cwd/ceres.kpl", "# a comment\n" + values);
    // Cuts the text just before its last value, 25, which leaves 24.
    root_.write("cwd/SHORT.KPL", values.substr(0, values.rfind("25\n")));
    struct Case {
        std::string argument;
        orbpos::ElementFileLoad expected;
        std::string name;
        std::string path; // "" when none is found
        const char* why;
    };
    const Case cases[] = {
        {"mars", orbpos::ElementFileLoad::loaded, "MARS.KPL", astr + "/MARS.KPL", "in ASTRPATH"},
        {"Ceres", orbpos::ElementFileLoad::loaded, "CERES.KPL", "ceres.kpl",
         "the name looked up, the name on the disk"},
        {"short", orbpos::ElementFileLoad::too_few_values, "SHORT.KPL", "SHORT.KPL", "24 values"},
        {"venus", orbpos::ElementFileLoad::not_found, "VENUS.KPL", "", "no such file"},
        {std::string(orbpos::path_buffer_size, 'v'), orbpos::ElementFileLoad::not_found, "", "",
         "a name too long for its buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        orbpos::ElementFile file;
        EXPECT_EQ(c.expected, orbpos::load_element_file(c.argument.c_str(),
                                                        make_search_list(astr.c_str()), file));
        EXPECT_EQ(c.name, file.name);
        EXPECT_EQ(c.path, file.path == nullptr ? "" : file.path);
        // A file with too few values is left open as well, so closing is not only for a successful
        // load.
        EXPECT_EQ(c.path.empty(), file.lookup.fd < 0) << "open on the file found";
        if (c.expected == orbpos::ElementFileLoad::loaded) {
            EXPECT_EQ(1, file.elements.epoch);
            EXPECT_EQ(25, file.elements.semi_major_axis.c3);
        }
        orbpos::close_element_file(file);
        EXPECT_EQ(-1, file.lookup.fd);
        // The second close meets a descriptor already set to -1. Had the first left the old number
        // in place, this call could close a file opened since.
        orbpos::close_element_file(file);
    }
}

} // namespace
