// GRELM98 loaded into the I/O supervisor: start-up and the event sequence, the control requests
// with their buffer layouts, and the request routine's answers for every function.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "../grelmcore/test_image_files.h"
#include "facts/byte_order.h"
#include "facts/control_codes.h"
#include "grelmcore/cdaccess/toc_record.h"
#include "grelmcore/image/writer.h"
#include "ios/supervisor.h"
#include "platform/registry.h"

namespace grelm98 {
namespace {

using grelm::test::Bytes;
namespace image = grelm::image;

// Exercises the driver module through an IoSupervisor that has a physical drive at D and hands the
// driver letters from E on. boot() must come first, since the other helpers need the supervisor it
// creates. Two routes then lead in: control() sends numbered control requests with byte buffers,
// and submit() sends I/O requests to a letter's drive. Images are written to a scratch folder and
// inserted with request 101. The first I/O request after an insert is answered with a media change
// instead of data, which insert_ready() uses up for tests that want to read.
constexpr char kPhysicalLetter = 'D';

// Sectors of the physical drive from here on cannot be read.
constexpr std::uint32_t kFirstUnreadableSector = 100;

// A physical drive served by the host: every sector holds its own number, up to the sectors
// that cannot be read.
void physical_request(Iop* iop) {
  Ior& ior = iop->ior;
  // Set first, so whatever is not a plain read inside the readable range ends as not supported.
  ior.status = IORS_NOT_SUPPORTED;
  // A read must fit as a whole: sector 99 with count 1 passes (100 <= 100), while count 2 reaches
  // 101 and is refused without a partial transfer.
  if (ior.func == IOR_READ && (ior.flags & IORF_SCATTER_GATHER) == 0 &&
      ior.start_addr[0] + ior.xfer_count <= kFirstUnreadableSector) {
    auto* out = static_cast<std::uint8_t*>(ior.buffer_ptr);
    for (std::uint32_t i = 0; i < ior.xfer_count; ++i) {
      std::memset(out + i * 2048, static_cast<int>(ior.start_addr[0] + i), 2048);
    }
    ior.status = IORS_SUCCESS;
  }
  // Completes the request, whether served or refused. The pointer stands one past the newest
  // callback entry, so it is stepped back before the call.
  --iop->callback_ptr;
  iop->callback_ptr->routine(iop);
}

class DriverTest : public ::testing::Test {
 protected:
  // The registry's hives lie inside the system root, so this has to be set before a test writes a
  // setting or boots the driver.
  void SetUp() override { setenv("GRELM_SYSROOT", dir.file("root").c_str(), 1); }
  void TearDown() override {
    // The driver is torn down while its system root is still the scratch folder.
    supervisor.reset();
    unsetenv("GRELM_SYSROOT");
  }

  // Call before boot(). Without a count only the key is created, which lets a test tell a missing
  // value from a missing key.
  void want_drives(std::optional<std::uint32_t> count) {
    auto key = grelm::platform::RegistryKey::create(grelm::platform::Hive::LocalMachine,
                                                    "Software\\Tessal\\GrelmCD");
    ASSERT_TRUE(key);
    if (count) {
      ASSERT_TRUE(key->set_dword("NumDLWanted", *count));
    }
  }

  // Boots the driver with letters from E on and a physical drive at D.
  bool boot() {
    // Set again on each boot, because one test boots several times and expects E as the first
    // letter every time.
    next_letter = 'E';
    // After Z the counter has passed 'Z', and each further call gives '\0' for no letter.
    supervisor = std::make_unique<grelm::ios::IoSupervisor>(
        [this] { return next_letter <= 'Z' ? next_letter++ : '\0'; });
    Dcb physical{};
    physical.device_type = DCB_TYPE_CDROM;
    // These fields have fixed widths of 8, 16 and 4 bytes and no terminator; the product name ends
    // in a blank to fill its 16.
    std::memcpy(physical.vendor_id, "HL-DT-ST", 8);
    std::memcpy(physical.product_id, "DVDRAM GH24NSD1 ", 16);
    std::memcpy(physical.rev_level, "1.00", 4);
    // Three different numbers, so that IdentifyAnyDrive notices when two of them are swapped.
    physical.scsi_host_adapter = 1;
    physical.scsi_target = 2;
    physical.scsi_lun = 3;
    physical.block_size = 2048;
    supervisor->add_host_drive(physical, physical_request, kPhysicalLetter);
    std::string error;
    const bool loaded = supervisor->load_driver(GRELM98_MODULE, error);
    // ASSERT macros need a void function, so the result is returned as well and tests stop through
    // ASSERT_TRUE(boot()).
    EXPECT_TRUE(loaded) << error;
    return loaded;
  }

  // Valid only between a successful boot() and stop(), which empties the list.
  const grelm::ios::LoadedDriver& driver() const { return supervisor->drivers().front(); }

