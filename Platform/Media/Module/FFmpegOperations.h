#pragma once
// The module's operations behind the entry-point table (FFmpegMediaTable.cpp), which guards each one so
// that nothing unwinds into the caller.
#include "Platform/Media/MediaModuleInterface.h"

namespace strevio_media {

int32_t readMedia(const StrevioMediaRequest& request, StrevioMediaResult& result);
int32_t renderFrame(const StrevioMediaFrameRequest& request, StrevioMediaOutcome& outcome);
int32_t encodePNG(const StrevioMediaPNGRequest& request, StrevioMediaOutcome& outcome);
int32_t exportClip(const StrevioMediaExportRequest& request, StrevioMediaOutcome& outcome);
int32_t exportAudio(const StrevioMediaExportRequest& request, StrevioMediaOutcome& outcome);
int32_t readPCM(const StrevioMediaPCMRequest& request, StrevioMediaOutcome& outcome);

// Sets the outcome's status and cause; returns the status.
int32_t finishOutcome(StrevioMediaOutcome& outcome, int32_t status, const char* cause);

}  // namespace strevio_media
