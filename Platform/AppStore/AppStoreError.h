#pragma once
// A failed app-store operation (lookup, purchase, sync), with its description for the user.
#include <stdexcept>
#include <string>

namespace platform {

class AppStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The text shown as a banner's detail.
  std::string localizedDescription() const { return what(); }
};

}  // namespace platform
