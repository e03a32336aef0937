#pragma once
// A compiled ICU regular expression over UTF-8 text. Compile once, use from any thread.
// Offsets in matches are byte offsets into the UTF-8 input.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class RegexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RegexGroup {
  std::size_t begin = 0;  // byte offset
  std::size_t end = 0;
  std::string text;
};

struct RegexMatch {
  // groups[0] is the whole match; a group that did not take part is nullopt.
  std::vector<std::optional<RegexGroup>> groups;
  const std::optional<RegexGroup>& operator[](std::size_t i) const { return groups.at(i); }
};

class Regex {
 public:
  struct Options {
    bool caseInsensitive = false;
    bool multiline = false;  // ^ and $ match at line ends
    bool dotMatchesLineSeparators = false;
  };

  // Throws RegexError when the pattern does not compile.
  explicit Regex(std::string_view pattern);
  Regex(std::string_view pattern, Options options);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  // The whole text matches.
  bool matches(std::string_view text) const;
  // Some part of the text matches.
  bool contains(std::string_view text) const;
  std::optional<RegexMatch> firstMatch(std::string_view text, std::size_t fromByte = 0) const;
  std::vector<RegexMatch> allMatches(std::string_view text) const;
  // Replacement text uses $1-style group references, as ICU does.
  std::string replaceAll(std::string_view text, std::string_view replacement) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
