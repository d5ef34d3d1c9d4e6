// The ripper dialog's rules over emulated audio discs: the track list and its selection, the
// files named by track number, the playlist's lines, a failed track, abort and a full disk (no
// file of the unfinished track left), secure reads, the output folder made when missing, the
// format choice, the tags of each format's files, the data tracks it leaves out and the discs it
// refuses.
#include "grelmdesk/jobs/ripper_rules.h"

#include <QObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "grelmdesk/jobs/playlist.h"
#include "tests/grelmcore/ripper/peer_command.h"
#include "tests/grelmcore/writer_runs.h"
#include "tests/grelmdesk/jobs/job_fixture.h"
#include "tests/platform/scoped_env.h"

namespace grelmdesk::testing {
namespace {

using State = JobState::State;

// Read in binary so that the playlists' CR LF line ends are compared as written. A missing file
// gives an empty string, not an error.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds to JobTest what a rip shows on its way and whether it closed its dialog. The tests set
// selection, folder and format on a local RipperRules, call start() and run the event loop until
// closed_ is set, a message has come or the state is Ready again.
class RipperRulesTest : public JobTest {
 protected:
  // Follows a rip: every current-track text shown, and the dialog closed.
  void watch(RipperRules& rules) {
    // The hook keeps a reference to the rules it is set on, so it may not outlive them; here the
    // rules own it.
    rules.set_hooks(RipperRules::Hooks{[this, &rules] {
                                         // The hook may run many times during one track. A text is
                                         // kept only when it differs from the last one, so the
                                         // list holds the sequence of texts and not the number of
                                         // updates.
                                         if (shown_tracks_.empty() ||
                                             shown_tracks_.back() != rules.current_track_text()) {
                                           shown_tracks_.push_back(rules.current_track_text());
                                         }
                                       },
                                       [this] { closed_ = true; }});
  }
  // Gives the path without making the folder. Some tests create it first, others leave that to the
  // rip. It is not the default folder, so files found here come from the folder chosen.
  std::filesystem::path out() const { return folder() / "mp3"; }

  // Starts with an empty text when the hook first runs before a track has begun.
  std::vector<std::string> shown_tracks_;
  // Tests that rip more than once in a loop clear it before each start, or the next wait would
  // return at once.
  bool closed_ = false;
};

TEST_F(RipperRulesTest, TwelveTracksAreListedAndAllSelected) {
  attach_audio_tracks('E', std::vector<std::uint32_t>(12, 16000));
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  ASSERT_EQ(rules.track_lines().size(), 12u);
  // 16,000 frames / 75 = 213 whole seconds, that is 3m : 33s; the remaining 25 frames are dropped.
  EXPECT_EQ(rules.track_lines()[0], "Track 01, 3m : 33s");
  EXPECT_EQ(rules.track_lines()[11], "Track 12, 3m : 33s");
  EXPECT_EQ(rules.selection(), std::vector<bool>(12, true));
  EXPECT_EQ(rules.selected_count_text(), "12");
  // The rules add the separator at the end, because the file names are appended to this folder.
  EXPECT_EQ(rules.output_folder, default_folder() + "/");
  // The opening bitrate. The file sizes worked out in the full disk test rest on it staying at 128
  // kbit/s.
  EXPECT_EQ(rules.bitrate_index, 8);
  EXPECT_EQ(rules.channel_mode, 1);
  EXPECT_EQ(rules.version_index, 0);
  EXPECT_FALSE(rules.playlist);
  EXPECT_EQ(rules.state(), State::Ready);
  EXPECT_TRUE(rules.controls().start && rules.controls().track_list);
  rules.selection_changed(std::vector<bool>(12, false));
  EXPECT_EQ(rules.selected_count_text(), "0");
  EXPECT_FALSE(rules.controls().start);
  // Called although the controls have start turned off: with no track selected, start() itself
  // must refuse too and leave the state alone.
  rules.start();
  EXPECT_EQ(rules.state(), State::Ready);
}

TEST_F(RipperRulesTest, DeselectedTracksAreSkippedAndTheFilesNamedByTrack) {
  attach_audio_tracks('E', std::vector<std::uint32_t>(12, 40));
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  std::vector<bool> selection(12, true);
  // Positions count from 0, so 1 and 4 are tracks 2 and 5, the two numbers absent from the files
  // below.
  selection[1] = selection[4] = false;
  rules.selection_changed(selection);
  EXPECT_EQ(rules.selected_count_text(), "10");
  std::filesystem::create_directories(out());
  rules.folder_chosen(out().string());  // no trailing separator, as the folder picker gives it
  rules.start();
  EXPECT_EQ(rules.state(), State::Busy);
  EXPECT_FALSE(rules.can_close());
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order. Sorted as text, 10.mp3 comes before 3.mp3, which is
  // the order expected here.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.mp3", "10.mp3", "11.mp3", "12.mp3", "3.mp3",
                                             "4.mp3", "6.mp3", "7.mp3", "8.mp3", "9.mp3"}));
  // The text shows the position among the selected tracks and not the track number: the tenth and
  // last one shown is track 12. The empty first entry is from before the first track began.
  const std::vector<std::string> counted{"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  EXPECT_EQ(shown_tracks_, counted);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].text, "Progress complete!");
}