  // The control procedure's answer; the bytes it returned go to `returned` when given. With a
  // letter, the request runs one at a time with that drive's I/O, as the host sends it.
  std::uint32_t control(std::uint32_t code, const Bytes& in, Bytes& out,
                        std::uint32_t* returned = nullptr,
                        std::optional<char> letter = std::nullopt) {
    DiocParams params{};
    // A marker that differs from each count the tests expect, so a count the driver never wrote is
    // not mistaken for 0.
    std::uint32_t bytes = 0xDEAD;
    params.io_control_code = code;
    params.in_buffer = in.empty() ? nullptr : in.data();
    params.in_size = static_cast<std::uint32_t>(in.size());
    params.out_buffer = out.empty() ? nullptr : out.data();
    params.out_size = static_cast<std::uint32_t>(out.size());
    params.bytes_returned = &bytes;
    const std::uint32_t answer = supervisor->device_io_control(driver(), params, letter);
    if (returned != nullptr) *returned = bytes;
    return answer;
  }

  // The input of requests 105 and 106: three little-endian 32-bit fields with the letter at 0, the
  // first sector at 4 and the count at 8. For 'E', 30 and 3 the bytes at 0, 4 and 8 are 0x45, 0x1E
  // and 0x03, the others 0.
  static Bytes sector_request(char letter, std::uint32_t sector, std::uint32_t count = 1) {
    Bytes in(12, 0);
    grelm::store_le32(&in[0], static_cast<std::uint8_t>(letter));
    grelm::store_le32(&in[4], sector);
    grelm::store_le32(&in[8], count);
    return in;
  }

  // The letter takes the first four bytes as a 32-bit number, so `size` must be at least 4.
  static Bytes letter_buffer(char letter, std::size_t size) {
    Bytes buffer(size, 0);
    grelm::store_le32(buffer.data(), static_cast<std::uint8_t>(letter));
    return buffer;
  }

  // The driver's answer to the insert.
  std::uint32_t insert(char letter, const std::string& path) {
    // An insert carries its letter in the output buffer, because the path fills the whole input
    // buffer, without a terminator.
    Bytes out = letter_buffer(letter, 4);
    return control(101, Bytes(path.begin(), path.end()), out);
  }

  void eject(char letter) {
    Bytes none;
    control(102, letter_buffer(letter, 4), none);
  }

  // The image type a query reports, 0xFFFF for an empty drive; the output buffer too.
  std::uint16_t query(char letter, Bytes* out_buffer = nullptr) {
    // The letter goes into both buffers. The answer has the image type as 16 bits at offset 4 and
    // the table of contents from offset 6.
    Bytes out = letter_buffer(letter, 810);
    control(103, letter_buffer(letter, 810), out);
    if (out_buffer != nullptr) *out_buffer = out;
    return grelm::load_le16(&out[4]);
  }

  std::uint32_t submit(char letter, Ior& ior) {
    return supervisor->submit(supervisor->dcb_of_letter(letter), ior);
  }
  std::uint32_t simple(char letter, std::uint32_t func) {
    Ior ior{};
    ior.func = func;
    return submit(letter, ior);
  }
  std::uint32_t read(char letter, std::uint32_t first, std::uint32_t count, Bytes& out) {
    // Filled with 0xCC, so bytes the driver did not write differ from the zeros that some sectors
    // answer.
    out.assign(std::size_t{count} * 2048, 0xCC);
    Ior ior{};
    ior.func = IOR_READ;
    ior.start_addr[0] = first;
    ior.xfer_count = count;
    ior.buffer_ptr = out.data();
    return submit(letter, ior);
  }
  // An IOCTL on a buffer of 32 bytes; the status, with the buffer and return value.
  std::uint32_t ioctl(char letter, std::uint32_t function, std::uint32_t minor, Bytes& buffer,
                      std::uint32_t* ioctl_return = nullptr) {
    // Resizing keeps what the caller has put in, and several functions take their input from those
    // bytes.
    buffer.resize(32);
    Ior ior{};
    ior.func = IOR_GEN_IOCTL;
    ior.ioctl_function = function;
    ior.ioctl_control_param = minor;
    ior.ioctl_buffer_ptr = buffer.data();
    // Neither 0 nor 0x16, the two values the tests look for, so a return value left unwritten
    // shows.
    ior.ioctl_return = 0x77;
    const std::uint32_t status = submit(letter, ior);
    if (ioctl_return != nullptr) *ioctl_return = ior.ioctl_return;
    return status;
  }

  // Writes an image file and returns its path. Type 0 is a data image and type 1 an audio image;
  // the sectors go in as blocks of the size that belongs to the type, the last one possibly
  // shorter. Each call takes a new file name, so an image still in a drive is not overwritten. A
  // different `version` makes a file for the refusal test.
  std::string image_of(std::uint16_t type, const Bytes& sectors,
                       const std::array<std::uint8_t, image::kTocSize>& toc = {},
                       std::uint16_t version = image::kVersion) {
    image::ImageHeader header = image::make_image_header("t", "m", nullptr, 1);
    header.image_type = type;
    header.toc = toc;
    header.version = version;
    const std::string path = dir.file("image" + std::to_string(++images) + ".gmd");
    image::ImageWriter writer;
    EXPECT_TRUE(writer.begin_image(path.c_str(), header));
    const std::size_t block = image::block_size_of(type);
    for (std::size_t at = 0; at < sectors.size(); at += block) {
      writer.write_block(sectors.data() + at, std::min(block, sectors.size() - at));
    }
    EXPECT_TRUE(writer.finish_image(true));
    return path;
  }

