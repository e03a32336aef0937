#pragma once
// The purchases that the App Store sold and the gateway has not confirmed, in the private file
// "pending-apple-credits.json" (0600 in a 0700 folder). No copy is kept in memory: each operation
// reads the file and each change rewrites it whole, atomically. Operations of one queue run one at a
// time (a lock; they block, so callers on the main queue run them on a worker). None throws.
//
// A file that exists but does not decode reads as an empty queue; before a change is written it is
// moved aside as "pending-apple-credits.corrupt-<UTC stamp>.json" (0600) with a warning, so that the
// paid, undelivered receipts in it are never overwritten. When it cannot be moved, nothing is written.
// A file that exists but cannot be read (permissions, I/O) also reads as an empty queue, and no change
// is written over it: its receipts are delivered once it reads again. Only a missing file is empty.
// Temporaries that a killed writer left beside the file are removed at the queue's first use and at
// every write.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnKit/Cloud/TarnPendingAppleCreditReceipt.h"

namespace tarn {

class TarnPendingAppleCreditQueue {
 public:
  static constexpr std::string_view fileName = "pending-apple-credits.json";
  // Where warnings go; the default writes to the kit's log.
  using WarningSink = std::function<void(const std::string& message)>;

  // The process-wide queue on the default folder.
  static TarnPendingAppleCreditQueue& shared();
  static std::shared_ptr<TarnPendingAppleCreditQueue> sharedPointer();

  // The file directly in directory when given, else in <Application Support>/Veyra/billing. Reads and
  // creates nothing.
  explicit TarnPendingAppleCreditQueue(std::optional<std::string> directory = std::nullopt,
                                       WarningSink warningSink = nullptr);

  const std::string& filePath() const { return filePath_; }

  std::vector<TarnPendingAppleCreditReceipt> all();
  // Replaces the receipt with the same transactionId in place, else appends.
  void enqueue(const TarnPendingAppleCreditReceipt& receipt);
  // One more failed attempt and the error text, on the first receipt with that id; nothing else.
  void recordFailure(std::string_view transactionId, std::string_view error);
  // Removes every receipt with that id; writes in every case.
  void remove(std::string_view transactionId);

 private:
  struct Loaded {
    std::vector<TarnPendingAppleCreditReceipt> receipts;
    bool undecodable = false;
    std::optional<std::string> unreadable;  // why a file that is there could not be read
  };
  Loaded read() const;
  // Moves an undecodable file aside before a change is written; false (with a warning) when it is
  // still in the way or could not be read at all.
  bool mayWriteOver(const Loaded& loaded);
  // Removes what killed writers left, once per queue.
  void startOnce();
  void persist(const std::vector<TarnPendingAppleCreditReceipt>& receipts);
  void warn(const std::string& message) const;

  std::string filePath_;
  WarningSink warningSink_;
  std::mutex lock_;
  bool started_ = false;  // under lock_
};

}  // namespace tarn
