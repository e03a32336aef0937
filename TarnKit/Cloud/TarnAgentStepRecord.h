#pragma once
// One tool call that the agent engine ran, as the host lists it: the tool, a one-line summary of the
// call, whether it succeeded, and when. Identified by its id; fixed at construction.
//
// JSON: {"id","toolName","summary","ok","timestamp"}, every key required, the id as upper-case UUID
// text (read in either case), the timestamp as seconds since 2001-01-01T00:00:00Z.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"

namespace tarn {

class TarnAgentStepRecord {
 public:
  TarnAgentStepRecord(platform::Uuid id, std::string toolName, std::string summary, bool ok, platform::Date timestamp);

  const platform::Uuid& id() const { return id_; }
  const std::string& toolName() const { return toolName_; }
  const std::string& summary() const { return summary_; }
  bool ok() const { return ok_; }
  platform::Date timestamp() const { return timestamp_; }

  nlohmann::json toJson() const;
  // Throws platform::JsonDecodingError for a missing key, a wrong type or an id that is no UUID.
  static TarnAgentStepRecord fromJson(const nlohmann::json& value, const std::string& path = "");

  // The date number of the records' JSON form: seconds since 2001-01-01T00:00:00Z.
  static double referenceSeconds(platform::Date date);
  static platform::Date fromReferenceSeconds(double seconds);

  friend bool operator==(const TarnAgentStepRecord& a, const TarnAgentStepRecord& b);

 private:
  platform::Uuid id_;
  std::string toolName_;
  std::string summary_;
  bool ok_;
  platform::Date timestamp_;
};

}  // namespace tarn