TEST_F(RipperRulesTest, ThePlaylistHoldsFiveLinesForTwoTracks) {
  attach_audio_tracks('E', {150, 75, 310});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  // One flag for each listed track, in list order; track 2 is left out.
  rules.selection_changed({true, false, true});
  std::filesystem::create_directories(out());
  rules.folder_chosen(out().string());
  rules.playlist = true;
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  const std::string one = (out() / "1.mp3").string();
  const std::string three = (out() / "3.mp3").string();
  // 150 / 75 is 2 seconds and 310 / 75 is 4 with 10 frames dropped. Entries keep the disc's track
  // number, so the second one is Track 3, and each names the full path of its file.
  EXPECT_EQ(file_text(out() / "Winamp.m3u"), "#EXTM3U\r\n#EXTINF:2,Unknown - Track 1\r\n" + one +
                                                 "\r\n#EXTINF:4,Unknown - Track 3\r\n" + three +
                                                 "\r\n");
}

TEST_F(RipperRulesTest, ATrackOfSixteenThousandSectorsLastsTwoHundredThirteenSeconds) {
  // 16,000 / 75 = 213.3, cut to 213. The empty credits give both fallbacks, "Unknown" and the
  // track number.
  EXPECT_EQ(playlist_entry(7, 16000, "/music/7.mp3", {}),
            "#EXTINF:213,Unknown - Track 7\r\n/music/7.mp3\r\n");
}

TEST_F(RipperRulesTest, ThePlaylistNamesWhatTheDiscNames) {
  struct Case {
    TrackCredits credits;
    const char* shown;
  };
  // Performer and title fall back separately: a missing one is replaced without losing the other.
  const Case cases[] = {{{"Band", "Song"}, "Band - Song"},
                        {{"", "Song"}, "Unknown - Song"},
                        {{"Band", ""}, "Band - Track 2"}};
  for (const Case& c : cases) {
    EXPECT_EQ(playlist_entry(2, 150, "/music/2.mp3", c.credits),
              std::string("#EXTINF:2,") + c.shown + "\r\n/music/2.mp3\r\n");
  }
}

TEST_F(RipperRulesTest, ThePlaylistTakesTheTitlesOfTheSheet) {
  // attach() returns the path of the sheet it wrote, so the sheet can be replaced by one with
  // titles while the track data stays as written. This has to happen before ready(), which starts
  // the layer that reads the sheet.
  const std::filesystem::path cue = attach('E', {{"AUDIO", 150}, {"AUDIO", 75}, {"AUDIO", 75}});
  // The index times must match the lengths attached: track 2 starts at 2 seconds, which is 150
  // frames, and track 3 at 3 seconds, which is 150 + 75 = 225 frames.
  std::ofstream(cue) << "TITLE \"Album\"\nPERFORMER \"Band\"\nFILE \"E.bin\" BINARY\n"
                     << "  TRACK 01 AUDIO\n    TITLE \"Déjà vu\"\n    INDEX 01 00:00:00\n"
                     << "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                     << "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    PERFORMER \"Guest\"\n"
                     << "    INDEX 01 00:03:00\n";
  std::filesystem::create_directories(default_folder());
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  rules.folder_chosen(out().string());
  rules.playlist = true;
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  // Track 1 takes the disc's performer, track 2 has no title and gets its number instead, and
  // track 3's own performer goes before the disc's.
  EXPECT_EQ(file_text(out() / "Winamp.m3u"),
            "#EXTM3U\r\n#EXTINF:2,Band - Déjà vu\r\n" + (out() / "1.mp3").string() +
                "\r\n#EXTINF:1,Band - Track 2\r\n" + (out() / "2.mp3").string() +
                "\r\n#EXTINF:1,Guest - Three\r\n" + (out() / "3.mp3").string() + "\r\n");
}

