// grelm pack and grelm unpack: the sector stream comes back byte for byte, sources an image
// cannot hold are refused before anything is written, and failed writes leave no image behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <tuple>

#include "facts/image_format.h"
#include "tests/tools/cli_fixture.h"
#include "tests/tools/sample_data.h"

namespace grelm::cli_test {
namespace {

constexpr std::size_t kSector = image::kDataSectorSize;

using RoundTripCase = std::tuple<Content, std::size_t /* sectors */, bool /* compress */>;

class RoundTripTest : public CliTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, UnpackGivesBackThePackedSectors) {
  const auto [content, sectors, compress] = GetParam();
  const auto source = sample_sectors(content, sectors);
  pack(source, "disc.gmd",
       compress ? std::vector<std::string>{"--compress"} : std::vector<std::string>{});

  const RunResult result = run_grelm({"unpack", path("disc.gmd"), path("out.iso")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_file("out.iso"), source);
}

std::string round_trip_name(const ::testing::TestParamInfo<RoundTripCase>& test) {
  const auto [content, sectors, compress] = test.param;
  return content_name(content) + "_" + std::to_string(sectors) + "Sectors" +
         (compress ? "_Compressed" : "_Raw");
}

// 1 sector: a lone partial block; 32: one full block; 33: a full block and a partial one.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         ::testing::Combine(::testing::Values(Content::Text, Content::Random,
                                                              Content::Mixed),
                                            ::testing::Values(1, 32, 33, 1000), ::testing::Bool()),
                         round_trip_name);

TEST_F(CliTest, CompressShrinksCompressibleDataAndNeverGrowsRandomData) {
  const auto text = sample_sectors(Content::Text, 320);
  pack(text, "text-raw.gmd");
  pack(text, "text-lzo.gmd", {"--compress"});
  EXPECT_LT(file_size("text-lzo.gmd") + text.size() / 2, file_size("text-raw.gmd"));

  const auto noise = sample_sectors(Content::Random, 320);
  pack(noise, "noise-raw.gmd");
  pack(noise, "noise-lzo.gmd", {"--compress"});
  EXPECT_EQ(file_size("noise-lzo.gmd"), file_size("noise-raw.gmd"));
}

struct RefusedSource {
  const char* name;
  std::uint64_t bytes;
  const char* message;
};

void PrintTo(const RefusedSource& c, std::ostream* out) { *out << c.name; }

class RefusedSourceTest : public CliTest, public ::testing::WithParamInterface<RefusedSource> {};

TEST_P(RefusedSourceTest, IsRefusedBeforeTheImageIsTouched) {
  const RefusedSource& source = GetParam();
  write_file("source.iso", {});
  std::filesystem::resize_file(path("source.iso"), source.bytes);  // sparse: costs no disk
  const std::vector<std::uint8_t> old_image{'o', 'l', 'd'};
  write_file("disc.gmd", old_image);

  const RunResult result = run_grelm({"pack", path("source.iso"), path("disc.gmd"), "--compress"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find(source.message), std::string::npos) << result.err;
  EXPECT_EQ(read_file("disc.gmd"), old_image);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RefusedSourceTest,
    ::testing::Values(RefusedSource{"Empty", 0, "is empty"},
                      RefusedSource{"LessThanASector", kSector - 1, "not a whole number"},
                      RefusedSource{"BlockAndAByte", image::kDataBlockSize + 1,
                                    "not a whole number"},
                      RefusedSource{"OneSectorTooMany", (image::kMaxSectors + 1ull) * kSector,
                                    "at most 2097152"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliTest, PackThatCannotWriteTheWholeImageFailsAndRemovesIt) {
  write_file("source.iso", sample_sectors(Content::Random, 2048));
  const RunResult result =
      run_grelm({"pack", path("source.iso"), path("disc.gmd")}, with_file_size_limit(1 << 20));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("grelm: writing " + path("disc.gmd") + " failed: File too large"),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(exists("disc.gmd"));
}

TEST_F(CliTest, UnpackThatCannotWriteTheOutputFailsAndRemovesIt) {
  pack(sample_sectors(Content::Random, 2048), "disc.gmd");
  const RunResult result =
      run_grelm({"unpack", path("disc.gmd"), path("out.iso")}, with_file_size_limit(1 << 20));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("failed: File too large"), std::string::npos) << result.err;
  EXPECT_FALSE(exists("out.iso"));
}

TEST_F(CliTest, UnpackStopsAtAnUnreadableBlockAndRemovesTheOutput) {
  pack(sample_sectors(Content::Text, 100), "disc.gmd", {"--compress"});
  // Cut the image inside block 2's record length: blocks 2 and 3 can no longer be read.
  std::filesystem::resize_file(path("disc.gmd"), record_offset("disc.gmd", 2) + 2);

  const RunResult result = run_grelm({"unpack", path("disc.gmd"), path("out.iso")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("block 2 of " + path("disc.gmd") + " is unreadable"), std::string::npos)
      << result.err;
  EXPECT_FALSE(exists("out.iso"));
}

TEST_F(CliTest, CommandsRefuseToOverwriteTheirOwnInput) {
  const auto source = sample_sectors(Content::Text, 33);
  pack(source, "disc.gmd");
  const auto image = read_file("disc.gmd");

  const RunResult pack_onto_source =
      run_grelm({"pack", path("disc.gmd.iso"), path("disc.gmd.iso")});
  EXPECT_EQ(pack_onto_source.exit_code, 1);
  EXPECT_NE(pack_onto_source.err.find("are the same file"), std::string::npos);
  EXPECT_EQ(read_file("disc.gmd.iso"), source);

  const RunResult unpack_onto_image = run_grelm({"unpack", path("disc.gmd"), path("disc.gmd")});
  EXPECT_EQ(unpack_onto_image.exit_code, 1);
  EXPECT_NE(unpack_onto_image.err.find("are the same file"), std::string::npos);
  EXPECT_EQ(read_file("disc.gmd"), image);
}

TEST_F(CliTest, ProgressIsDrawnOnATerminalOnly) {
  write_file("source.iso", sample_sectors(Content::Mixed, 100));
  const std::vector<std::string> pack_args{"pack", path("source.iso"), path("disc.gmd")};
  const std::vector<std::string> unpack_args{"unpack", path("disc.gmd"), path("out.iso")};

  for (const auto& args : {pack_args, unpack_args}) {
    const RunResult piped = run_grelm(args);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.err, "");

    const RunResult on_terminal = run_grelm(args, with_stderr_on_terminal());
    ASSERT_EQ(on_terminal.exit_code, 0) << on_terminal.err;
    EXPECT_NE(on_terminal.err.find("] 100%"), std::string::npos) << on_terminal.err;
  }
}

}  // namespace
}  // namespace grelm::cli_test
