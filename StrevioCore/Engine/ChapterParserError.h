#pragma once
#include <stdexcept>

namespace strevio {

// A chapter sidecar that is JSON but not of a shape the chapter reader knows.
class ChapterParserError : public std::runtime_error {
 public:
  enum class Code { invalidJSONStructure };

  explicit ChapterParserError(Code code);
  Code code() const { return code_; }

 private:
  Code code_;
};

}  // namespace strevio