TEST_F(RipperRulesTest, AFailedTrackReturnsToReadyAndKeepsWhatWasDone) {
  attach_audio_tracks('E', {40, 40, 40, 40});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  // A directory of that name makes creating the file fail, even for a user whom file permissions
  // would not stop.
  std::filesystem::create_directories(out() / "3.mp3");  // a folder where the file would go
  rules.folder_chosen(out().string() + "/");
  rules.playlist = true;
  rules.selection_changed({true, false, true, true});
  rules.start();
  ASSERT_TRUE(wait_until([&] { return !prompts_.messages.empty(); }));
  EXPECT_EQ(rules.state(), State::Ready);
  EXPECT_FALSE(closed_);
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  // rfind with position 0 finds the text only at the very start, so this checks the beginning of
  // the message and leaves the cause after the colon open.
  EXPECT_EQ(prompts_.messages[0].text.rfind(
                "Track 3 could not be ripped to " + (out() / "3.mp3").string() + ": ", 0),
            0u)
      << prompts_.messages[0].text;
  EXPECT_TRUE(std::filesystem::is_regular_file(out() / "1.mp3"));
  // The rip ends at the track that failed; track 4 was selected but is not tried.
  EXPECT_FALSE(std::filesystem::exists(out() / "4.mp3"));
  // The playlist holds what was finished before the failure. 40 frames are less than a second,
  // hence the length 0.
  EXPECT_EQ(file_text(out() / "Winamp.m3u"),
            "#EXTM3U\r\n#EXTINF:0,Unknown - Track 1\r\n" + (out() / "1.mp3").string() + "\r\n");
  // The same disc: the user's selection stays for another try.
  EXPECT_EQ(rules.selection(), (std::vector<bool>{true, false, true, true}));
  EXPECT_TRUE(rules.controls().start);
}

// A frame whose every read differs: a normal rip takes what it read, a secure rip (as grelm rip
// --secure) fails the track naming the frame no two reads agreed on.
TEST_F(RipperRulesTest, ASecureRipFailsTheTrackOfAFrameNoTwoReadsAgreeOn) {
  // Frame 45 lies in the second track, which covers frames 40 to 79, so track 1 reads well in both
  // rounds. The variable is set before ready() so that the layer started there finds it, and it
  // lasts to the end of the test.
  const grelm::platform::testing::ScopedEnv faults("GRELM_DISC_FAULTS", "45:noisy");
  attach_audio_tracks('E', {40, 40});
  ready();
  for (const bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "secure" : "normal");
    prompts_.messages.clear();
    closed_ = false;
    // A folder for each round, so a file of the normal rip cannot be taken for one of the secure
    // rip.
    const std::filesystem::path folder = out() / (secure ? "secure" : "normal");
    RipperRules rules(prompts_, calls_, default_folder());
    watch(rules);
    rules.folder_chosen(folder.string() + "/");
    rules.secure = secure;
    rules.start();
    // Ends on either outcome, so a round that goes the wrong way fails at the checks below and
    // does not wait out its 60 seconds.
    ASSERT_TRUE(wait_until([&] { return closed_ || !prompts_.messages.empty(); }));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "1.mp3"));
    if (!secure) {
      EXPECT_TRUE(closed_) << (prompts_.messages.empty() ? "" : prompts_.messages[0].text);
      EXPECT_TRUE(std::filesystem::is_regular_file(folder / "2.mp3"));
      continue;
    }
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text.rfind(
                  "Track 2 could not be ripped to " + (folder / "2.mp3").string() + ": ", 0),
              0u)
        << prompts_.messages[0].text;
    // The user has to be told which frame it was, so the message must hold its number.
    EXPECT_NE(prompts_.messages[0].text.find("45"), std::string::npos) << prompts_.messages[0].text;
    EXPECT_NE(prompts_.messages[0].text.find("could not be confirmed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "2.mp3"));
  }
}

