// Emulated discs for the job dialog tests.
#include "tests/grelmdesk/jobs/job_fixture.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace grelmdesk::testing {
namespace {

// The helpers write CUE sheets and BIN files into the test's folder and bind each sheet to a drive
// letter, so the CD layer sees a disc. A data disc carries a single meaningful sector, an audio
// disc holds no written content, and both reach their full length by resizing the file. Binding a
// letter comes last in each, after the image is in place, and the test then calls ready() to start
// the layer over the new letters. The wait at the end is how tests receive results from a job's
// worker.
std::string msf(std::uint32_t lba) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", lba / 4500, lba / 75 % 60, lba % 75);
  return text;
}

}  // namespace

void JobTest::attach_sheet(char letter, const std::string& name, const std::string& sheet) {
  const std::filesystem::path cue = folder() / (name + ".cue");
  std::ofstream(cue) << sheet;
  // Tests write images here, and a folder that is already present causes no error.
  std::filesystem::create_directories(default_folder());
  grelm::platform::assign_drive_letter(*grelm::platform::DriveLetter::from_char(letter),
                                       {grelm::platform::DriveKind::EmulatedCdrom, cue});
}

void JobTest::attach_data_disc(char letter, std::uint32_t sectors, const std::string& label) {
  const std::string name = std::string("data-") + letter;
  const std::filesystem::path bin = folder() / (name + ".bin");
  {
    // The inner scope closes the stream, which flushes the descriptor before the file is resized
    // by path.
    std::ofstream out(bin, std::ios::binary);
    std::string descriptor(2048, '\0');
    descriptor[0] = 1;
    descriptor.replace(1, 6, "CD001\x01");
    // Appending 32 spaces and cutting at 32 pads short labels and truncates long ones: "DISC" gets
    // 28 spaces. The field thus keeps its width and the descriptor its 2,048 bytes.
    descriptor.replace(40, 32, (label + std::string(32, ' ')).substr(0, 32));
    out.seekp(16 * 2048);
    out.write(descriptor.data(), static_cast<std::streamsize>(descriptor.size()));
  }
  // Growing the file fills the rest with zeros. A count below 17 would cut off the descriptor,
  // which occupies sector 16.
  std::filesystem::resize_file(bin, std::uintmax_t{sectors} * 2048);
  attach_sheet(letter, name,
               "FILE \"" + name + ".bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
}

void JobTest::attach_audio_disc(char letter, const std::vector<std::uint32_t>& starts,
                                std::uint32_t lead_out) {
  // The letter is part of the file name, so discs on different letters do not overwrite each
  // other.
  const std::string name = std::string("audio-") + letter;
  std::string sheet = "FILE \"" + name + ".bin\" BINARY\n";
  for (std::size_t t = 0; t < starts.size(); ++t) {
    char track[24];
    std::snprintf(track, sizeof track, "%02u", static_cast<unsigned>(t + 1));
    // Index times count from the start of the BIN file without the 150-frame lead-in: LBA 203,120
    // becomes 45:08:20, two seconds less than its time on the disc.
    sheet += std::string("  TRACK ") + track + " AUDIO\n    INDEX 01 " + msf(starts[t]) + "\n";
  }
  std::ofstream(folder() / (name + ".bin"), std::ios::binary);
  // Audio sectors take 2,352 bytes, and the file's length is what places the lead-out, as the
  // sheet has no entry for it.
  std::filesystem::resize_file(folder() / (name + ".bin"), std::uintmax_t{lead_out} * 2352);
  attach_sheet(letter, name, sheet);
}

void JobTest::attach_audio_tracks(char letter, const std::vector<std::uint32_t>& lengths) {
  std::vector<grelm::platform::testing::TrackSpec> tracks;
  for (const std::uint32_t length : lengths) {
    tracks.push_back({"AUDIO", length});
  }
  attach(letter, tracks);
  // This path does not go through attach_sheet, so the default folder has to be made here.
  std::filesystem::create_directories(default_folder());
}

bool JobTest::wait_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested before the deadline, so one that already holds succeeds without
  // processing events.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    // Results queued for this thread are delivered only while its events are processed; a plain
    // sleep would never see them. The short sleep after it yields time to the worker.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace grelmdesk::testing
