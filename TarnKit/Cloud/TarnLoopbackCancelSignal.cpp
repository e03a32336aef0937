/*
 * Hands cancelling, the flag test, the read descriptor and closing on to one wake pipe, so the
 * class keeps no state of its own.
 */
#include "TarnKit/Cloud/TarnLoopbackCancelSignal.h"

namespace tarn {

TarnLoopbackCancelSignal::TarnLoopbackCancelSignal() = default;

TarnLoopbackCancelSignal::~TarnLoopbackCancelSignal() = default;

void TarnLoopbackCancelSignal::cancel() { pipe_.wake(); }

bool TarnLoopbackCancelSignal::isCancelled() const { return pipe_.isWoken(); }

int TarnLoopbackCancelSignal::readFD() const { return pipe_.readFD(); }

void TarnLoopbackCancelSignal::close() { pipe_.close(); }

}  // namespace tarn
