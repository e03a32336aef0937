/*
 * Pins down how media containers are named, classified and recognised from their first bytes. One
 * table walks the container cases in order and checks labels, playability flags and the round
 * trips through raw value and JSON. The other feeds hand-built heads, with or without a file
 * extension, to the sniffer and also to the preflight engine, which has to give the same answer.
 * Small helpers build those heads, including bytes that a plain string literal would lose.
 */
#include "StrevioCore/Engine/DetectedMediaContainer.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Json/JsonReader.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"

namespace strevio {
namespace {

using C = DetectedMediaContainer;

TEST(DetectedMediaContainer, CasesInDeclarationOrder) {
  struct Row {
    const char* raw;
    const char* label;
    bool native;
    bool audioOnly;
  };
  const Row rows[] = {
      {"mp4", "MP4", true, false},        {"mov", "MOV", true, false},
      {"matroska", "MKV", false, false},  {"webm", "WebM", false, false},
      {"avi", "AVI", false, false},       {"mpegTS", "MPEG-TS", true, false},
      {"flv", "FLV", false, false},       {"ogg", "OGG", false, true},
      {"asf", "WMV/ASF", false, false},   {"mpegPS", "MPEG", false, false},
      {"mp3", "MP3", true, true},         {"flac", "FLAC", true, true},
      {"wav", "WAV", true, true},         {"zeroFilledHead", "EMPTY HEADER", false, false},
      {"unknown", "MEDIA", false, false},
  };
  const auto& cases = C::allCases();
  // The loop indexes rows by position in cases, so a size mismatch has to stop the test here;
  // EXPECT would go on and could read past the table. A new container needs a row at the matching
  // position.
  ASSERT_EQ(cases.size(), std::size(rows));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].rawValue(), rows[i].raw);
    EXPECT_EQ(cases[i].displayLabel(), rows[i].label);
    EXPECT_EQ(cases[i].isNativelyPlayableByAVPlayer(), rows[i].native) << rows[i].raw;
    EXPECT_EQ(cases[i].isAudioOnlyContainer(), rows[i].audioOnly) << rows[i].raw;
    EXPECT_EQ(C::fromRawValue(rows[i].raw), cases[i]);
    EXPECT_EQ(C::fromJson(cases[i].toJson()), cases[i]);
  }
  EXPECT_EQ(cases.front(), C::mp4);
  EXPECT_EQ(cases.back(), C::unknown);
  // Raw values match by exact case: "MP4" is a label, not the raw value "mp4", and gives no
  // container. JSON decoding is as strict but throws, both for the wrongly cased "mpegts" and for
  // a value that is not a string.
  EXPECT_FALSE(C::fromRawValue("MP4"));
  EXPECT_THROW(C::fromJson(nlohmann::json("mpegts")), platform::JsonDecodingError);
  EXPECT_THROW(C::fromJson(nlohmann::json(3)), platform::JsonDecodingError);
  // Duplicates would collapse in the set, so 15 entries show that the cases are distinct under
  // their hash and equality.
  std::unordered_set<DetectedMediaContainer> set(cases.begin(), cases.end());
  EXPECT_EQ(set.size(), 15u);
}

// Appends one byte at a time so that zero bytes stay in the string; a literal converted to
// std::string would end at its first zero.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string padded(std::string head, std::size_t length, char fill = 'x') {
  head.resize(std::max(head.size(), length), fill);
  return head;
}

// Places the sync byte 0x47 at prefix, then once per packet. With 188-byte packets and no prefix,
// 377 bytes hold syncs at 0, 188 and 376, while 376 bytes hold just two. With 192-byte packets and
// a 4-byte prefix they fall at 4, 196 and 388, so the third needs 389 bytes.
std::string transportStream(std::size_t length, std::size_t packet, std::size_t prefix) {
  std::string out(length, 'x');
  for (std::size_t at = prefix; at < length; at += packet) out[at] = 0x47;
  return out;
}

