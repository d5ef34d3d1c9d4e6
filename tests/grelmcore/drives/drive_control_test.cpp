// gm_insert, gm_eject and gm_filled: which letters get requests, and what the requests carry.
#include <gtest/gtest.h>

#include <string>

#include "facts/byte_order.h"
#include "grelmcore/grelmcore.h"
#include "tests/grelmcore/drives/drives_fixture.h"

namespace grelm::drives::testing {
namespace {

// Drives gm_insert, gm_eject and gm_filled against the fake driver and looks at both the return
// value and the requests that arrived. The class of the letter decides first: only a virtual drive
// gets a request, and any other letter is answered without one. Most tests run on both platforms
// and take the request codes from platform_requests, while those that check exact buffers skip
// themselves on the other platform. A folder opened for the user shows up in the shell log, which
// must stay empty after a failed insert.
constexpr char kImage[] = "/images/disc.gmd";

// On the running platform.
struct Requests {
  std::uint32_t insert;
  std::uint32_t eject;
  std::uint32_t query;
};

// Goes by the platform the library was loaded with, since that one decides which codes it sends.
Requests platform_requests() {
  if (loaded_platform() == platform::PlatformId::WindowsNt) return {0x22008, 0x2200C, 0x22014};
  return {101, 102, 103};
}

// C a hard disk, D a physical CD-ROM drive, E a virtual drive, F free.
class AnyPlatformDrivesControlTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    physical_cdrom('D');
    virtual_drive('E');
    start_driver();
  }

  // Counts all requests with this code since the driver started, so a test that expects one must
  // not cause others before.
  std::size_t sent(std::uint32_t code) { return driver().requests(code).size(); }
};

TEST_F(AnyPlatformDrivesControlTest, InsertGoesToAVirtualDrive) {
  EXPECT_EQ(gm_filled('E'), 0);
  EXPECT_EQ(gm_insert('E', kImage, 0), 1);
  EXPECT_EQ(sent(platform_requests().insert), 1u);
  EXPECT_EQ(driver().image_type('E'), kDataImage);
  EXPECT_EQ(gm_filled('E'), 1);
  EXPECT_EQ(shell_launches(), "") << "no folder opened unless asked";
}

TEST_F(AnyPlatformDrivesControlTest, InsertOpensTheDrivesFolderWhenAsked) {
  EXPECT_EQ(gm_insert('E', kImage, 1), 1);
  // A log line is the command, a tab, its argument and a newline; the argument is the drive's
  // mount point, not the image's folder.
  EXPECT_EQ(shell_launches(), "xdg-open\t" + mount_point('E').string() + "\n");
}

TEST_F(AnyPlatformDrivesControlTest, InsertIntoAnyOtherLetterSendsNothing) {
  for (const std::int32_t letter :
       {std::int32_t{'C'}, std::int32_t{'D'}, std::int32_t{'F'}, std::int32_t{'e'}, 0}) {
    // The last argument asks for the folder to be opened, so the empty log below shows that a
    // refused insert opens nothing.
    EXPECT_EQ(gm_insert(letter, kImage, 1), 0) << letter;
  }
  EXPECT_EQ(gm_insert('E', nullptr, 1), 0);
  EXPECT_EQ(sent(platform_requests().insert), 0u);
  EXPECT_EQ(shell_launches(), "");
}

TEST_F(AnyPlatformDrivesControlTest, EjectEmptiesAVirtualDrive) {
  // Sets the image in the fake driver directly, so the test of eject does not depend on gm_insert.
  driver().set_image_type('E', kAudioImage);
  EXPECT_EQ(gm_filled('E'), 1);
  EXPECT_EQ(gm_eject('E'), 1);
  EXPECT_EQ(sent(platform_requests().eject), 1u);
  EXPECT_EQ(gm_filled('E'), 0);
}

