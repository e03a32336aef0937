#pragma once
// One translated template ready for matching. The English source is cut at its placeholders {0},
// {1}, ... (recognised in ascending order only) into literals; an English text built at run time
// matches when it begins with the first literal, ends with the last, and holds the middle literals in
// order with a non-empty capture in every gap. The captures are put into the translated template.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

class CompiledTemplate {
 public:
  // An English text prepared for matching against many templates: canonical form, with its cluster
  // boundaries computed once, on first need. Matching works on the canonical form; what is put into a
  // translation is cut from the text as given, so a user's decomposed file name stays decomposed.
  class Subject {
   public:
    explicit Subject(std::string_view text);
    const std::string& text() const { return text_; }
    const std::vector<std::size_t>& boundaries() const;
    bool isBoundary(std::size_t offset) const;
    std::size_t graphemeCount() const { return boundaries().size() - 1; }
    // The part of the given text that became text()[begin, end). Both offsets must be cluster
    // boundaries of text(); where one has no counterpart in the given text (normalisation joined
    // characters across it) the canonical part is returned.
    std::string_view original(std::size_t begin, std::size_t end) const;

   private:
    // Pairs of (offset in text(), offset in the given text) at each cluster boundary of the given
    // text; empty when the two texts are the same or do not correspond cluster by cluster.
    const std::vector<std::pair<std::size_t, std::size_t>>& offsetMap() const;

    std::string text_;
    std::string given_;  // empty when the text was canonical already
    mutable std::optional<std::vector<std::size_t>> boundaries_;
    mutable std::optional<std::vector<std::pair<std::size_t, std::size_t>>> offsetMap_;
  };

  // nullopt when the source has no {0} or its literals hold fewer than 2 characters in all.
  static std::optional<CompiledTemplate> compile(std::string_view source, std::string_view target);

  const std::vector<std::string>& sourceLiterals() const { return sourceLiterals_; }
  int64_t placeholderCount() const { return placeholderCount_; }
  const std::string& targetTemplate() const { return targetTemplate_; }
  int64_t literalWeight() const { return literalWeight_; }
  // Grapheme counts of the first and the last literal.
  std::size_t firstLiteralLength() const { return firstLiteralLength_; }
  std::size_t lastLiteralLength() const { return lastLiteralLength_; }

  // The translation of the text, or nullopt when it does not fit the template. Each placeholder of the
  // target is replaced by its capture in one pass, so a capture that itself contains "{1}" stays as it is.
  std::optional<std::string> apply(const Subject& subject) const;
  std::optional<std::string> apply(std::string_view text) const { return apply(Subject(text)); }

 private:
  CompiledTemplate() = default;
  std::string substitute(const std::vector<std::string_view>& captures) const;

  std::vector<std::string> sourceLiterals_;
  int64_t placeholderCount_ = 0;
  std::string targetTemplate_;
  int64_t literalWeight_ = 0;
  std::size_t literalBytes_ = 0;
  std::size_t firstLiteralLength_ = 0;
  std::size_t lastLiteralLength_ = 0;
};

}  // namespace tarn
