#pragma once
// A language pack file that could be read but not used. Failures to read the file itself are
// platform::FileError.
#include <stdexcept>
#include <string>

namespace tarn {

class TarnLocalizationError : public std::runtime_error {
 public:
  enum class Case {
    // A compressed pack whose data could not be decompressed.
    decompressionFailed,
    // Neither a flat map of texts nor a language pack.
    invalidPack,
  };

  // cause: why the data could not be decompressed, as the decoder put it.
  static TarnLocalizationError decompressionFailed(std::string path, const std::string& cause);
  static TarnLocalizationError invalidPack(std::string path);

  Case errorCase() const { return case_; }
  const std::string& path() const { return path_; }

 private:
  TarnLocalizationError(Case errorCase, std::string message, std::string path);

  Case case_;
  std::string path_;
};

}  // namespace tarn
