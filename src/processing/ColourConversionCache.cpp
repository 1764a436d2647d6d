#include "processing/ColourConversionCache.h"

#include <deque>
#include <mutex>

#include "processing/KnownProfiles.h"

namespace kzm {
namespace {

constexpr size_t kMostDecisions = 32;
constexpr size_t kMostProfileBytes = size_t{32} << 20;

struct TDecision {
    std::vector<uint8_t> profile;
    TProfiledPixels pixels;
    std::shared_ptr<const TColourConversion> conversion;
};

class TDecisions {
public:
    // The kept decision for the profile and layout; false when there is none.
    bool Find(const std::vector<uint8_t>& profile, TProfiledPixels pixels,
              std::shared_ptr<const TColourConversion>& conversion) const {
        const std::lock_guard lock(mutex_);
        for (const TDecision& decision : decisions_)
            if (decision.pixels == pixels && decision.profile == profile) {
                conversion = decision.conversion;
                return true;
            }
        return false;
    }

    // Keeps a decision. Two threads that decided the same profile at once keep it twice, which
    // costs only room: both decisions are the same.
    void Keep(const std::vector<uint8_t>& profile, TProfiledPixels pixels,
              std::shared_ptr<const TColourConversion> conversion) {
        if (profile.size() > kMostProfileBytes) return;
        const std::lock_guard lock(mutex_);
        while (!decisions_.empty() &&
               (decisions_.size() >= kMostDecisions || bytes_ + profile.size() > kMostProfileBytes)) {
            bytes_ -= decisions_.front().profile.size();
            decisions_.pop_front();
        }
        decisions_.push_back({profile, pixels, std::move(conversion)});
        bytes_ += profile.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<TDecision> decisions_;  // oldest first
    size_t bytes_ = 0;                 // of the kept profiles
};

}  // namespace

std::shared_ptr<const TColourConversion> ColourConversionFor(const std::vector<uint8_t>& profile,
                                                             TProfiledPixels pixels) {
    if (profile.empty()) return nullptr;
    if (pixels == TProfiledPixels::Bgr && IsWellKnownSrgbProfile(profile)) return nullptr;
    static TDecisions decisions;
    std::shared_ptr<const TColourConversion> conversion;
    if (decisions.Find(profile, pixels, conversion)) return conversion;
    // Decided outside the lock: a slow decision never holds up another thread's photograph.
    conversion = DecideColourConversion(profile, pixels);
    decisions.Keep(profile, pixels, conversion);
    return conversion;
}

}  // namespace kzm