  std::string data_image() {
    // Sectors 0 to 39, so 40 is the first one past the end in the tests below.
    return image_of(0, grelm::test::numbered_sectors(0, 40, image::kDataSectorSize));
  }
  std::string audio_image() {
    // Three tracks starting at sectors 0, 20 and 30, with the disc ending at 40; CdRomIoctls
    // checks these numbers as disc times.
    return image_of(1, grelm::test::numbered_sectors(0, 40, image::kAudioSectorSize),
                    grelm::test::raw_toc({0, 20, 30}, 40));
  }

  // Inserts and takes the first report of the change.
  void insert_ready(char letter, const std::string& path) {
    insert(letter, path);
    // A refused image reports a change as well, so this check alone does not prove that the image
    // was taken.
    ASSERT_EQ(simple(letter, IOR_MEDIA_CHECK), IORS_UNCERTAIN_MEDIA);
  }

  grelm::test::ScratchDir dir;
  int images = 0;
  char next_letter = 'E';
  // Declared last and so destroyed first, ahead of the letter counter its callback uses and the
  // scratch folder that holds the images.
  std::unique_ptr<grelm::ios::IoSupervisor> supervisor;
};

TEST_F(DriverTest, DrivesWantedComeFromTheRegistry) {
  struct Case {
    std::optional<std::uint32_t> wanted;
    bool key;
    std::size_t drives;
  };
  // No key, a key without the value and a value of 0 each give one drive.
  const Case cases[] = {{{}, false, 1}, {{}, true, 1},  {0, true, 1},
                        {3, true, 3},   {23, true, 22}, {24, true, 22}};
  for (const Case& c : cases) {
    // A new root for each case, so the setting of an earlier case is not found again.
    setenv("GRELM_SYSROOT", dir.file("root" + std::to_string(++images)).c_str(), 1);
    if (c.key) want_drives(c.wanted);
    ASSERT_TRUE(boot());
    // From E to Z there are 22 letters: a 23rd drive gets none and is dropped.
    EXPECT_EQ(driver().dcbs.size(), c.drives) << (c.wanted ? *c.wanted : 999);
    supervisor.reset();
  }
}

TEST_F(DriverTest, ConfiguredDrivesCarryTheirDescription) {
  want_drives(2);
  ASSERT_TRUE(boot());
  ASSERT_EQ(driver().dcbs.size(), 2u);
  for (std::uint32_t unit = 0; unit < 2; ++unit) {
    const Dcb* dcb = driver().dcbs[unit];
    EXPECT_EQ(dcb->device_type, DCB_TYPE_CDROM);
    // The mask checks only the bits that must be set and lets the others be anything.
    EXPECT_EQ(dcb->device_flags & 0x14004u, 0x14004u);
    EXPECT_EQ(dcb->max_xfer_len, 32768u);
    EXPECT_EQ(dcb->block_size, 2048u);
    EXPECT_EQ(dcb->apparent_blk_size, 2048u);
    EXPECT_EQ(dcb->max_sg_elements, 16);
    EXPECT_EQ(dcb->reports_media_change, 1);
    // Each drive carries its own unit number here, counted from 0.
    EXPECT_EQ(dcb->port_specific, unit);
    EXPECT_EQ(std::memcmp(dcb->vendor_id, "Tessal  ", 8), 0);
    EXPECT_EQ(std::memcmp(dcb->product_id, "Virtual CDROM   ", 16), 0);
    EXPECT_EQ(std::memcmp(dcb->rev_level, "0001", 4), 0);
    // The drive's chain holds a single entry.
    EXPECT_EQ(grelm::ios::IoSupervisor::state_of(dcb).calldown.size(), 1u);
    EXPECT_EQ(grelm::ios::IoSupervisor::state_of(dcb).calldown[0].demand_flags & 0x5F0904u,
              0x5F0904u);
  }
  EXPECT_EQ(grelm::ios::IoSupervisor::state_of(driver().dcbs[1]).letter, 'F');
}

TEST_F(DriverTest, ControlCodesOutsideTheProtocolFail) {
  ASSERT_TRUE(boot());
  // Two bytes are enough, as code 100 answers with one 16-bit number.
  Bytes out(2, 0);
  EXPECT_EQ(control(0, {}, out), 0u);
  EXPECT_EQ(control(100, {}, out), 0u);
  EXPECT_EQ(grelm::load_le16(out.data()), 152);
  // 99 and 107 lie just outside the codes 100 to 106 used in these tests. An unknown code answers
  // 1, where 0 and 100 answer 0.
  for (std::uint32_t code : {1u, 99u, 107u, 0x22008u}) EXPECT_EQ(control(code, {}, out), 1u);
}

TEST_F(DriverTest, InsertAnswersWhetherTheDriveTookTheImage) {
  ASSERT_TRUE(boot());
  EXPECT_EQ(insert('E', data_image()), grelm::drives::kAnswerDone);
  // D has a drive, but not one of this driver's, and Q has none; both get the same answer.
  EXPECT_EQ(insert(kPhysicalLetter, data_image()), grelm::drives::kAnswerImageRefused);
  EXPECT_EQ(insert('Q', data_image()), grelm::drives::kAnswerImageRefused);
}

TEST_F(DriverTest, InsertQueryAndEject) {
  ASSERT_TRUE(boot());
  EXPECT_EQ(query('E'), 0xFFFF);
  const auto toc = grelm::test::raw_toc({0, 20, 30}, 40);
  insert('E', audio_image());
  Bytes out;
  EXPECT_EQ(query('E', &out), 1);
  EXPECT_EQ(std::memcmp(&out[6], toc.data(), toc.size()), 0);

  eject('E');
  // query() would hand in zeros; this pattern shows which bytes the driver writes for an empty
  // drive.
  Bytes empty(810, 0x5A);
  grelm::store_le32(empty.data(), 'E');
  control(103, letter_buffer('E', 810), empty);
  EXPECT_EQ(grelm::load_le16(&empty[4]), 0xFFFF);
  EXPECT_EQ(empty[6], 0x5A) << "the table bytes of an empty drive stay as they were";
}

TEST_F(DriverTest, RequestsForOtherLettersChangeNothing) {
  ASSERT_TRUE(boot());
  // A physical drive, a letter without a drive, and a lower-case letter, which is not folded to
  // upper case.
  for (char letter : {kPhysicalLetter, 'Q', 'a'}) {
    insert(letter, data_image());
    Bytes out(810, 0x33);
    grelm::store_le32(out.data(), static_cast<std::uint8_t>(letter));
    control(103, letter_buffer(letter, 810), out);
    // Offset 4 is where the image type would have been written.
    EXPECT_EQ(out[4], 0x33) << letter;
  }
  // None of the inserts above may have landed in the virtual drive instead.
  EXPECT_EQ(query('E'), 0xFFFF);
}

TEST_F(DriverTest, ARefusedImageLeavesTheDriveEmptyAndChanged) {
  ASSERT_TRUE(boot());
  insert_ready('E', data_image());
  // The second check succeeds, so the change was used up and the changes seen below come from
  // later inserts.
  ASSERT_EQ(simple('E', IOR_MEDIA_CHECK), IORS_SUCCESS);

  Bytes bad = grelm::test::read_file(data_image());
  bad[900] = 0;      // in the index: still a valid header
  bad[858] ^= 0xFF;  // a wrong header check
  grelm::test::write_file(dir.file("bad.gmd"), bad);
  // Three reasons to refuse: a damaged header, another version number and a file that does not
  // exist.
  for (const std::string& path :
       {dir.file("bad.gmd"), image_of(0, Bytes(2048), {}, 151), dir.file("missing.gmd")}) {
    // A good image goes in first, so the refusal also has to remove a medium that was working.
    insert_ready('E', data_image());
    EXPECT_EQ(insert('E', path), grelm::drives::kAnswerImageRefused) << "the answer says so";
    EXPECT_EQ(query('E'), 0xFFFF) << path;
    Bytes sector;
    EXPECT_EQ(read('E', 16, 1, sector), IORS_UNCERTAIN_MEDIA) << "the change is reported once";
    EXPECT_EQ(read('E', 16, 1, sector), IORS_NO_MEDIA);
  }
  // Neither the replaced images nor the refused files may stay open.
  EXPECT_EQ(supervisor->vmm().open_files(), 0u);
}

TEST_F(DriverTest, InsertTakesThePathWithTheLengthGiven) {
  ASSERT_TRUE(boot());
  const std::string path = data_image();
  Bytes in(path.begin(), path.end());
  in.push_back('x');  // what follows the given length is not part of the path
  Bytes out = letter_buffer('E', 4);
  // Filled in by hand, because control() passes the whole vector and could not leave the last byte
  // out.
  DiocParams params{};
  params.io_control_code = 101;
  params.in_buffer = in.data();
  params.in_size = static_cast<std::uint32_t>(path.size());
  params.out_buffer = out.data();
  params.out_size = 4;
  supervisor->device_io_control(driver(), params, 'E');
  EXPECT_EQ(query('E'), 0);
  const Dcb* dcb = supervisor->dcb_of_letter('E');
  // The insert also marks the drive itself as changed, and the query just above does not clear
  // that mark.
  EXPECT_NE(dcb->device_flags & DCB_DEV_REMOVABLE, 0u);
  EXPECT_NE(dcb->device_flags & DCB_DEV_MEDIA_CHANGED, 0u);
  // Both low bits must be set; the others are not looked at.
  EXPECT_EQ(dcb->vrp->event_flags & 0x3u, 0x3u);
}

TEST_F(DriverTest, IdentifyAnyDrive) {
  ASSERT_TRUE(boot());
  Bytes out = letter_buffer('E', 40);
  control(104, letter_buffer('E', 40), out);
  // The answer keeps the letter at 0, followed by the vendor at 4, the product at 12 and the
  // revision at 28, in the same fixed widths as the drive's own fields.
  EXPECT_EQ(std::string(&out[4], &out[12]), "Tessal  ");
  EXPECT_EQ(std::string(&out[12], &out[28]), "Virtual CDROM   ");
  EXPECT_EQ(std::string(&out[28], &out[32]), "0001");

  out = letter_buffer(kPhysicalLetter, 40);
  control(104, letter_buffer(kPhysicalLetter, 40), out);
  EXPECT_EQ(std::string(&out[4], &out[12]), "HL-DT-ST");
  EXPECT_EQ(std::string(&out[12], &out[28]), "DVDRAM GH24NSD1 ");
  // The order here is adapter, LUN, target, unlike in boot(), so 1, 3, 2 is correct.
  EXPECT_EQ(out[32], 1);  // host adapter
  EXPECT_EQ(out[33], 3);  // LUN
  EXPECT_EQ(out[34], 2);  // target

  out = letter_buffer('Q', 40);
  control(104, letter_buffer('Q', 40), out);
  EXPECT_EQ(out[4], 0) << "a letter without a drive leaves the buffer alone";
}

TEST_F(DriverTest, ReadSectorThroughTheSupervisor) {
  ASSERT_TRUE(boot());
  // Room for four sectors, to show that request 105 delivers one and leaves the rest of the buffer
  // alone.
  Bytes out(4 * 2048, 0xEE);
  std::uint32_t returned = 0;
  EXPECT_EQ(control(105, sector_request(kPhysicalLetter, 77), out, &returned), 0u);
  EXPECT_EQ(returned, 2048u);
  // The physical drive fills each sector with its number, so the first and last byte are both 77.
  EXPECT_EQ(out[0], 77);
  EXPECT_EQ(out[2047], 77);
  EXPECT_EQ(out[2048], 0xEE);

  const Bytes sectors = grelm::test::numbered_sectors(0, 40, image::kDataSectorSize);
  // The change has to be used up first: this request reads through the drive's I/O, which would
  // answer with the media change.
  insert_ready('E', image_of(0, sectors));
  out.assign(2048, 0xEE);
  control(105, sector_request('E', 17), out, &returned);
  EXPECT_EQ(returned, 2048u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), sectors.begin() + 17 * 2048));
}

