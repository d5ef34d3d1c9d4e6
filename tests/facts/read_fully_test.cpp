// Complete reads and writes: what they read, where they stop and why, over scripted reads that
// come back short, interrupted or failing, and over real files, pipes and directories.
#include "facts/read_fully.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "facts/unique_fd.h"
#include "tests/platform/case_name.h"

namespace grelm {
namespace {

// One answer of a scripted read: a count of bytes, or -1 with that errno.
struct Answer {
  ssize_t count;
  int error = 0;
};

// The answers are the script that the fake read plays back in order. The last three fields are the
// result expected for a buffer of ten bytes.
struct ScriptCase {
  const char* name;
  std::vector<Answer> answers;
  std::size_t count;
  ReadStop stop;
  int error;
};

class ScriptedRead : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptedRead, StopsWhereTheAnswersSay) {
  const std::string source = "0123456789";
  // The start is not zero, so a read that asked for its place in the buffer instead of its place
  // in the source would show in asked_at. The lambda subtracts it again to index the source.
  constexpr std::uint64_t kStart = 100;
  std::vector<std::uint64_t> asked_at;
  std::size_t next = 0;
  const auto read_some = [&](std::uint8_t* data, std::size_t size, off_t at) -> ssize_t {
    asked_at.push_back(static_cast<std::uint64_t>(at));
    // at() throws when the code under test reads more often than the script has answers, so an
    // extra read fails the test instead of running past the vector.
    const Answer answer = GetParam().answers.at(next++);
    if (answer.count < 0) {
      // The fake fails as read(2) does, with -1 and the reason in errno, which is set last so that
      // nothing can change it before the caller looks.
      errno = answer.error;
      return -1;
    }
    const auto taken = std::min(size, static_cast<std::size_t>(answer.count));
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at - kStart), taken, data);
    return static_cast<ssize_t>(taken);
  };
  std::array<std::uint8_t, 10> out{};
  const ReadResult read = read_fully_with(read_some, kStart, out);
  EXPECT_EQ(read.count, GetParam().count);
  EXPECT_EQ(read.stop, GetParam().stop);
  EXPECT_EQ(read.error, GetParam().error);
  EXPECT_EQ(next, GetParam().answers.size()) << "every answer taken, none asked for beyond";
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(read.count)),
            source.substr(0, read.count));
  // Each read asks for the place after the bytes read so far.
  std::uint64_t expected_at = kStart;
  // An interrupted read must be repeated at the same place. The Interrupted script is asked at
  // 100, 100, 104, 104 and 104: only its answers of 4 and 6 bytes move the place on.
  for (std::size_t i = 0; i < asked_at.size(); ++i) {
    EXPECT_EQ(asked_at[i], expected_at) << "read " << i;
    const Answer answer = GetParam().answers[i];
    // This adds the scripted count, not the bytes taken, so a script must not offer more than the
    // room left. The counts in each script below add up to ten at most.
    if (answer.count > 0) expected_at += static_cast<std::uint64_t>(answer.count);
  }
}

// EINTR is never reported, while another error ends the read and keeps the count so far: 4 bytes,
// then EIO, gives a count of 4. A full buffer ends it without another read to look for the end of
// the file.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedRead,
    ::testing::Values(ScriptCase{"AtOnce", {{10}}, 10, ReadStop::Filled, 0},
                      ScriptCase{"InShortPieces", {{3}, {2}, {5}}, 10, ReadStop::Filled, 0},
                      ScriptCase{"Interrupted",
                                 {{-1, EINTR}, {4}, {-1, EINTR}, {-1, EINTR}, {6}},
                                 10,
                                 ReadStop::Filled,
                                 0},
                      ScriptCase{"EndAtOnce", {{0}}, 0, ReadStop::EndOfFile, 0},
                      ScriptCase{
                          "EndAfterSome", {{4}, {-1, EINTR}, {3}, {0}}, 7, ReadStop::EndOfFile, 0},
                      ScriptCase{"FailingAtOnce", {{-1, EACCES}}, 0, ReadStop::Error, EACCES},
                      ScriptCase{"FailingAfterSome", {{4}, {-1, EIO}}, 4, ReadStop::Error, EIO}),
    platform::testing::case_name<ScriptCase>);

