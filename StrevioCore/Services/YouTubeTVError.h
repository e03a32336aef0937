#pragma once
// What the video-site TV service reports when it cannot search or open a video. The description is an
// English/Turkish pair resolved in the interface language when it is read; what() keeps it as it was
// when the error was made.
#include <stdexcept>
#include <string>

namespace strevio {

class YouTubeTVError : public std::runtime_error {
 public:
  enum class Case { searchFailed, noVideosFound, streamResolutionFailed, ytDlpUnavailable };

  static YouTubeTVError searchFailed(std::string message);
  static YouTubeTVError noVideosFound(std::string query);
  static YouTubeTVError streamResolutionFailed(std::string message);
  static YouTubeTVError ytDlpUnavailable();

  Case errorCase() const { return case_; }
  // The message (searchFailed, streamResolutionFailed) or the query (noVideosFound); empty otherwise.
  const std::string& payload() const { return payload_; }

  std::string errorDescription() const;

  friend bool operator==(const YouTubeTVError& a, const YouTubeTVError& b) {
    return a.case_ == b.case_ && a.payload_ == b.payload_;
  }

 private:
  YouTubeTVError(Case errorCase, std::string payload);

  Case case_;
  std::string payload_;
};

}  // namespace strevio