TEST_F(DriverTest, ASectorThatCannotBeReadDeliversNothing) {
  ASSERT_TRUE(boot());
  insert_ready('E', data_image());
  struct Case {
    char letter;
    std::uint32_t sector;
    std::size_t output;
  };
  // The first unreadable sector, one far beyond it, one past the image's end, an output one byte
  // too small and a letter without a drive.
  for (const Case c : {Case{kPhysicalLetter, kFirstUnreadableSector, 2048},
                       Case{kPhysicalLetter, kFirstUnreadableSector + 713, 2048},
                       Case{'E', 40, 2048},  // past the image's last sector
                       Case{kPhysicalLetter, 5, 2047}, Case{'Q', 5, 2048}}) {
    Bytes out(c.output, 0xEE);
    std::uint32_t returned = 1;
    // The request answers 0 even so; only the count of 0 bytes tells the caller that nothing was
    // read.
    EXPECT_EQ(control(105, sector_request(c.letter, c.sector), out, &returned), 0u);
    EXPECT_EQ(returned, 0u) << c.letter << " " << c.sector << " " << c.output;
  }
}

TEST_F(DriverTest, AShortBlockBeforeTheLastIsAFailedRead) {
  ASSERT_TRUE(boot());
  // When a file is written again in the second round, the drive holds the other image, so neither
  // is rewritten while inserted.
  for (const auto storage : {grelm::test::Storage::Raw, grelm::test::Storage::Compressed}) {
    const std::string data = dir.file("damaged-data.gmd");
    grelm::test::save_short_block_image(data, 0, 10, storage, false);
    insert_ready('E', data);
    Bytes out(2048, 0xEE);
    std::uint32_t returned = 1;
    EXPECT_EQ(control(105, sector_request('E', 3), out, &returned), 0u);
    EXPECT_EQ(returned, 0u) << "storage " << static_cast<int>(storage);
    // Here the same damage shows as a status; sector 33, read next, is unaffected.
    EXPECT_EQ(read('E', 3, 2, out), IORS_INCOMPLETE);
    EXPECT_EQ(read('E', 33, 1, out), IORS_SUCCESS);

    const std::string audio = dir.file("damaged-audio.gmd");
    grelm::test::save_short_block_image(audio, 1, 10, storage, false);
    insert('E', audio);
    out.assign(2 * 2352, 0xEE);
    returned = 1;
    control(106, sector_request('E', 3, 2), out, &returned);
    EXPECT_EQ(returned, 0u) << "storage " << static_cast<int>(storage);
    // Audio behaves alike: sectors 40 and 41 still come through in full after the failed read at
    // 3.
    control(106, sector_request('E', 40, 2), out, &returned);
    EXPECT_EQ(returned, 2u * 2352);
  }
}