TEST_F(RipperRulesTest, AbortStopsTheRipAndStartingAgainWorks) {
  // 60,000 frames are 800 seconds of audio, enough that the first track is still being ripped when
  // the abort comes.
  attach_audio_tracks('E', {60000, 40, 40});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  std::filesystem::create_directories(out());
  rules.folder_chosen(out().string());
  // The connection is kept so that it can be cut before the second rip, which would otherwise be
  // aborted as well.
  const QMetaObject::Connection aborting =
      QObject::connect(&rules.runner(), &JobRunner::progressed, &rules.runner(), [&rules] {
        // Progress can still come in after the abort; without this check abort() would be called
        // again while stopping.
        if (rules.state() == State::Busy) {
          rules.abort();
          EXPECT_EQ(rules.bar_text(), "Stopping...");
          EXPECT_FALSE(rules.controls().abort || rules.controls().cancel);
        }
      });
  rules.start();
  ASSERT_EQ(rules.state(), State::Busy);
  ASSERT_TRUE(wait_until([&] { return rules.state() == State::Ready; }));
  // The mirror dialog asks what to do with its partial image. A stopped rip asks nothing and
  // removes the unfinished track's file itself.
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_FALSE(closed_);
  EXPECT_FALSE(std::filesystem::exists(out() / "1.mp3"));  // no partial file
  EXPECT_EQ(rules.selection(), (std::vector<bool>{true, true, true}));
  QObject::disconnect(aborting);
  rules.selection_changed({false, true, false});
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  // The second rip goes to its end on the same rules object and the same drive, so the stopped one
  // has let go of both.
  EXPECT_TRUE(std::filesystem::is_regular_file(out() / "2.mp3"));
}

TEST_F(RipperRulesTest, AFullDiskNamesTheCauseAndLeavesNoPartialFile) {
  // At 128 kbit/s 40 frames are about 8,500 bytes of MP3, 1,500 frames about 320,000.
  attach_audio_tracks('E', {40, 1500, 40});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  std::filesystem::create_directories(out());
  rules.folder_chosen(out().string());
  {
    // A limit of 30,000 bytes for each file lies between the two sizes, so track 1 fits and track
    // 2 does not. The wait is inside the block because the limit must hold until the worker has
    // failed.
    const grelm::test::FileSizeLimit full_disk(30000);
    rules.start();
    ASSERT_TRUE(wait_until([&] { return !prompts_.messages.empty(); }));
  }
  EXPECT_EQ(rules.state(), State::Ready);
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  // The system's text for the file size limit appears as the cause, which shows that the error of
  // the write itself reaches the user.
  EXPECT_EQ(prompts_.messages[0].text,
            "Track 2 could not be ripped to " + (out() / "2.mp3").string() +
                ": writing the MP3 file failed: File too large. The files and playlist entries of "
                "the tracks before it are kept.");
  EXPECT_TRUE(std::filesystem::is_regular_file(out() / "1.mp3"));
  EXPECT_FALSE(std::filesystem::exists(out() / "2.mp3"));
  // Track 3 is as short as track 1 and would have fitted, so its absence shows that the rip
  // stopped at track 2.
  EXPECT_FALSE(std::filesystem::exists(out() / "3.mp3"));
}

TEST_F(RipperRulesTest, AMissingOutputFolderIsMade) {
  attach_audio_tracks('E', {40, 40});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  // Neither this folder nor its two parents exist, so the whole chain has to be made.
  const std::filesystem::path made = out() / "new" / "deeper";
  rules.folder_chosen(made.string());
  rules.playlist = true;
  rules.start();
  ASSERT_EQ(rules.state(), State::Busy);
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  EXPECT_GT(std::filesystem::file_size(made / "1.mp3"), 0u);
  EXPECT_GT(std::filesystem::file_size(made / "2.mp3"), 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(made / "Winamp.m3u"));
}

