#pragma once

// ID3v2 tags with lyrics frames, made with TagLib, for tests of the embedded lyrics.

#include <id3v2tag.h>
#include <synchronizedlyricsframe.h>
#include <textidentificationframe.h>
#include <unsynchronizedlyricsframe.h>

#include <string>
#include <utility>
#include <vector>

namespace tavimo {

// A tag with a SYLT frame of (milliseconds, UTF-8 text) lines.
inline std::string SyltTag(const std::vector<std::pair<unsigned, std::string>>& lines,
                           TagLib::ID3v2::SynchronizedLyricsFrame::TimestampFormat format =
                               TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds) {
    TagLib::ID3v2::Tag tag;
    auto* frame = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF16);
    frame->setTimestampFormat(format);
    frame->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList list;
    for (const auto& [ms, text] : lines)
        list.append({ms, TagLib::String(text, TagLib::String::UTF8)});
    frame->setSynchedText(list);
    tag.addFrame(frame);
    const TagLib::ByteVector bytes = tag.render();
    return std::string(bytes.data(), bytes.size());
}

// A tag with a USLT frame holding the UTF-8 text.
inline std::string UsltTag(const std::string& text) {
    TagLib::ID3v2::Tag tag;
    tag.setTitle("t");
    auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
    frame->setText(TagLib::String(text, TagLib::String::UTF8));
    tag.addFrame(frame);
    const TagLib::ByteVector bytes = tag.render();
    return std::string(bytes.data(), bytes.size());
}

// A tag with a user-defined text frame (TXXX) of that description and UTF-8 text.
inline std::string TxxxTag(const std::string& description, const std::string& text) {
    TagLib::ID3v2::Tag tag;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(TagLib::String(description, TagLib::String::UTF8));
    frame->setText(TagLib::String(text, TagLib::String::UTF8));
    tag.addFrame(frame);
    const TagLib::ByteVector bytes = tag.render();
    return std::string(bytes.data(), bytes.size());
}

}  // namespace tavimo