TEST_F(DriverTest, SectorReadsOfTwoDrivesAtOnceKeepTheirOwnBytes) {
  ASSERT_TRUE(boot());
  // Sector k of the image holds the byte k + 128 where the physical drive's holds k.
  Bytes sectors(60 * 2048);
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    // Sector 10 holds 138 here and 10 on the physical drive. The highest value is 59 + 128 = 187,
    // which fits a byte, so no sector of one drive looks like one of the other.
    sectors[i] = static_cast<std::uint8_t>(i / 2048 + 128);
  }
  insert_ready('E', image_of(0, sectors));
  auto reader = [this](char letter, std::uint8_t offset, int& wrong) {
    for (std::uint32_t round = 0; round < 20000; ++round) {
      // Single reads of sectors 0, 1 and 6 of a virtual drive answer zeros.
      const std::uint32_t sector = 10 + round % 50;
      Bytes out(2048, 0);
      std::uint32_t returned = 0;
      // The letter keeps requests for one drive in turn while the two drives still run against
      // each other. Each round has its own buffer, so foreign bytes can only come from below.
      control(105, sector_request(letter, sector), out, &returned, letter);
      if (returned != 2048 ||
          std::count(out.begin(), out.end(), static_cast<std::uint8_t>(sector + offset)) != 2048) {
        ++wrong;
      }
    }
  };
  int wrong_physical = 0;
  int wrong_virtual = 0;
  // Each thread counts into its own variable, read only after both joins, so no lock is needed.
  std::thread physical(reader, kPhysicalLetter, 0, std::ref(wrong_physical));
  std::thread virtual_drive(reader, 'E', 128, std::ref(wrong_virtual));
  physical.join();
  virtual_drive.join();
  EXPECT_EQ(wrong_physical, 0);
  EXPECT_EQ(wrong_virtual, 0);
}

