/*
 * Builds a small shell script in a temporary folder; tests steer it and learn about its runs only
 * through files there. The constructor makes the folders and the script, and reply() and delay()
 * write files the script looks up when it runs, so they must be called before the run they shape.
 * calls() and paths() then read back what the runs left.
 */
#pragma once
// A stand-in for yt-dlp written at test time: it records each run's arguments and PATH, and prints
// the canned reply chosen by its last argument ("search" for a search term, else the watch address's
// id after "v="): <key>.json on standard output, <key>.err on standard error, exit status <key>.exit.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Url/Url.h"
#include "tests/Support/TestSupport.h"

namespace strevio::test {

class YouTubeTVStub {
 public:
  YouTubeTVStub() {
    // Writing .keep brings the folder into being: the script redirects into calls and
    // filesEndingWith() iterates over it. The name matches neither suffix, so it never counts as a
    // run.
    directory_.write("calls/.keep", "");
    directory_.write("responses/.keep", "");
    // $$ is the shell's process id, which gives runs that overlap their own files. The arguments
    // go to a .tmp name and are renamed after the reply is printed, so calls() never reads a
    // half-written list. A last argument ending in "watch?v=abc" gives the key abc.
    const std::string script =
        "#!/bin/sh\n"
        "dir='" +
        directory_.path() +
        "'\n"
        "call=\"$dir/calls/$$\"\n"
        "printf '%s\\n' \"$@\" > \"$call.args.tmp\"\n"
        "printf '%s' \"${PATH-<unset>}\" > \"$call.path\"\n"
        "last=''\n"
        "for argument in \"$@\"; do last=\"$argument\"; done\n"
        "case \"$last\" in\n"
        "  ytsearch*) key=search ;;\n"
        "  *v=*) key=\"${last##*v=}\" ;;\n"
        "  *) key=other ;;\n"
        "esac\n"
        "reply=\"$dir/responses/$key\"\n"
        "[ -f \"$reply.delay\" ] && sleep \"$(cat \"$reply.delay\")\"\n"
        "[ -f \"$reply.err\" ] && cat \"$reply.err\" >&2\n"
        "[ -f \"$reply.json\" ] && cat \"$reply.json\"\n"
        "mv \"$call.args.tmp\" \"$call.args\"\n"
        "if [ -f \"$reply.exit\" ]; then exit \"$(cat \"$reply.exit\")\"; fi\n"
        "exit 0\n";
    path_ = directory_.write("bin/yt-dlp", script);
    ::chmod(path_.c_str(), 0755);
  }

  platform::Url url() const { return platform::Url::fileURL(path_); }

  // A zero status and an empty err write no file; the script takes a missing .exit as success and
  // a missing .err as silence.
  void reply(const std::string& key, const std::string& json, int exitStatus = 0, const std::string& err = "") const {
    directory_.write("responses/" + key + ".json", json);
    if (exitStatus != 0) directory_.write("responses/" + key + ".exit", std::to_string(exitStatus));
    if (!err.empty()) directory_.write("responses/" + key + ".err", err);
  }
  // The text goes to sleep as it is. The wait falls between recording PATH and the rename, so a
  // run stopped while waiting shows in paths() but not in calls().
  void delay(const std::string& key, const std::string& seconds) const {
    directory_.write("responses/" + key + ".delay", seconds);
  }

  // The argument lists of the finished runs, in no particular order.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> out;
    for (const std::string& file : filesEndingWith(".args")) {
      std::vector<std::string> arguments;
      std::string text = readFileOrEmpty(file);
      std::size_t start = 0;
      // Relies on the newline printf puts after each argument: "a\nb\n" gives a, then b with start
      // at 4, the size, which ends the loop. An empty argument stays as an empty string.
      while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      out.push_back(std::move(arguments));
    }
    return out;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const std::string& file : filesEndingWith(".path")) out.push_back(readFileOrEmpty(file));
    return out;
  }

 private:
  std::vector<std::string> filesEndingWith(const std::string& suffix) const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(directory_.file("calls"))) {
      const std::string name = entry.path().string();
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        out.push_back(name);
      }
    }
    // Directory order is unspecified, so sorting makes the result repeatable; names begin with a
    // process id, so this is not the order of the runs.
    std::sort(out.begin(), out.end());
    return out;
  }

  TemporaryDirectory directory_;
  std::string path_;
};

}  // namespace strevio::test
