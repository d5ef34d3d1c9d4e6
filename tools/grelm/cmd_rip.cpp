// grelm rip LETTER OUTDIR: encodes the audio tracks of the audio disc in a CD-ROM drive to MP3
// files (--format flac or opus for those) named by track number ("1.mp3", "2.mp3", ...; a data
// track is named and left out) and, with --playlist, lists them in "Winamp.m3u". --tags has the
// library tag the files from the disc's titles (its CD-Text, else its CUE sheet): MP3 files with
// ID3v2.4 tags, FLAC and Opus files with Vorbis comments; --name names the files from a
// template; --secure reads every frame until two reads agree. Beside the files the rip's log
// ("rip.log") and, of FLAC files, the CUE sheet that burns them back ("rip.cue"). With --tags or
// --name the playlist gives the titles and names the files relative to it. The disc is read once,
// in order, and the tracks are encoded on several cores. Ripping stops at the first track that
// fails, names the cause and removes that track's file; the playlist keeps the tracks done before
// it (a playlist that cannot be written whole is removed).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "facts/msf.h"
#include "facts/raw_toc.h"
#include "grelmcore/grelmcore_tools.h"
#include "tools/grelm/args.h"
#include "tools/grelm/commands.h"
#include "tools/grelm/diagnostics.h"
#include "tools/grelm/disc_titles.h"
#include "tools/grelm/disc_toc.h"
#include "tools/grelm/drive_args.h"
#include "tools/grelm/files.h"
#include "tools/grelm/job_wait.h"
#include "tools/grelm/progress.h"
#include "tools/grelm/rip_cue_sheet.h"
#include "tools/grelm/threads.h"
#include "tools/grelm/track_names.h"