TEST_F(DriverTest, RawReadsOnlyFromAudioImages) {
  ASSERT_TRUE(boot());
  const Bytes in = sector_request('E', 30, 3);
  insert('E', data_image());
  Bytes out(3 * 2352, 0xEE);
  std::uint32_t returned = 1;
  // For a data image the request reports 0 bytes and leaves the output untouched.
  control(106, in, out, &returned);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(out, Bytes(3 * 2352, 0xEE));

  const Bytes frames = grelm::test::numbered_sectors(0, 40, image::kAudioSectorSize);
  // No media check in between: request 106 delivers while the change is still unreported, where
  // read() would answer IORS_UNCERTAIN_MEDIA.
  insert('E', image_of(1, frames, grelm::test::raw_toc({0}, 40)));
  control(106, in, out, &returned);
  EXPECT_EQ(returned, 3u * 2352);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), frames.begin() + 30 * 2352));
  // Sector 40 does not exist: the read ends there and says so.
  out.assign(3 * 2352, 0xEE);
  // Sectors 39 to 41 are asked for and only 39 exists, so one sector of 2352 bytes comes back.
  control(106, sector_request('E', 39, 3), out, &returned);
  EXPECT_EQ(returned, 2352u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2352, frames.begin() + 39 * 2352));
  // Never more than the output holds.
  out.assign(2 * 2352 + 100, 0xEE);
  control(106, in, out, &returned);
  EXPECT_EQ(returned, 2u * 2352);
  EXPECT_EQ(out.back(), 0xEE);
}

TEST_F(DriverTest, MediaChecksReportAChangeOnce) {
  ASSERT_TRUE(boot());
  // Each function has to report the change and use it up by itself, hence a new insert for each
  // one.
  for (std::uint32_t func : {IOR_MEDIA_CHECK, IOR_MEDIA_CHECK_RESET, IOR_COMPUTE_GEOM}) {
    // From the second round on this removes a real image. An eject leaves no change to report: the
    // next check says not ready at once.
    eject('E');
    EXPECT_EQ(simple('E', func), IORS_NOT_READY);
    insert('E', data_image());
    EXPECT_EQ(simple('E', func), IORS_UNCERTAIN_MEDIA);
    EXPECT_EQ(simple('E', func), IORS_SUCCESS);
  }
}

TEST_F(DriverTest, LocksCountAndHoldTheMedium) {
  ASSERT_TRUE(boot());
  insert_ready('E', data_image());
  EXPECT_EQ(simple('E', IOR_UNLOCK_MEDIA), IORS_SUCCESS);  // stays at 0
  // Two locks need two unlocks; after the first unlock the eject is still refused.
  simple('E', IOR_LOCK_MEDIA);
  simple('E', IOR_LOCK_MEDIA);
  EXPECT_EQ(simple('E', IOR_EJECT_MEDIA), IORS_LOCKED);
  simple('E', IOR_UNLOCK_MEDIA);
  EXPECT_EQ(simple('E', IOR_EJECT_MEDIA), IORS_LOCKED);
  simple('E', IOR_UNLOCK_MEDIA);
  EXPECT_EQ(simple('E', IOR_EJECT_MEDIA), IORS_SUCCESS);
  EXPECT_EQ(query('E'), 0xFFFF);

  // The drive is empty now, yet locks still count. Capped at 255, the count is 1 after 254
  // unlocks, so one more frees the drive. Without a cap 46 would be left and the last eject would
  // fail; wrapping at 256 would leave 44, and the unlocks would reach 0 too early.
  for (int i = 0; i < 300; ++i) simple('E', IOR_LOCK_MEDIA);
  for (int i = 0; i < 254; ++i) simple('E', IOR_UNLOCK_MEDIA);
  EXPECT_EQ(simple('E', IOR_EJECT_MEDIA), IORS_LOCKED) << "the count stopped at 255";
  simple('E', IOR_UNLOCK_MEDIA);
  EXPECT_EQ(simple('E', IOR_EJECT_MEDIA), IORS_SUCCESS);
}