TEST_F(AnyPlatformDrivesControlTest, EjectOfAPhysicalDriveSucceedsAndSendsNothing) {
  // A physical drive counts as ejected without any request, unlike a hard disk or a free letter,
  // which fail in the next test.
  EXPECT_EQ(gm_eject('D'), 1);
  EXPECT_EQ(sent(platform_requests().eject), 0u);
}

TEST_F(AnyPlatformDrivesControlTest, EjectOfOtherLettersFails) {
  EXPECT_EQ(gm_eject('C'), 0);
  EXPECT_EQ(gm_eject('F'), 0);
  EXPECT_EQ(sent(platform_requests().eject), 0u);
}

TEST_F(AnyPlatformDrivesControlTest, FilledAsksOnlyVirtualDrives) {
  EXPECT_EQ(gm_filled('D'), 0);
  EXPECT_EQ(gm_filled('F'), 0);
  EXPECT_EQ(gm_filled('C'), 0);
  EXPECT_EQ(sent(platform_requests().query), 0u);
  EXPECT_EQ(gm_filled('E'), 0);
  const std::vector<ReceivedRequest> queries = driver().requests(platform_requests().query);
  ASSERT_EQ(queries.size(), 1u);
  // The query carries 810 bytes, all zero after the letter, and the same contents go in as input
  // and as output.
  std::vector<std::uint8_t> expected(810);
  expected[0] = 'E';
  EXPECT_EQ(queries[0].input, expected);
  EXPECT_EQ(queries[0].output, expected);
}

TEST_F(AnyPlatformDrivesControlTest, WithoutTheDriverNothingIsSentAndEjectStillSucceeds) {
  stop_driver();
  // Without the driver E is classed as a physical drive (1). That explains the rest: insert and
  // filled refuse such a drive, while eject reports success without sending.
  EXPECT_EQ(gm_get_type('E'), 1);
  EXPECT_EQ(gm_insert('E', kImage, 1), 0);
  EXPECT_EQ(gm_eject('E'), 1);
  EXPECT_EQ(gm_filled('E'), 0);
  EXPECT_EQ(shell_launches(), "");
}

TEST_F(AnyPlatformDrivesControlTest, RelativeImagePathsAreSentAbsolute) {
  EXPECT_EQ(gm_insert('E', "images/disc.gmd", 0), 1);
  // The driver does not share the caller's working directory, so the path is completed before it
  // is sent.
  const std::string expected = (std::filesystem::current_path() / "images/disc.gmd").string();
  if (loaded_platform() == platform::PlatformId::WindowsNt) {
    const std::string units = driver().inserted_path('E');
    ASSERT_EQ(units.size(), 2 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // On NT the path comes back as raw UTF-16 bytes, two for each character, with the low byte
      // first. Comparing the even positions is enough for an ASCII path.
      EXPECT_EQ(units[2 * i], expected[i]);
    }
  } else {
    EXPECT_EQ(driver().inserted_path('E'), expected);
  }
}

using Win9xDrivesInsertTest = AnyPlatformDrivesControlTest;

TEST_F(Win9xDrivesInsertTest, InsertSendsThePathAndTheLetterInTheOutput) {
  // The alias names the fixture for all platforms, which does not skip by itself, so the test has
  // to.
  if (loaded_platform() != platform::PlatformId::Windows9x) GTEST_SKIP() << "9x only";
  EXPECT_EQ(gm_insert('E', kImage, 0), 1);
  const std::vector<ReceivedRequest> inserts = driver().requests(101);
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(std::string(inserts[0].input.begin(), inserts[0].input.end()), kImage)
      << "the path's length, without its zero";
  // On 9x the input holds nothing but the path, so the letter travels in the output buffer; eject
  // below sends it as input and has no output.
  EXPECT_EQ(inserts[0].output, (std::vector<std::uint8_t>{'E', 0, 0, 0}));
  EXPECT_EQ(driver().inserted_path('E'), kImage);

  EXPECT_EQ(gm_eject('E'), 1);
  const std::vector<ReceivedRequest> ejects = driver().requests(102);
  ASSERT_EQ(ejects.size(), 1u);
  EXPECT_EQ(ejects[0].input, (std::vector<std::uint8_t>{'E', 0, 0, 0}));
  EXPECT_TRUE(ejects[0].output.empty());
}

