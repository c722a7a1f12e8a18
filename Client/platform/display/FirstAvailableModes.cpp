/*
 * Chooses where modes come from: FirstAvailableModes asks its sources in order and returns the
 * first non-empty list, and CreateSystemDisplayModeSource builds the DRM, XRandR, monitor chain
 * unless UseDisplayModesFoundElsewhere has stored a list under the shared mutex, which then wins
 * over every system source.
 */
#include "platform/display/DisplayModeSource.h"

#include <mutex>
#include <optional>

std::vector<ScreenSize> FirstAvailableModes::Modes() {
    for (const std::unique_ptr<IDisplayModeSource>& source : sources_) {
        std::vector<ScreenSize> modes = source->Modes();
        if (!modes.empty()) return modes;
    }
    return {};
}

namespace {

struct ModesFoundElsewhere {
    std::mutex lock;
    std::optional<std::vector<ScreenSize>> modes;
};

ModesFoundElsewhere& FoundElsewhere() {
    // Never deleted, so the mutex and list stay alive through static destruction.
    static ModesFoundElsewhere* found = new ModesFoundElsewhere;
    return *found;
}

class GivenModes final : public IDisplayModeSource {
public:
    explicit GivenModes(std::vector<ScreenSize> modes) : modes_(std::move(modes)) {}
    std::vector<ScreenSize> Modes() override { return modes_; }

private:
    std::vector<ScreenSize> modes_;
};

}  // namespace

void UseDisplayModesFoundElsewhere(std::vector<ScreenSize> modes) {
    std::lock_guard<std::mutex> guard(FoundElsewhere().lock);
    FoundElsewhere().modes = std::move(modes);
}

std::unique_ptr<IDisplayModeSource> CreateSystemDisplayModeSource() {
    {
        std::lock_guard<std::mutex> guard(FoundElsewhere().lock);
        // An empty stored list still counts as set: GivenModes then offers nothing and no system
        // source is asked.
        if (FoundElsewhere().modes) return std::make_unique<GivenModes>(*FoundElsewhere().modes);
    }
    std::vector<std::unique_ptr<IDisplayModeSource>> sources;
    sources.push_back(std::make_unique<DrmConnectorModes>());
    sources.push_back(std::make_unique<XrandrModes>());
    sources.push_back(std::make_unique<MonitorSizeModes>());
    return std::make_unique<FirstAvailableModes>(std::move(sources));
}
