// Tagging through TagLib's MPEG file: only an ID3v2.4 tag is written, no ID3v1 or APE tag.
#include "tools/grelm/track_tags.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <memory>

namespace grelm::cli {
namespace {

TagLib::String utf8(const std::string& text) { return {text, TagLib::String::UTF8}; }

void set_text(TagLib::ID3v2::Tag& tag, const char* frame_id, const std::string& text) {
  if (text.empty()) return;
  tag.removeFrames(frame_id);
  auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(
      TagLib::ByteVector(frame_id), TagLib::String::UTF8);
  frame->setText(utf8(text));
  tag.addFrame(frame.release());  // the tag owns its frames
}

}  // namespace

bool write_track_tags(const std::string& path, const TrackTags& tags, std::string& reason) {
  TagLib::MPEG::File file(path.c_str(), false);
  if (!file.isValid()) {
    reason = "TagLib cannot read it as an MP3 file";
    return false;
  }
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  set_text(*tag, "TRCK", std::to_string(tags.number) + "/" + std::to_string(tags.count));
  set_text(*tag, "TIT2", tags.title);
  set_text(*tag, "TPE1", tags.artist);
  set_text(*tag, "TALB", tags.album);
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                 TagLib::File::DoNotDuplicate)) {
    reason = "TagLib could not write the tag";
    return false;
  }
  return true;
}

}  // namespace grelm::cli