TEST_F(DriverTest, ReadsOfADataImage) {
  ASSERT_TRUE(boot());
  const Bytes sectors = grelm::test::numbered_sectors(0, 40, image::kDataSectorSize);
  Bytes out;
  EXPECT_EQ(read('E', 16, 1, out), IORS_NO_MEDIA);
  insert('E', image_of(0, sectors));
  // A read reports the change too, in place of data, and the same read then succeeds.
  EXPECT_EQ(read('E', 16, 1, out), IORS_UNCERTAIN_MEDIA);
  EXPECT_EQ(read('E', 16, 1, out), IORS_SUCCESS);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), sectors.begin() + 16 * 2048));
  // A single-sector read of one of these answers zeros, whatever the image holds there.
  for (std::uint32_t zero_sector : {0u, 1u, 6u}) {
    EXPECT_EQ(read('E', zero_sector, 1, out), IORS_SUCCESS);
    EXPECT_EQ(out, Bytes(2048, 0)) << zero_sector;
  }
  // The same sector 0 within a longer read comes from the image, so the zeros belong to single
  // reads only.
  EXPECT_EQ(read('E', 0, 2, out), IORS_SUCCESS);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), sectors.begin()));
  // Sectors 38 to 40, of which the last does not exist.
  EXPECT_EQ(read('E', 38, 3, out), IORS_INCOMPLETE);

  Ior refused{};
  refused.func = IOR_READ;
  refused.flags = IORF_REFUSED_READ;
  refused.xfer_count = 1;
  refused.buffer_ptr = out.data();
  EXPECT_EQ(submit('E', refused), IORS_NOT_SUPPORTED);
}

TEST_F(DriverTest, ScatterGatherReads) {
  ASSERT_TRUE(boot());
  const Bytes sectors = grelm::test::numbered_sectors(0, 40, image::kDataSectorSize);
  insert_ready('E', image_of(0, sectors));
  Bytes a(3 * 2048), b(2 * 2048);
  // The entry with count 0 ends the list. Lengths come from the entries, so xfer_count stays 0;
  // from sector 10 on, `a` receives 10 to 12 and `b` receives 13 and 14.
  SgDescriptor list[] = {{3, a.data()}, {2, b.data()}, {0, nullptr}};
  Ior ior{};
  ior.func = IOR_READ;
  ior.flags = IORF_SCATTER_GATHER;
  ior.start_addr[0] = 10;
  ior.buffer_ptr = list;
  EXPECT_EQ(submit('E', ior), IORS_SUCCESS);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), sectors.begin() + 10 * 2048));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), sectors.begin() + 13 * 2048));

  // The first element takes 36 to 38, the second needs 39 and 40, and 40 is missing.
  ior.start_addr[0] = 36;  // the second element runs past the image
  EXPECT_EQ(submit('E', ior), IORS_INCOMPLETE);
}

TEST_F(DriverTest, AudioImagesHaveNoDataSectors) {
  ASSERT_TRUE(boot());
  insert_ready('E', audio_image());
  Bytes out;
  EXPECT_EQ(read('E', 16, 1, out), IORS_NO_DATA_SECTORS);
  // Sector 0 would answer zeros on a data image; the check for audio comes before that.
  EXPECT_EQ(read('E', 0, 1, out), IORS_NO_DATA_SECTORS);
}