TEST_F(RipperRulesTest, AFolderThatCannotBeMadeIsNamedAndNothingIsRipped) {
  attach_audio_tracks('E', {40});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  std::filesystem::create_directories(out());
  // A plain file where a folder is needed on the way, so making the folder below it fails with
  // "Not a directory".
  std::ofstream(out() / "taken") << "a file";
  const std::filesystem::path blocked = out() / "taken" / "music";
  rules.folder_chosen(blocked.string());
  rules.start();
  // Checked without a wait: the folder is made inside start(), before any job begins, so the
  // refusal and its message are already there when the call returns.
  EXPECT_EQ(rules.state(), State::Ready);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(prompts_.messages[0].text,
            "The folder " + blocked.string() + " cannot be made: Not a directory.");
}

TEST_F(RipperRulesTest, TheMp3SettingsAreForMp3Only) {
  attach_audio_tracks('E', {40});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  EXPECT_EQ(rules.format_index, 0);
  EXPECT_TRUE(rules.controls().mp3_settings);
  rules.format_chosen(1);
  EXPECT_EQ(rules.format_index, 1);
  // The general settings stay on for other formats; just the MP3 flag goes off.
  EXPECT_TRUE(rules.controls().settings);
  EXPECT_FALSE(rules.controls().mp3_settings);
  rules.format_chosen(2);
  EXPECT_FALSE(rules.controls().mp3_settings);
  rules.format_chosen(3);  // no such format
  // An index past the last format is ignored and the earlier choice stays, so the rip cannot start
  // with a format that does not exist.
  EXPECT_EQ(rules.format_index, 2);
  rules.format_chosen(0);
  EXPECT_TRUE(rules.controls().mp3_settings);
}

// The tag lines of a ripped file as a peer reads them: `command` is run on the file and the lines
// matching `field` kept.
std::string peer_tags(const std::string& command, const std::string& field,
                      const std::filesystem::path& file) {
  // The path is put in single quotes for the shell, so it may hold spaces but no single quote.
  const auto [read, text] =
      grelm::ripper::testing::command_output(command + " '" + file.string() + "'");
  if (!read) {
    // Returned in place of the tags, so that the comparison in the test fails and prints which
    // tool could not read which file.
    return command + " cannot read " + file.string();
  }
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // regex_match has to match the whole line, so headings and other output of the tool are
    // dropped. With the field "[A-Z]+", the line "ARTIST=Band" is kept.
    if (std::regex_match(line, std::regex(field + "=.*"))) {
      kept += line + "\n";
    }
  }
  // The lines stay in the order the tool printed them, so the expected texts depend on that order
  // too.
  return kept;
}

// One format to rip and how to check it. The expected tags are written as the tool named in peer
// prints them, so they belong to that tool as much as to the format.
struct TaggedFormat {
  int format_index;
  // With its dot, as it is appended to the track number; the test skips the dot to name the output
  // folder.
  const char* extension;
  const char* peer;               // reads the tags
  const char* field;              // the names of its tag lines
  // Track 2 has no title in the sheet, so its text has no title line: the "Track 2" of the
  // playlist is not written as a tag.
  std::vector<std::string> tags;  // of tracks 1 to 3
};

