// grelm check and the password paths: passwords come from standard input when it is not a
// terminal, and every block is decoded with the block size of the image's type.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "tests/tools/audio_image.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/sample_data.h"

namespace grelm::cli_test {
namespace {

// Runs the grelm program on small images and judges it by its exit code, the named fields of its
// output and its error text. Most tests follow one path: pack makes disc.gmd from sample sectors,
// some tests then damage the file, and check or unpack reads it back. Passwords travel over
// standard input, first to pack and then to the command under test. Where unpack is expected to
// fail, the tests also require that no output file is left. The parameter tables hold one row per
// case, and the row's name becomes the test's name.
struct PasswordCase {
  const char* name;
  bool protect;       // packed with --password "secret"
  std::string input;  // fed to check --password
  int exit_code;
  std::string answer;  // the "Password:" line
};

// GoogleTest finds this function through the parameter's namespace and prints the case by name;
// without it a failure would show the struct as raw bytes.
void PrintTo(const PasswordCase& c, std::ostream* out) { *out << c.name; }

// CliTest already brings the GoogleTest fixture base, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class CheckPasswordTest : public CliTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(CheckPasswordTest, AnswersFromStandardInput) {
  const PasswordCase& c = GetParam();
  pack(sample_sectors(Content::Mixed, 40), "disc.gmd",
       c.protect ? std::vector<std::string>{"--password"} : std::vector<std::string>{}, "secret\n");