TEST_F(DriverTest, OtherFunctions) {
  ASSERT_TRUE(boot());
  struct Case {
    std::uint32_t func;
    std::uint32_t empty;
    std::uint32_t loaded;
  };
  // The first four answer the same with or without a medium. For the last three an empty drive
  // comes first, and only a loaded one says that the function is not supported.
  const Case cases[] = {
      {35, IORS_SUCCESS, IORS_SUCCESS},
      {IOR_SCSI_PASS_THROUGH, IORS_NOT_SUPPORTED, IORS_NOT_SUPPORTED},
      {IOR_SCSI_REQUEST, IORS_NOT_SUPPORTED, IORS_NOT_SUPPORTED},
      {43, IORS_NOT_SUPPORTED, IORS_NOT_SUPPORTED},
      {IOR_WRITE, IORS_NO_MEDIA, IORS_NOT_SUPPORTED},
      {IOR_FORMAT, IORS_NO_MEDIA, IORS_NOT_SUPPORTED},
      {200, IORS_NO_MEDIA, IORS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) EXPECT_EQ(simple('E', c.func), c.empty) << c.func;
  // The whole table runs on the empty drive before this, since nothing below takes the image out
  // again.
  insert_ready('E', data_image());
  for (const Case& c : cases) EXPECT_EQ(simple('E', c.func), c.loaded) << c.func;
}

TEST_F(DriverTest, IoctlsOnAnEmptyOrChangedDrive) {
  ASSERT_TRUE(boot());
  Bytes buffer;
  std::uint32_t ret = 0;
  // A failed IOCTL also sets the return value to 0x16, and a successful one sets it to 0.
  EXPECT_EQ(ioctl('E', 0xCD00, 0, buffer, &ret), IORS_NOT_SUPPORTED);
  EXPECT_EQ(ret, 0x16u);
  insert('E', data_image());
  EXPECT_EQ(ioctl('E', 0xCD00, 0, buffer, &ret), IORS_UNCERTAIN_MEDIA);
  EXPECT_EQ(ioctl('E', 0xCD00, 0, buffer, &ret), IORS_SUCCESS);
  EXPECT_EQ(ret, 0u);
}

TEST_F(DriverTest, CdRomIoctls) {
  ASSERT_TRUE(boot());
  insert_ready('E', audio_image());
  // The 0xAA filling differs from the values expected below, so a field the driver skipped is
  // noticed.
  Bytes buffer(32, 0xAA);
  std::uint32_t ret = 0;
  EXPECT_EQ(ioctl('E', 0xCD02, 0, buffer), IORS_SUCCESS);
  EXPECT_EQ(grelm::load_le32(&buffer[0]), 0u);
  EXPECT_EQ(grelm::load_le32(&buffer[4]), 0x794u);

  for (std::uint32_t mode : {0u, 1u}) {
    // The mode goes in at offset 4 and the sector size comes back at offset 8: 2048 for mode 0,
    // 2352 for mode 1.
    grelm::store_le32(&buffer[4], mode);
    EXPECT_EQ(ioctl('E', 0xCD03, 0, buffer), IORS_SUCCESS);
    EXPECT_EQ(grelm::load_le32(&buffer[8]), mode == 0 ? 2048u : 2352u);
  }

  std::fill(buffer.begin(), buffer.end(), 0xAA);
  // Byte 18 is input: 0xFF is accepted here, and the 5 tried further down is refused.
  buffer[18] = 0xFF;
  EXPECT_EQ(ioctl('E', 0xCD0B, 0, buffer), IORS_SUCCESS);
  // The first and last track numbers, 1 and 3, followed by the end of the disc with frames in the
  // low byte and seconds above it.
  EXPECT_EQ(grelm::load_le32(&buffer[4]), 1u);
  EXPECT_EQ(grelm::load_le32(&buffer[8]), 3u);
  EXPECT_EQ(grelm::load_le32(&buffer[12]), 0x00000228u);  // LBA 40 + 150 = 0:02:40
  EXPECT_EQ(grelm::load_le32(&buffer[20]), 0u);

  std::fill(buffer.begin(), buffer.end(), 0xAA);
  buffer[18] = 5;
  EXPECT_EQ(ioctl('E', 0xCD0B, 0, buffer, &ret), IORS_NOT_SUPPORTED);
  EXPECT_EQ(ret, 0x16u);
  // Even a refused request clears these fields, which held 0xAA before the call.
  EXPECT_EQ(grelm::load_le32(&buffer[0]), 0u);
  EXPECT_EQ(buffer[16], 0);
  EXPECT_EQ(buffer[17], 0);
  EXPECT_EQ(buffer[19], 0);

  struct Track {
    std::uint32_t number;
    bool ok;
    std::uint32_t red_book;
  };
  // Disc times are the start plus 150 frames, at 75 a second: track 2 starts at 20, so 170 frames
  // are 2 seconds and 20 frames, 0x0214. Numbers 0 and 4 lie just outside the three tracks.
  for (const Track& t : {Track{0, false, 0}, Track{1, true, 0x00000200}, Track{2, true, 0x00000214},
                         Track{3, true, 0x0000021E}, Track{4, false, 0}}) {
    std::fill(buffer.begin(), buffer.end(), 0);
    grelm::store_le32(&buffer[4], t.number);
    EXPECT_EQ(ioctl('E', 0xCD0C, 0, buffer), t.ok ? IORS_SUCCESS : IORS_NOT_SUPPORTED) << t.number;
    if (!t.ok) continue;
    EXPECT_EQ(grelm::load_le32(&buffer[8]), t.red_book) << t.number;
    EXPECT_EQ(buffer[12], 0x30 | 0x10);
  }

  std::fill(buffer.begin(), buffer.end(), 0xAA);
  EXPECT_EQ(ioctl('E', 0x440D, 0x66, buffer), IORS_SUCCESS);
  // The label takes 11 bytes from offset 6 and the file system name 8 bytes from offset 17, both
  // padded with NULs.
  EXPECT_EQ(std::memcmp(&buffer[6], "Audio CD\0\0\0", 11), 0);
  EXPECT_EQ(std::memcmp(&buffer[17], "CDFS\0\0\0\0", 8), 0);
  EXPECT_EQ(buffer[0], 0xAA) << "level and serial number stay";
  EXPECT_EQ(ioctl('E', 0x4411, 0x66, buffer), IORS_SUCCESS);
  // The minor code counts as well: 0x66 was accepted for the same function just above.
  EXPECT_EQ(ioctl('E', 0x4411, 0x65, buffer), IORS_NOT_SUPPORTED);
  EXPECT_EQ(ioctl('E', 0x1234, 0, buffer), IORS_NOT_SUPPORTED);
}

TEST_F(DriverTest, DataImagesRefuseAudioIoctls) {
  ASSERT_TRUE(boot());
  insert_ready('E', data_image());
  Bytes buffer(32, 0);
  // Track 1 is a valid number on the audio image, so the refusal comes from the image type.
  grelm::store_le32(&buffer[4], 1);
  EXPECT_EQ(ioctl('E', 0xCD0C, 0, buffer), IORS_NOT_SUPPORTED);
  EXPECT_EQ(ioctl('E', 0x440D, 0x66, buffer), IORS_NOT_SUPPORTED);
  // The request for the track range, unlike the one for a single track, works on data images too.
  EXPECT_EQ(ioctl('E', 0xCD0B, 0, buffer), IORS_SUCCESS);
}

TEST_F(DriverTest, StopClosesImagesAndUnloads) {
  want_drives(2);
  ASSERT_TRUE(boot());
  insert('E', data_image());
  insert('F', audio_image());
  EXPECT_EQ(supervisor->vmm().open_files(), 2u);
  // Nothing was ejected, so stop() itself has to close both files, unload the driver and give up
  // its letters.
  supervisor->stop();
  EXPECT_EQ(supervisor->vmm().open_files(), 0u);
  EXPECT_TRUE(supervisor->drivers().empty());
  EXPECT_EQ(supervisor->dcb_of_letter('E'), nullptr);
}

}  // namespace
}  // namespace grelm98
