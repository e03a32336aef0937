#pragma once
// One picture attached to a feedback report: the file name and content type it is sent with and the
// image file's bytes. The id only tells attachments apart in lists; it is never sent.
#include <string>

#include "Platform/Foundation/Uuid.h"

namespace tarn {

struct TarnFeedbackScreenshot {
  platform::Uuid id;
  std::string filename;
  std::string mimeType;
  std::string data;

  TarnFeedbackScreenshot(platform::Uuid id, std::string filename, std::string mimeType, std::string data)
      : id(id), filename(std::move(filename)), mimeType(std::move(mimeType)), data(std::move(data)) {}

  // The size of the bytes in decimal units ("2.4 MB").
  std::string formattedSize() const;
};

}  // namespace tarn
