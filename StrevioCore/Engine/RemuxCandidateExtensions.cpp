/*
 * Shares one set by reference; its transparent comparator finds a string_view without building a
 * string, and lookups must already be lower case.
 */
#include "StrevioCore/Engine/RemuxCandidateExtensions.h"

namespace strevio {

const std::set<std::string, std::less<>>& remuxCandidateExtensions() {
  static const std::set<std::string, std::less<>> extensions{
      "mkv",  "webm", "avi",  "flv", "f4v", "wmv", "m2ts", "mts", "mpg",  "mpeg", "mpe", "vob", "ogv", "asf",
      "divx", "rm",   "rmvb", "mxf", "m2v", "dv",  "ogg",  "oga", "opus", "wma",  "mka", "dts", "ape", "wv",
  };
  return extensions;
}

}  // namespace strevio