// A file of its own, removed when the test ends.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "read_fully_XXXXXX";
    // mkstemp writes the name it chose over the six X in path_, so TearDown and the tests find the
    // real file there.
    fd_.reset(::mkstemp(path_.data()));
    // A fatal failure in SetUp keeps the test body from running, but TearDown still runs.
    ASSERT_TRUE(fd_.valid());
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  std::string path_;
  UniqueFd fd_;
};

TEST_F(FileTest, WrittenBytesReadBackAndTheEndIsSaid) {
  const std::string text = "0123456789";
  ASSERT_TRUE(
      write_fully(fd_.get(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  std::array<std::uint8_t, 8> out{};
  // Eight bytes are asked for from offset 4 of a ten-byte file, so six arrive and then the end.
  const ReadResult tail = pread_fully(fd_.get(), 4, out);
  EXPECT_EQ(tail.count, 6u);
  EXPECT_EQ(tail.stop, ReadStop::EndOfFile);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "456789");
  EXPECT_EQ(::lseek(fd_.get(), 0, SEEK_CUR), 10) << "pread leaves the offset alone";

  // Writing left the offset at 10, the end of the file. Reading five bytes from offset 1 must
  // leave it at 6.
  ASSERT_EQ(::lseek(fd_.get(), 1, SEEK_SET), 1);
  const ReadResult head = read_fully(fd_.get(), std::span(out).first(5));
  EXPECT_TRUE(head.filled());
  EXPECT_EQ(head.count, 5u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "12345");
  EXPECT_EQ(::lseek(fd_.get(), 0, SEEK_CUR), 6) << "read moves the offset by the count";
}

TEST_F(FileTest, FailuresCarryTheirErrno) {
  const UniqueFd write_only(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(write_only.valid());
  std::array<std::uint8_t, 4> out{};
  const ReadResult read = pread_fully(write_only.get(), 0, out);
  EXPECT_EQ(read.stop, ReadStop::Error);
  EXPECT_EQ(read.error, EBADF);
  EXPECT_EQ(read.count, 0u);

  const UniqueFd read_only(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(read_only.valid());
  // The read above already failed with EBADF, so errno is cleared to make sure that the value
  // checked comes from write_fully.
  errno = 0;
  EXPECT_FALSE(write_fully(read_only.get(), out));
  EXPECT_EQ(errno, EBADF);

  // Linux opens a directory for reading, and only the read itself fails, with EISDIR.
  const UniqueFd folder(::open(::testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(folder.valid());
  EXPECT_EQ(read_fully(folder.get(), out).error, EISDIR);
}

// A pipe hands over what its writer wrote so far, so a read of the whole comes in pieces.
TEST(ReadFully, CollectsAPipeUntilItsWriterCloses) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  std::string sent;
  for (int i = 0; i < 200; ++i) sent += std::to_string(i) + ",";
  std::thread writing([&writer, &sent] {
    for (std::size_t at = 0; at < sent.size(); at += 7) {
      const std::string piece = sent.substr(at, 7);
      if (!write_fully(writer.get(),
                       {reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()})) {
        // An ASSERT here would only return from the thread's function and let the test go on, so a
        // failed write ends the whole program.
        std::abort();
      }
    }
    // The reader sees the end only once the write end is closed. Without this, writer would stay
    // open in the test and read_fully would wait forever, before the join is reached.
    writer.reset();
  });
  // The 100 spare bytes keep the buffer from filling, so the read can only stop at the end of the
  // pipe: 690 bytes are sent and 790 fit.
  std::vector<std::uint8_t> out(sent.size() + 100);
  const ReadResult read = read_fully(reader.get(), out);
  writing.join();
  EXPECT_EQ(read.stop, ReadStop::EndOfFile);
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(read.count)), sent);
}

}  // namespace
}  // namespace grelm