using NtDrivesInsertTest = AnyPlatformDrivesControlTest;

// The NT insert buffer's path, as code units.
std::u16string path_units(const ReceivedRequest& request) {
  std::u16string units;
  // Starts after the four bytes of the letter. A full buffer of 514 bytes gives (514 - 4) / 2 =
  // 255 units, zeros included.
  for (std::size_t offset = 4; offset + 1 < request.input.size(); offset += 2) {
    units.push_back(static_cast<char16_t>(load_le16(&request.input[offset])));
  }
  return units;
}

TEST_F(NtDrivesInsertTest, PathOf255CharactersFillsTheBufferExactly) {
  if (loaded_platform() != platform::PlatformId::WindowsNt) GTEST_SKIP() << "NT only";
  // The slash and 254 letters make 255 units, the most that fits.
  const std::string path = "/" + std::string(254, 'p');
  EXPECT_EQ(gm_insert('E', path.c_str(), 0), 1);
  const std::vector<ReceivedRequest> inserts = driver().requests(0x22008);
  ASSERT_EQ(inserts.size(), 1u);
  ASSERT_EQ(inserts[0].input.size(), 514u);
  EXPECT_EQ(inserts[0].input, inserts[0].output);
  EXPECT_EQ(load_le32(inserts[0].input.data()), static_cast<std::uint32_t>('E'));
  EXPECT_EQ(path_units(inserts[0]), std::u16string(path.begin(), path.end()))
      << "no terminating zero";
}

TEST_F(NtDrivesInsertTest, LongerPathIsNotSentCut) {
  if (loaded_platform() != platform::PlatformId::WindowsNt) GTEST_SKIP() << "NT only";
  const std::string path = "/" + std::string(255, 'p');
  // One unit too many makes the insert fail outright, since a shortened path would name another
  // image. The folder was asked for and must stay closed too.
  EXPECT_EQ(gm_insert('E', path.c_str(), 1), 0);
  EXPECT_TRUE(driver().requests(0x22008).empty());
  EXPECT_EQ(shell_launches(), "");
}

// A Latin-1 name would arrive with U+FFFD in it, naming another file.
TEST_F(NtDrivesInsertTest, PathThatIsNotUtf8IsNotSent) {
  if (loaded_platform() != platform::PlatformId::WindowsNt) GTEST_SKIP() << "NT only";
  EXPECT_EQ(gm_insert('E', "/Bilder/\xE9t\xE9.gmd", 1), 0);
  EXPECT_TRUE(driver().requests(0x22008).empty());
  EXPECT_EQ(shell_launches(), "");
}

TEST_F(NtDrivesInsertTest, PathTravelsAsUtf16WithZerosAfterIt) {
  if (loaded_platform() != platform::PlatformId::WindowsNt) GTEST_SKIP() << "NT only";
  EXPECT_EQ(gm_insert('E', "/Bilder/\xC3\xA9t\xC3\xA9 \xF0\x9F\x92\xBF.gmd", 0), 1);
  const std::vector<ReceivedRequest> inserts = driver().requests(0x22008);
  ASSERT_EQ(inserts.size(), 1u);
  std::u16string expected = u"/Bilder/\u00E9t\u00E9 \U0001F4BF.gmd";
  // path_units returns the whole buffer, so the expected text is padded with zeros to the same 255
  // units.
  expected.resize(255, u'\0');
  EXPECT_EQ(path_units(inserts[0]), expected);
}

}  // namespace
}  // namespace grelm::drives::testing
