// Tagging through TagLib's MPEG file: only an ID3v2.4 tag is written, no ID3v1 or APE tag.
#include "grelmcore/ripper/id3_tag.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <memory>

namespace grelm::ripper {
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

// "3/12", or "3" when the count is not known; nothing without a number.
std::string track_number(const TrackTags& tags) {
  if (tags.number <= 0) return {};
  const std::string number = std::to_string(tags.number);
  return tags.count > 0 ? number + "/" + std::to_string(tags.count) : number;
}

}  // namespace

bool write_id3_tag(const std::string& path, const TrackTags& tags, std::string& reason) {
  TagLib::MPEG::File file(path.c_str(), false);
  if (!file.isValid()) {
    reason = "TagLib cannot read it as an MP3 file";
    return false;
  }
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  set_text(*tag, "TRCK", track_number(tags));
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

}  // namespace grelm::ripper
