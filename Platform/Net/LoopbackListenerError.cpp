/*
 * Composes the failure's message from the step and the system's text, before the step is moved
 * into its field.
 */
#include "Platform/Net/LoopbackListenerError.h"

#include <utility>

namespace platform {

LoopbackListenerError::LoopbackListenerError(std::string step, std::error_code error)
    : std::runtime_error("The loopback listener couldn't " + step + " on 127.0.0.1: " + error.message()),
      step_(std::move(step)),
      error_(error) {}

}  // namespace platform
