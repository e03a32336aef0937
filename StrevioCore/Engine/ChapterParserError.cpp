/*
 * Turns a chapter error code into the text that what() returns.
 */
#include "StrevioCore/Engine/ChapterParserError.h"

namespace strevio {
namespace {

const char* messageFor(ChapterParserError::Code code) {
  switch (code) {
    case ChapterParserError::Code::invalidJSONStructure:
      // The shared return below also covers values outside the enum.
      break;
  }
  return "Unsupported .chapters.json structure; expected an array of chapter objects.";
}

}  // namespace

ChapterParserError::ChapterParserError(Code code) : std::runtime_error(messageFor(code)), code_(code) {}

}  // namespace strevio