namespace grelm::cli {
namespace {

using cdtext::DiscTitles;

constexpr Option kOptions[] = {
    {"tracks", true}, {"bitrate", true}, {"mode", true},   {"version", true}, {"playlist", false},
    {"tags", false},  {"name", true},    {"format", true}, {"secure", false}, kThreadsOption};
constexpr int kBitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr const char* kModes[] = {"stereo", "joint", "ms", "mono"};
constexpr char kPlaylistName[] = "Winamp.m3u";
constexpr char kLogName[] = "rip.log";
constexpr char kCueSheetName[] = "rip.cue";

std::int32_t bitrate_index(const char* text) {
  if (text == nullptr) return 8;
  const std::int32_t kbps = parse_count(text);
  const auto found = std::find(std::begin(kBitrates), std::end(kBitrates), kbps);
  if (found == std::end(kBitrates)) {
    throw UsageError(
        "--bitrate takes 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, "
        "256 or 320");
  }
  return static_cast<std::int32_t>(found - std::begin(kBitrates));
}

std::int32_t mode_index(const char* text) {
  if (text == nullptr) return 1;
  for (std::int32_t i = 0; i < 4; ++i) {
    if (std::strcmp(text, kModes[i]) == 0) return i;
  }
  throw UsageError("--mode takes stereo, joint, ms (joint with mid/side forced) or mono");
}

struct FileFormat {
  std::uint32_t code;
  const char* extension;
};

FileFormat file_format(const char* text) {
  const FileFormat mp3{GM_RIP_FORMAT_MP3, gm_rip_format_extension(GM_RIP_FORMAT_MP3)};
  if (text == nullptr) return mp3;
  for (std::uint32_t code = GM_RIP_FORMAT_MP3; code <= GM_RIP_FORMAT_OPUS; ++code) {
    if (std::strcmp(text, gm_rip_format_extension(code)) == 0) {
      return {code, gm_rip_format_extension(code)};
    }
  }
  throw UsageError("--format takes mp3, flac or opus");
}

std::int32_t version_index(const char* text) {
  if (text == nullptr || std::strcmp(text, "1") == 0) return 0;
  if (std::strcmp(text, "2") == 0) return 1;
  throw UsageError("--version takes 1 (MPEG I) or 2 (MPEG II)");
}

// Track positions from 0, ascending, from "1,3"; every audio track when none are given, with
// each data track left out named. A data track in the list is refused: its sectors are no sound.
std::vector<std::uint8_t> chosen_tracks(const char* text, const TocRecord& toc) {
  std::vector<std::uint8_t> positions;
  if (text == nullptr) {
    for (std::uint8_t i = 0; i < toc.last; ++i) {
      if (cd::is_audio_control(toc.entries[i].control)) {
        positions.push_back(i);
      } else {
        std::printf("Track %d is a data track; it is not ripped\n", i + 1);
      }
    }
    return positions;
  }
  std::string list = text;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    const std::int32_t number = parse_count(list.substr(at, comma - at).c_str());
    if (number < 1 || number > toc.last) {
      throw UsageError("track " + std::to_string(number) + " is not on the disc (1 to " +
                       std::to_string(toc.last) + ")");
    }
    if (!cd::is_audio_control(toc.entries[number - 1].control)) {
      throw UsageError("track " + std::to_string(number) +
                       " is a data track; only audio tracks are ripped");
    }
    positions.push_back(static_cast<std::uint8_t>(number - 1));
    at = comma + 1;
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

// The file names of the tracks at `positions`: "N.mp3" (or the format's extension), or from the
// template, each name once.
std::vector<std::string> track_names(const std::vector<std::uint8_t>& positions,
                                     const char* pattern, const DiscTitles& titles, int count,
                                     const std::string& extension) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::uint8_t k : positions) {
    const int number = k + 1;
    if (pattern == nullptr) {
      names.push_back(std::to_string(number) + "." + extension);
      continue;
    }
    const DiscTitles::Track* track = titles.track(number);
    std::string name =
        track_file_name(pattern, number, count, track ? track->title : "", extension);
    // Two tracks of one name (a template without %n, titles alike) keep both files.
    const std::string stem = name.substr(0, name.size() - extension.size() - 1);
    for (int copy = 2; !taken.insert(name).second; ++copy) {
      name = stem + " (" + std::to_string(copy) + ")." + extension;
    }
    names.push_back(name);
  }
  return names;
}

// What the playlist calls track `number`: its performer (the disc's where it names none) and
// title, "Unknown" and "Track N" for what the titles lack.
struct PlaylistCredits {
  std::string artist;
  std::string title;
};

PlaylistCredits credits_of(const DiscTitles& titles, int number) {
  PlaylistCredits credits{titles.performer, "Track " + std::to_string(number)};
  if (const DiscTitles::Track* track = titles.track(number)) {
    if (!track->title.empty()) credits.title = track->title;
    if (!track->performer.empty()) credits.artist = track->performer;
  }
  if (credits.artist.empty()) credits.artist = "Unknown";
  return credits;
}

// The titles to rip with, and with `tags` where they come from.
DiscTitles rip_titles(std::int32_t letter, bool tags) {
  const LetterTitles found =
      disc_titles(letter, tags ? GM_TITLES_CD_TEXT | GM_TITLES_CUE_SHEET : GM_TITLES_CUE_SHEET);
  if (tags) {
    switch (found.sources) {
      case GM_TITLES_CD_TEXT:
        std::printf("Titles from the disc's CD-Text\n");
        break;
      case GM_TITLES_CUE_SHEET:
        std::printf("Titles from the CUE sheet\n");
        break;
      case GM_TITLES_CD_TEXT | GM_TITLES_CUE_SHEET:
        std::printf("Titles from the disc's CD-Text and the CUE sheet\n");
        break;
      default:
        std::printf("The disc gives no titles\n");
    }
  }
  return found.titles;
}

// The sheet that burns the FLAC files back to the disc; false, named, when it cannot be written.
bool write_cue_sheet(const std::filesystem::path& path, const DiscTitles& titles,
                     const std::vector<std::uint8_t>& positions,
                     const std::vector<GmTrackToRip>& tracks,
                     const std::vector<std::string>& names) {
  std::vector<RippedTrack> ripped;
  for (std::size_t p = 0; p < positions.size(); ++p) {
    ripped.push_back({positions[p] + 1, tracks[p].start, names[p]});
  }
  const std::string sheet = rip_cue_sheet(titles, ripped);
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "w");
  bool written = file != nullptr;
  if (file != nullptr) {
    written = std::fwrite(sheet.data(), 1, sheet.size(), file) == sheet.size();
    written = std::fclose(file) == 0 && written;
  }
  if (written) return true;
  print_error("writing %s failed: %s", path.c_str(), errno_text("write error"));
  remove_incomplete(path.c_str());
  return false;
}

}  // namespace

