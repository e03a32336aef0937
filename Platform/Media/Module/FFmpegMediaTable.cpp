// The media module's one exported symbol: the table of its entry points.
#include <cstring>
#include <new>

#include "Platform/Media/Module/FFmpegInput.h"
#include "Platform/Media/Module/FFmpegOperations.h"

namespace strevio_media {

// A null cause is stored as empty text, so operations may pass on a message pointer that was never
// set.
int32_t finishOutcome(StrevioMediaOutcome& outcome, int32_t status, const char* cause) {
  outcome.status = status;
  copyText(outcome.cause, cause != nullptr ? cause : "");
  return status;
}

namespace {

int32_t finishResult(StrevioMediaResult& result, int32_t status, const char* cause) {
  result.status = status;
  copyText(result.cause, cause);
  return status;
}

// Nothing may unwind into the caller, which may have been built by another compiler.
template <typename Request, typename Operation>
int32_t guarded(const Request* request, StrevioMediaOutcome* outcome, Operation operation) {
  // Without an outcome there is nowhere to put a cause, so the status alone is returned. Otherwise
  // the struct is zeroed before any other check, so fields left unset by an early failure read as
  // 0.
  if (outcome == nullptr) return STREVIO_MEDIA_UNREADABLE;
  std::memset(outcome, 0, sizeof *outcome);
  if (request == nullptr || request->input.fd < 0) {
    return finishOutcome(*outcome, STREVIO_MEDIA_UNREADABLE, "no file was given");
  }
  try {
    // The operation's own status passes through untouched; the handlers below replace it only when
    // something is thrown. bad_alloc needs its own handler ahead of the catch-all to keep its
    // specific message.
    return operation(*request, *outcome);
  } catch (const std::bad_alloc&) {
    return finishOutcome(*outcome, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  } catch (...) {
    return finishOutcome(*outcome, STREVIO_MEDIA_UNREADABLE, "the media module failed");
  }
}

// Follows the same steps as guarded, written out because it fills a StrevioMediaResult instead of
// a StrevioMediaOutcome. Tracks already handed to the request's callback before an exception are
// not taken back, so a caller must check the status before relying on them.
int32_t readEntry(const StrevioMediaRequest* request, StrevioMediaResult* result) {
  if (result == nullptr) return STREVIO_MEDIA_UNREADABLE;
  std::memset(result, 0, sizeof *result);
  if (request == nullptr || request->input.fd < 0)
    return finishResult(*result, STREVIO_MEDIA_UNREADABLE, "no file was given");
  try {
    return readMedia(*request, *result);
  } catch (const std::bad_alloc&) {
    return finishResult(*result, STREVIO_MEDIA_UNREADABLE, "Cannot allocate memory");
  } catch (...) {
    return finishResult(*result, STREVIO_MEDIA_UNREADABLE, "the media module failed");
  }
}

int32_t renderFrameEntry(const StrevioMediaFrameRequest* request, StrevioMediaOutcome* outcome) {
  return guarded(request, outcome, renderFrame);
}

int32_t encodePNGEntry(const StrevioMediaPNGRequest* request, StrevioMediaOutcome* outcome) {
  // Does not go through guarded, which requires an input file descriptor. Failures here, running
  // out of memory included, are reported as DECODE_FAILED.
  if (outcome == nullptr) return STREVIO_MEDIA_UNREADABLE;
  std::memset(outcome, 0, sizeof *outcome);
  if (request == nullptr) return finishOutcome(*outcome, STREVIO_MEDIA_DECODE_FAILED, "no picture was given");
  try {
    return encodePNG(*request, *outcome);
  } catch (...) {
    return finishOutcome(*outcome, STREVIO_MEDIA_DECODE_FAILED, "the media module failed");
  }
}

int32_t exportClipEntry(const StrevioMediaExportRequest* request, StrevioMediaOutcome* outcome) {
  return guarded(request, outcome, exportClip);
}

int32_t exportAudioEntry(const StrevioMediaExportRequest* request, StrevioMediaOutcome* outcome) {
  return guarded(request, outcome, exportAudio);
}

int32_t readPCMEntry(const StrevioMediaPCMRequest* request, StrevioMediaOutcome* outcome) {
  return guarded(request, outcome, readPCM);
}

// The initialisers are positional, so their order must match the fields of StrevioMediaTable. Two
// entries of the same signature, such as the clip and audio exports, could be swapped without a
// compile error.
const StrevioMediaTable kTable = {
    sizeof(StrevioMediaTable), readEntry,        renderFrameEntry, encodePNGEntry,
    exportClipEntry,           exportAudioEntry, readPCMEntry,
};

}  // namespace
}  // namespace strevio_media

// C linkage keeps the name unmangled, so it can be looked up by name in the shared object. The
// table has static storage: the pointer holds while the module stays loaded and is not the
// caller's to free.
extern "C" __attribute__((visibility("default"))) const StrevioMediaTable* strevio_media_table_v2(void) {
  return &strevio_media::kTable;
}