TEST(DetectedMediaContainer, SniffsHeads) {
  struct Row {
    const char* what;
    std::string head;
    std::optional<std::string> extension;
    DetectedMediaContainer expected;
  };
  // A non-zero byte at index 5000 lies past the window of the zero check and leaves the head
  // zero-filled; one at index 4095 lies inside it and makes the head unknown.
  std::string zeroesThenData(10000, '\0');
  zeroesThenData[5000] = 1;
  std::string zeroesThenEarlyData(10000, '\0');
  zeroesThenEarlyData[4095] = 1;
  // "webm" at offset 150 comes too late to count, so the head stays matroska, the answer for EBML
  // without an early WebM marker.
  std::string lateWebm = padded("\x1A\x45\xDF\xA3", 200, 'z');
  lateWebm.replace(150, 4, "webm");
  // The extension settles heads whose bytes leave a doubt: a leading wide or moov box becomes mov
  // under a mov name, and an MPEG frame sync needs a name such as mp3 or aac. 0xFB has layer bits
  // set (0xFB & 0x06 is 2) and 0xF1 has none, so ADTS audio is not taken for MP3. The RIFF literal
  // is split before "AVI" because A is a hex digit and would be read as part of the escape \x40.
  const Row rows[] = {
      {"empty", "", std::nullopt, C::unknown},
      {"4096 zeroes", std::string(4096, '\0'), std::nullopt, C::zeroFilledHead},
      {"511 zeroes", std::string(511, '\0'), std::nullopt, C::unknown},
      {"512 zeroes", std::string(512, '\0'), "mp4", C::zeroFilledHead},
      {"zeroes past the window", zeroesThenData, std::nullopt, C::zeroFilledHead},
      {"data inside the window", zeroesThenEarlyData, std::nullopt, C::unknown},
      {"ftyp isom", padded(bytes({0, 0, 0, 0x20}) + "ftypisom", 64), std::nullopt, C::mp4},
      {"ftyp qt", padded(bytes({0, 0, 0, 0x14}) + "ftypqt  ", 64), std::nullopt, C::mov},
      {"ftyp QT upper", padded(bytes({0, 0, 0, 0x14}) + "ftypQT  ", 64), std::nullopt, C::mov},
      {"ftyp undecodable brand", padded(bytes({0, 0, 0, 0x14}) + "ftyp" + bytes({0xFF, 'q', 't', 0}), 64), std::nullopt,
       C::mp4},
      {"ftyp in a 12-byte head", bytes({0, 0, 0, 0x14}) + "ftypqt  ", std::nullopt, C::mov},
      {"ftyp in an 11-byte head", bytes({0, 0, 0, 0x14}) + "ftypqt ", std::nullopt, C::unknown},
      {"wide for mov", padded(bytes({0, 0, 0, 8}) + "wide", 32), "MOV", C::mov},
      {"wide for mp4", padded(bytes({0, 0, 0, 8}) + "wide", 32), "mp4", C::mp4},
      {"free without extension", padded(bytes({0, 0, 0, 8}) + "free", 32), std::nullopt, C::mp4},
      {"moov first", padded(bytes({0, 0, 0, 8}) + "moov", 32), "mov", C::mov},
      {"EBML matroska",
       padded("\x1A\x45\xDF\xA3"
              "\x42\x82\x88matroska",
              64),
       std::nullopt, C::matroska},
      {"EBML WebM",
       padded("\x1A\x45\xDF\xA3"
              "\x42\x82\x84WebM",
              64),
       std::nullopt, C::webm},
      {"EBML webm late", lateWebm, std::nullopt, C::matroska},
      {"EBML in four bytes", "\x1A\x45\xDF\xA3", std::nullopt, C::matroska},
      {"RIFF AVI",
       padded("RIFF\x10\x20\x30\x40"
              "AVI LIST",
              64),
       std::nullopt, C::avi},
      {"RIFF WAVE", padded("RIFF\x10\x20\x30\x40WAVEfmt ", 64), std::nullopt, C::wav},
      {"RIFF other", padded("RIFF\x10\x20\x30\x40WEBPVP8 ", 64), std::nullopt, C::unknown},
      {"fLaC", padded("fLaC", 64), std::nullopt, C::flac},
      {"OggS", padded("OggS", 64), std::nullopt, C::ogg},
      {"FLV 1", padded("FLV\x01\x05", 64), std::nullopt, C::flv},
      {"FLV 2", padded("FLV\x02\x05", 64), std::nullopt, C::unknown},
      {"ASF", padded(bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}), 64), std::nullopt, C::asf},
      {"ASF in seven bytes", bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF}), std::nullopt, C::unknown},
      {"TS 377", transportStream(377, 188, 0), std::nullopt, C::mpegTS},
      {"TS 376", transportStream(376, 188, 0), std::nullopt, C::unknown},
      {"M2TS 389", transportStream(389, 192, 4), std::nullopt, C::mpegTS},
      {"M2TS 388", transportStream(388, 192, 4), std::nullopt, C::unknown},
      {"ID3 tag", padded("ID3\x04", 64), std::nullopt, C::mp3},
      {"ID3 alone", "ID3", std::nullopt, C::mp3},
      {"ID", "ID", std::nullopt, C::unknown},
      {"one byte", "I", "mp3", C::unknown},
      {"pack header", padded(bytes({0, 0, 1, 0xBA}), 64), std::nullopt, C::mpegPS},
      {"sequence header", padded(bytes({0, 0, 1, 0xB3}), 64), std::nullopt, C::mpegPS},
      {"frame sync mp3", padded(bytes({0xFF, 0xFB, 0x90, 0x64}), 64), "mp3", C::mp3},
      {"frame sync MP3", padded(bytes({0xFF, 0xFB, 0x90, 0x64}), 64), "MP3", C::mp3},
      {"frame sync aac name", padded(bytes({0xFF, 0xFB, 0x90, 0x64}), 64), "aac", C::mp3},
      {"frame sync m4a", padded(bytes({0xFF, 0xFB, 0x90, 0x64}), 64), "m4a", C::unknown},
      {"frame sync no name", padded(bytes({0xFF, 0xFB, 0x90, 0x64}), 64), std::nullopt, C::unknown},
      {"ADTS without layer bits", padded(bytes({0xFF, 0xF1, 0x50, 0x80}), 64), "aac", C::unknown},
      {"two-byte frame sync", bytes({0xFF, 0xFB}), "mp3", C::mp3},
      {"text", "hello, this is not media at all", "mp4", C::unknown},
  };
  for (const Row& row : rows) {
    const std::optional<std::string_view> extension =
        row.extension ? std::optional<std::string_view>(*row.extension) : std::nullopt;
    EXPECT_EQ(C::sniff(row.head, extension), row.expected) << row.what;
    EXPECT_EQ(PartialMediaPreflightEngine::sniffContainer(row.head, extension), row.expected) << row.what;
  }
}

}  // namespace
}  // namespace strevio