int run_rip(std::span<char* const> words) {
  const Args args(words, kOptions, 2);
  const std::int32_t letter = parse_drive_letter(args.operand(0));
  std::error_code error;
  // The playlist names every file by its full path.
  const std::filesystem::path folder = std::filesystem::absolute(args.operand(1), error);
  const EncoderSettings settings{version_index(args.value("version")),
                                 bitrate_index(args.value("bitrate")),
                                 mode_index(args.value("mode"))};
  const FileFormat format = file_format(args.value("format"));
  if (refuse_virtual_drive(letter, "ripping")) return kExitFailure;
  const auto toc = read_disc_toc(letter);
  if (!toc) return kExitFailure;
  if (gm_format(&*toc) != 0) {
    print_error("%c: holds no audio CD", letter);
    return kExitFailure;
  }
  const std::vector<std::uint8_t> positions = chosen_tracks(args.value("tracks"), *toc);
  if (positions.empty()) {
    print_error("%c: holds no audio track", letter);
    return kExitFailure;
  }
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (!std::filesystem::is_directory(folder, error)) {
    print_error("cannot create the folder %s: %s", folder.c_str(),
                made ? made.message().c_str() : "a file of that name is in the way");
    return kExitFailure;
  }

  std::FILE* playlist = nullptr;
  if (args.has("playlist")) {
    playlist = std::fopen((folder / kPlaylistName).c_str(), "w");
    if (playlist == nullptr) {
      print_error("cannot write %s: %s; ripping without a playlist",
                  (folder / kPlaylistName).c_str(), errno_text("unknown error"));
    } else {
      std::fprintf(playlist, "#EXTM3U\n");
    }
  }
  DriveDescriptor drive{};
  if (gm_drive_of_letter(letter, &drive) == 0) {
    print_error("%c: is no CD-ROM drive that SCSI commands reach", letter);
    return kExitFailure;
  }
  // With --tags or --name the files carry the disc's titles and the playlist says them; --tags
  // takes them from the disc's CD-Text too.
  const bool titled = args.has("tags") || args.value("name") != nullptr;
  const DiscTitles titles = titled ? rip_titles(letter, args.has("tags")) : DiscTitles{};
  const std::vector<std::string> names =
      track_names(positions, args.value("name"), titles, toc->last, format.extension);
  std::vector<std::string> paths;
  std::vector<GmTrackToRip> tracks;
  std::vector<GmTrackTags> track_tags;
  for (std::size_t p = 0; p < positions.size(); ++p) paths.push_back((folder / names[p]).string());
  for (std::size_t p = 0; p < positions.size(); ++p) {
    const std::uint8_t k = positions[p];
    tracks.push_back({toc->entries[k].start, toc->entries[k].length, paths[p].c_str()});
    const DiscTitles::Track* titled_track = titles.track(k + 1);
    track_tags.push_back({static_cast<std::uint32_t>(k + 1),
                          titled_track ? titled_track->title.c_str() : nullptr,
                          titled_track ? titled_track->performer.c_str() : nullptr});
  }
  const bool tagged = args.has("tags");
  const std::string log_path = (folder / kLogName).string();
  const GmRipSettings rip_settings{format.code,
                                   args.has("secure") ? 1u : 0u,
                                   tagged ? titles.album.c_str() : nullptr,
                                   tagged ? titles.performer.c_str() : nullptr,
                                   tagged ? std::uint32_t{toc->last} : 0,
                                   tagged ? track_tags.data() : nullptr,
                                   log_path.c_str()};
  ProgressBar bar("ripping");
  const FinishedJob rip(
      gm_job_rip_disc(&drive, tracks.data(), static_cast<std::uint32_t>(tracks.size()), &settings,
                      &rip_settings, thread_count(args), nullptr, nullptr),
      &bar);
  const std::uint32_t ripped = gm_job_written_count(rip.job());
  if (ripped == tracks.size()) {
    bar.complete();
  } else {
    bar.end_line();
  }
  int status = kExitOk;
  for (std::size_t p = 0; p < tracks.size(); ++p) {
    const int number = positions[p] + 1;
    const char* path = tracks[p].path;
    if (p == ripped) {
      print_error("ripping track %d of %c: to %s failed: %s", number, letter, path, rip.cause());
      for (std::uint32_t k = 0; k < gm_job_removed_count(rip.job()); ++k) {
        print_error("%s was removed", gm_job_removed(rip.job(), k));
      }
      status = kExitFailure;
      break;
    }
    std::printf("Ripped track %d to %s\n", number, path);
    if (playlist != nullptr) {
      const PlaylistCredits credits = credits_of(titles, number);
      std::fprintf(playlist, "#EXTINF:%d,%s - %s\n%s\n",
                   static_cast<int>(tracks[p].frames / cd::kFramesPerSecond),
                   credits.artist.c_str(), credits.title.c_str(), titled ? names[p].c_str() : path);
    }
  }
  if (ripped == tracks.size() && gm_job_outcome(rip.job()) != GM_JOB_DONE) {
    print_error("%s", rip.cause());
    status = kExitFailure;
  }
  if (ripped == tracks.size() && format.code == GM_RIP_FORMAT_FLAC &&
      !write_cue_sheet(
          folder / kCueSheetName,
          titled ? titles : disc_titles(letter, GM_TITLES_CD_TEXT | GM_TITLES_CUE_SHEET).titles,
          positions, tracks, names)) {
    status = kExitFailure;
  }
  if (playlist != nullptr) {
    const bool written = std::ferror(playlist) == 0;
    errno = 0;
    if (std::fclose(playlist) != 0 || !written) {
      print_error("writing %s failed: %s", (folder / kPlaylistName).c_str(),
                  errno_text("write error"));
      remove_incomplete((folder / kPlaylistName).c_str());
      status = kExitFailure;
    }
  }
  return status;
}

}  // namespace grelm::cli
