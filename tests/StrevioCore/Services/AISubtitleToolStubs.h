#pragma once
// Stand-ins for whisper-cli and ffmpeg written at test time into a temporary folder.
//
// The whisper stub records its arguments and process id, checks that "-m" names an existing file and
// that the WAV starts with "RIFF....WAVE" (keeping a copy of it), then, by the word in its mode file:
// "ok" (the default) copies the canned SRT to <-of>.srt; "fail" writes "whisper exploded" to standard
// error and exits 1; "nosrt" exits 0 without output; "sleep" becomes `sleep 30`.
//
// The ffmpeg stub records its arguments, then fails with exit 1 in mode "fail", or runs the real ffmpeg.
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Url/Url.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio::test {

class WhisperStub {
 public:
  explicit WhisperStub(const std::string& name = "whisper-cli") {
    const std::string script =
        "#!/bin/sh\n"
        "dir='" +
        folder_.path() +
        "'\n"
        "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
        "echo $$ > \"$dir/pid\"\n"
        "model=''; base=''; wav=''\n"
        "while [ $# -gt 0 ]; do\n"
        "  case \"$1\" in\n"
        "    -m) model=\"$2\"; shift 2 ;;\n"
        "    -l) shift 2 ;;\n"
        "    -of) base=\"$2\"; shift 2 ;;\n"
        "    -osrt) shift ;;\n"
        "    *) wav=\"$1\"; shift ;;\n"
        "  esac\n"
        "done\n"
        "[ -f \"$model\" ] || { echo \"no model at $model\" >&2; exit 3; }\n"
        "[ \"$(head -c 4 \"$wav\")\" = RIFF ] || { echo \"not RIFF: $wav\" >&2; exit 4; }\n"
        "[ \"$(dd if=\"$wav\" bs=1 skip=8 count=4 2>/dev/null)\" = WAVE ] || { echo \"not WAVE: $wav\" >&2; exit 4; }\n"
        "cp \"$wav\" \"$dir/received.wav\"\n"
        "mode=ok; [ -f \"$dir/mode\" ] && mode=$(cat \"$dir/mode\")\n"
        "case \"$mode\" in\n"
        "  fail) echo 'whisper exploded' >&2; exit 1 ;;\n"
        "  nosrt) exit 0 ;;\n"
        "  sleep) exec sleep 30 ;;\n"
        "esac\n"
        "cp \"$dir/canned.srt\" \"$base.srt\"\n"
        "exit 0\n";
    path_ = folder_.write("bin/" + name, script);
    ::chmod(path_.c_str(), 0755);
    canned(
        "1\n00:00:01,000 --> 00:00:02,500\nHello there.\n\n"
        "2\n00:00:03,000 --> 00:00:04,000\nGeneral Kenobi!\n");
  }

  platform::Url url() const { return platform::Url::fileURL(path_); }
  const std::string& path() const { return path_; }
  std::string binFolder() const { return folder_.file("bin"); }

  void mode(const std::string& word) const { folder_.write("mode", word); }
  void canned(const std::string& srt) const { folder_.write("canned.srt", srt); }

  // The arguments of the last run; empty before any.
  std::vector<std::string> arguments() const { return lines(readFileOrEmpty(folder_.file("args"))); }
  std::optional<int> processID() const {
    const std::string text = readFileOrEmpty(folder_.file("pid"));
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return std::stoi(text);
  }
  std::string receivedWAV() const { return readFileOrEmpty(folder_.file("received.wav")); }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (const char c : text) {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line.push_back(c);
      }
    }
    return out;
  }

 private:
  TemporaryDirectory folder_;
  std::string path_;
};

class FFmpegStub {
 public:
  FFmpegStub() {
    const std::optional<std::string> real = findProgram("ffmpeg");
    const std::string script =
        "#!/bin/sh\n"
        "dir='" +
        folder_.path() +
        "'\n"
        "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
        "[ -f \"$dir/mode\" ] && [ \"$(cat \"$dir/mode\")\" = fail ] && { echo 'ffmpeg refused' >&2; exit 1; }\n"
        "exec '" +
        real.value_or("/usr/bin/ffmpeg") + "' -hide_banner -loglevel error -nostdin \"$@\"\n";
    path_ = folder_.write("bin/ffmpeg", script);
    ::chmod(path_.c_str(), 0755);
  }

  platform::Url url() const { return platform::Url::fileURL(path_); }
  void mode(const std::string& word) const { folder_.write("mode", word); }
  std::vector<std::string> arguments() const { return WhisperStub::lines(readFileOrEmpty(folder_.file("args"))); }

 private:
  TemporaryDirectory folder_;
  std::string path_;
};

}  // namespace strevio::test
