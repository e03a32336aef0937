#pragma once
// The kind of file an export wrote.
#include <string>

namespace platform {

enum class MediaExportFileType {
  mpeg4,           // .mp4
  quickTimeMovie,  // .mov
  appleM4A,        // .m4a
};

}  // namespace platform