// Each format's files, named with its extension, carry the sheet's titles as tags; the playlist
// lists them.
TEST_F(RipperRulesTest, TheFilesOfEachFormatCarryTheTitlesAsTags) {
  const TaggedFormat formats[] = {
      {1,
       ".flac",
       "metaflac --no-utf8-convert --export-tags-to=-",
       "[A-Z]+",
       {"TITLE=Déjà vu\nARTIST=Band\nALBUM=Album\nTRACKNUMBER=1\nTRACKTOTAL=3\n",
        "ARTIST=Band\nALBUM=Album\nTRACKNUMBER=2\nTRACKTOTAL=3\n",
        "TITLE=Three\nARTIST=Guest\nALBUM=Album\nTRACKNUMBER=3\nTRACKTOTAL=3\n"}},
      {0,
       ".mp3",
       "mutagen-inspect",
       "T[A-Z0-9]{3}",
       {"TALB=Album\nTIT2=Déjà vu\nTPE1=Band\nTRCK=1/3\n", "TALB=Album\nTPE1=Band\nTRCK=2/3\n",
        "TALB=Album\nTIT2=Three\nTPE1=Guest\nTRCK=3/3\n"}},
  };
  // The sheet is replaced between attach() and ready(), with index times that fit the attached
  // lengths of 150, 75 and 75 frames.
  const std::filesystem::path cue = attach('E', {{"AUDIO", 150}, {"AUDIO", 75}, {"AUDIO", 75}});
  std::ofstream(cue) << "TITLE \"Album\"\nPERFORMER \"Band\"\nFILE \"E.bin\" BINARY\n"
                     << "  TRACK 01 AUDIO\n    TITLE \"Déjà vu\"\n    INDEX 01 00:00:00\n"
                     << "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                     << "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    PERFORMER \"Guest\"\n"
                     << "    INDEX 01 00:03:00\n";
  ready();
  for (const TaggedFormat& format : formats) {
    SCOPED_TRACE(format.extension);
    // Skips the dot, so ".flac" goes to the folder "flac" and the two formats' playlists, which
    // have the same name, do not overwrite each other.
    const std::filesystem::path made = out() / (format.extension + 1);
    RipperRules rules(prompts_, calls_, default_folder());
    watch(rules);
    // The round before left it set, and the wait below would end before this rip had done
    // anything.
    closed_ = false;
    rules.folder_chosen(made.string());
    rules.format_chosen(format.format_index);
    rules.playlist = true;
    rules.start();
    ASSERT_EQ(rules.state(), State::Busy);
    ASSERT_TRUE(wait_until([&] { return closed_; }));
    const std::string playlist = file_text(made / "Winamp.m3u");
    for (int number = 1; number <= 3; ++number) {
      const std::filesystem::path file = made / (std::to_string(number) + format.extension);
      EXPECT_EQ(peer_tags(format.peer, format.field, file),
                format.tags[static_cast<std::size_t>(number - 1)]);
      // The line end is part of the search, so the path has to close its line in the playlist.
      EXPECT_NE(playlist.find(file.string() + "\r\n"), std::string::npos) << playlist;
    }
  }
  // The flac tool decodes the file to test it and answers 0 when it is sound; good tags alone
  // would not show that the audio is.
  EXPECT_EQ(std::system(("flac -s -t '" + (out() / "flac" / "1.flac").string() + "'").c_str()), 0)
      << "flac finds the file damaged";
}

TEST_F(RipperRulesTest, OneAndTwoTrackAudioDiscsAreListedAndRipped) {
  attach_audio_tracks('E', {75});
  attach_audio_tracks('F', {150, 75});
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  EXPECT_EQ(rules.track_lines(), std::vector<std::string>{"Track 01, 0m : 01s"});
  EXPECT_EQ(rules.data_tracks(), "");
  EXPECT_EQ(rules.state(), State::Ready);
  // Moving to drive F replaces the list and selects its tracks again, so the rip below yields both
  // files with no selection made.
  rules.drive_chosen(1);
  EXPECT_EQ(rules.track_lines(),
            (std::vector<std::string>{"Track 01, 0m : 02s", "Track 02, 0m : 01s"}));
  std::filesystem::create_directories(out());
  rules.folder_chosen(out().string());
  rules.start();
  ASSERT_EQ(rules.state(), State::Busy);
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  EXPECT_GT(std::filesystem::file_size(out() / "1.mp3"), 0u);
  EXPECT_GT(std::filesystem::file_size(out() / "2.mp3"), 0u);
}

