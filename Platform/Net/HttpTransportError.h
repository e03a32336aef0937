#pragma once
// A request that got no HTTP answer: refused before sending, or failed on the way.
#include <stdexcept>
#include <string>

namespace platform {

class HttpTransportError : public std::runtime_error {
 public:
  enum class Kind {
    unsupportedURL,    // not an http or https address
    invalidHeader,     // a header name or value holding CR, LF or NUL
    cannotConnect,     // the host could not be resolved or refused the connection
    timedOut,
    noResponse,        // the peer closed the connection without an answer
    responseTooLarge,
    failed,            // any other failure of the transfer
    cancelled,         // the caller's cancellation handle ended the transfer
  };

  HttpTransportError(Kind kind, std::string message) : std::runtime_error(std::move(message)), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace platform