  const RunResult result =
      run_grelm({"check", path("disc.gmd"), "--password"}, with_input(c.input));
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  // The header is valid and the protection is reported even when the password is refused.
  EXPECT_EQ(field(result.out, "Header"), "valid");
  EXPECT_EQ(field(result.out, "Protected"), c.protect ? "yes" : "no");
  EXPECT_EQ(field(result.out, "Password"), c.answer);
}

// Only the first line counts, and only its newline is taken off: "secret \n" keeps its space and
// is refused, and "Secret" fails by its case alone. An empty line is an answer like any other, so
// it is refused and not reported as missing. An unprotected image accepts whatever is given.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CheckPasswordTest,
    ::testing::Values(PasswordCase{"Right", true, "secret\n", 0, "accepted"},
                      PasswordCase{"RightWithoutNewline", true, "secret", 0, "accepted"},
                      PasswordCase{"OnlyTheFirstLineCounts", true, "secret\nmore\n", 0, "accepted"},
                      PasswordCase{"Wrong", true, "Secret\n", 1, "refused"},
                      PasswordCase{"TrailingSpaceIsPartOfIt", true, "secret \n", 1, "refused"},
                      PasswordCase{"Empty", true, "\n", 1, "refused"},
                      PasswordCase{"AnyOpensAnUnprotectedImage", false, "whatever\n", 0,
                                   "accepted"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, CheckWithoutPasswordInputFails) {
  pack(sample_sectors(Content::Text, 1), "disc.gmd", {"--password"}, "secret\n");
  // No input is handed over here, unlike the "Empty" case above, where a bare newline counts as a
  // password. The command therefore ends with an error message instead of a "refused" line.
  const RunResult result = run_grelm({"check", path("disc.gmd"), "--password"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "grelm: no password on standard input\n");
}

struct UnpackCase {
  const char* name;
  std::vector<std::string> options;
  std::string input;
  int exit_code;
  std::string error;
};

void PrintTo(const UnpackCase& c, std::ostream* out) { *out << c.name; }

class UnpackPasswordTest : public CliTest, public ::testing::WithParamInterface<UnpackCase> {};

// A protected image's sectors come out only for its password, as insert asks for it.
TEST_P(UnpackPasswordTest, AProtectedImageNeedsItsPassword) {
  const UnpackCase& c = GetParam();
  const std::vector<std::uint8_t> sectors = sample_sectors(Content::Mixed, 40);
  pack(sectors, "disc.gmd", {"--password"}, "secret\n");
  std::vector<std::string> args{"unpack", path("disc.gmd"), path("out.iso")};
  // The options go in after both paths, so "NotGiven" is the plain command; its "secret" on
  // standard input must not be used without --password.
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult result = run_grelm(args, with_input(c.input));
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  std::string error = c.error;  // "@/" stands for the test's folder
  // Both characters of "@/" are replaced, so path("") has to end in a separator for the message to
  // read as folder, separator, disc.gmd.
  if (const auto at = error.find("@/"); at != std::string::npos) error.replace(at, 2, path(""));
  EXPECT_EQ(result.err, error);
  if (c.exit_code == 0) {
    EXPECT_EQ(read_file("out.iso"), sectors);
  } else {
    // A refused password must leave no output file behind, not even an empty one.
    EXPECT_FALSE(exists("out.iso"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UnpackPasswordTest,
    ::testing::Values(
        UnpackCase{"Right", {"--password"}, "secret\n", 0, ""},
        UnpackCase{
            "Wrong", {"--password"}, "Secret\n", 1, "grelm: wrong password for @/disc.gmd\n"},
        UnpackCase{"NotGiven",
                   {},
                   "secret\n",
                   1,
                   "grelm: @/disc.gmd is protected by a password; give --password to enter it\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, PackRefusesAMissingOrEmptyPasswordAndWritesNothing) {
  write_file("source.iso", sample_sectors(Content::Text, 1));
  // The first input ends before any line, the second holds an empty line; neither may produce an
  // image.
  for (const std::string input : {"", "\n"}) {
    const RunResult result =
        run_grelm({"pack", path("source.iso"), path("disc.gmd"), "--password"}, with_input(input));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("grelm: ")) << result.err;
    EXPECT_FALSE(exists("disc.gmd"));
  }
}

TEST_F(CliTest, CheckReadsEveryBlockOfAGoodImage) {
  // A block holds 32 sectors, so 1000 sectors make 31 full blocks and one of 8 sectors, 32 in all.
  pack(sample_sectors(Content::Mixed, 1000), "disc.gmd", {"--compress", "--type", "video"});
  const RunResult result = run_grelm({"check", path("disc.gmd")});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(field(result.out, "Protected"), "no");
  // Without --password there is no verdict to print, so the field comes back empty.
  EXPECT_EQ(field(result.out, "Password"), "");
  EXPECT_EQ(field(result.out, "Blocks"), "32, 0 unreadable");
}

TEST_F(CliTest, CheckNamesEachUnreadableBlock) {
  pack(sample_sectors(Content::Text, 100), "disc.gmd", {"--compress"});
  {
    // A stored length that no 65,536-byte block can have.
    std::fstream image(path("disc.gmd"), std::ios::in | std::ios::out | std::ios::binary);
    // Block numbers start at 0, so this is the second record; its first four bytes hold the stored
    // length.
    image.seekp(record_offset("disc.gmd", 1));
    // In either byte order these four bytes make a number far above 65,536. The stream closes with
    // the enclosing scope, so the change is in the file before check opens it.
    image.write("\xFF\xFF\xFF\x7F", 4);
  }
  const RunResult result = run_grelm({"check", path("disc.gmd")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(field(result.out, "Block 1"), "unreadable");
  // 100 sectors make 4 blocks. One bad length costs one block: check goes on and still reads
  // blocks 2 and 3.
  EXPECT_EQ(field(result.out, "Blocks"), "4, 1 unreadable");
  EXPECT_NE(result.err.find("has 1 unreadable block"), std::string::npos) << result.err;
}

// One cut through an image, given as a block and a byte count within its record, so the rows don't
// depend on where records lie in the file.
struct Truncation {
  const char* name;
  std::uint32_t block;    // the image is cut inside this block's record...
  std::uint32_t keep;     // ...after this many of its bytes
  std::string blocks;     // the "Blocks:" line of check
  std::string first_bad;  // the first unreadable block
};

void PrintTo(const Truncation& c, std::ostream* out) { *out << c.name; }

class TruncatedImageTest : public CliTest, public ::testing::WithParamInterface<Truncation> {};

// Raw records of random sectors: three full blocks and a last one of four sectors.
TEST_P(TruncatedImageTest, IsReportedByCheckAndUnpack) {
  const Truncation& c = GetParam();
  pack(sample_sectors(Content::Random, 100), "disc.gmd");
  // The offset is looked up in the whole image, before the file is shortened.
  std::filesystem::resize_file(path("disc.gmd"), record_offset("disc.gmd", c.block) + c.keep);

  const RunResult check = run_grelm({"check", path("disc.gmd")});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(field(check.out, "Blocks"), c.blocks);
  EXPECT_EQ(field(check.out, "Block " + c.first_bad), "unreadable") << check.out;

  const RunResult unpack = run_grelm({"unpack", path("disc.gmd"), path("out.iso")});
  EXPECT_EQ(unpack.exit_code, 1);
  // check goes on to count the lost blocks, while unpack is only required to name the first one,
  // and it must leave no output.
  EXPECT_NE(unpack.err.find("block " + c.first_bad + " of"), std::string::npos) << unpack.err;
  EXPECT_FALSE(exists("out.iso"));
}

// A record is a 4-byte length followed by the block's data. Cutting block 1 after 4 + 1000 bytes
// loses blocks 1, 2 and 3, hence "3 unreadable". Keeping 2 bytes of block 2 splits its length and
// loses blocks 2 and 3. Keeping 4 bytes of block 3 leaves a complete length with no data behind
// it, so just that block is lost.
INSTANTIATE_TEST_SUITE_P(
    Cuts, TruncatedImageTest,
    ::testing::Values(Truncation{"InsideAFullBlock", 1, 4 + 1000, "4, 3 unreadable", "1"},
                      Truncation{"InsideARecordLength", 2, 2, "4, 2 unreadable", "2"},
                      Truncation{"AllOfTheLastBlock", 3, 4, "4, 1 unreadable", "3"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, AudioImagesAreReadInBlocksOfAudioFrames) {
  // The helper returns the frames it stored, 70 times 2,352 or 164,640 bytes, so the unpacked file
  // can be compared with them byte for byte. That comparison would fail if the audio blocks were
  // decoded or joined at the wrong size.
  const auto frames = write_audio_image(path("audio.gmd"));
  const RunResult check = run_grelm({"check", path("audio.gmd")});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_EQ(field(check.out, "Blocks"), "3, 0 unreadable");

  const RunResult unpack = run_grelm({"unpack", path("audio.gmd"), path("audio.raw")});
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  EXPECT_EQ(read_file("audio.raw"), frames);
}

}  // namespace
}  // namespace grelm::cli_test