TEST_F(RipperRulesTest, AMixedModeDiscListsAndRipsItsAudioTracksOnly) {
  // The data track is first, so the audio tracks are numbers 2 and 3 and sit at positions 0 and 1
  // of the list.
  attach('E', {{"MODE1/2048", 300}, {"AUDIO", 150}, {"AUDIO", 75}});
  std::filesystem::create_directories(default_folder());
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  watch(rules);
  EXPECT_EQ(rules.track_lines(),
            (std::vector<std::string>{"Track 02, 0m : 02s", "Track 03, 0m : 01s"}));
  EXPECT_EQ(rules.data_tracks(), "Track 1 is a data track; it is not ripped");
  EXPECT_EQ(rules.selected_count_text(), "2");
  std::filesystem::create_directories(out());
  rules.folder_chosen(out().string());
  rules.playlist = true;
  rules.start();
  ASSERT_TRUE(wait_until([&] { return closed_; }));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // The files keep the disc's track numbers, so there is no 1.mp3 for the data track and the names
  // do not start again from 1.
  EXPECT_EQ(names, (std::vector<std::string>{"2.mp3", "3.mp3", "Winamp.m3u"}));
  EXPECT_EQ(file_text(out() / "Winamp.m3u"),
            "#EXTM3U\r\n#EXTINF:2,Unknown - Track 2\r\n" + (out() / "2.mp3").string() +
                "\r\n#EXTINF:1,Unknown - Track 3\r\n" + (out() / "3.mp3").string() + "\r\n");
}

TEST_F(RipperRulesTest, TheDataTracksLeftOutAreNamed) {
  // With no data track the text is empty, and the dialog then hides its label.
  EXPECT_EQ(data_tracks_text({}), "");
  EXPECT_EQ(data_tracks_text({1}), "Track 1 is a data track; it is not ripped");
  EXPECT_EQ(data_tracks_text({1, 4}), "Tracks 1 and 4 are data tracks; they are not ripped");
  // The last number is joined with "and" without a comma before it; the ones before are separated
  // by commas.
  EXPECT_EQ(data_tracks_text({1, 4, 5}), "Tracks 1, 4 and 5 are data tracks; they are not ripped");
}

TEST_F(RipperRulesTest, DataDiscsAndEmptyDrivesAreNotReady) {
  attach_data_disc('E', 100, "DATA");
  // A drive whose sheet does not exist: its letter is listed, but there is no disc in it.
  grelm::platform::assign_drive_letter(
      *grelm::platform::DriveLetter::from_char('F'),
      {grelm::platform::DriveKind::EmulatedCdrom, folder() / "missing.cue"});
  attach_audio_tracks('G', {75, 75, 75});
  attach('H', {{"MODE1/2048", 40}, {"MODE1/2048", 40}});  // a video disc
  ready();
  RipperRules rules(prompts_, calls_, default_folder());
  // Drives are listed whether or not they hold an audio disc, and the numbers given to
  // drive_chosen() below count along this list.
  ASSERT_EQ(rules.drives(), (std::vector<std::string>{"E:", "F:", "G:", "H:"}));
  // The reason takes the place of the tracks as a single line in the list. An empty drive gives a
  // different text, checked below.
  EXPECT_EQ(rules.track_lines(), std::vector<std::string>{"Not audio CD"});
  EXPECT_EQ(rules.state(), State::NotReady);
  const RipperRules::Controls controls = rules.controls();
  EXPECT_TRUE(controls.source && controls.cancel);
  // The track list is off too, so the line with the reason cannot be selected as if it were a
  // track.
  EXPECT_FALSE(controls.start || controls.track_list || controls.settings);
  rules.drive_chosen(1);
  EXPECT_EQ(rules.track_lines(), std::vector<std::string>{"No disc"});
  rules.drive_chosen(3);
  EXPECT_EQ(rules.track_lines(), std::vector<std::string>{"Not audio CD"});
  EXPECT_EQ(rules.state(), State::NotReady);
  // The audio disc comes last, after drives that were not ready, to show that tracks, selection
  // and state all recover from a refusal.
  rules.drive_chosen(2);
  EXPECT_EQ(rules.track_lines().size(), 3u);
  EXPECT_EQ(rules.selected_count_text(), "3");
  EXPECT_EQ(rules.state(), State::Ready);
}

}  // namespace
}  // namespace grelmdesk::testing
