#pragma once
// Two-way access to the AI configuration that the embedding application owns: the settings card reads it
// on every build and replaces the whole value in one assignment when it changes it.
#include <functional>

#include "TarnKit/Cloud/TarnAIConfig.h"

namespace tarn {

struct TarnAIConfigBinding {
  std::function<TarnAIConfig()> get;
  std::function<void(const TarnAIConfig&)> set;

  TarnAIConfig value() const { return get ? get() : TarnAIConfig{}; }
};

}  // namespace tarn
