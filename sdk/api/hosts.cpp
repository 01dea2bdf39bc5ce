#include "sdk/api/hosts.h"

#include <algorithm>
#include <utility>

#include "sdk/public/build_settings.h"

namespace quorrin {
namespace {

bool isGlobal(std::size_t index) {
  return settings::kApiHosts[index].starts_with(settings::kGlobalHostPrefix);
}

}  // namespace

std::optional<std::size_t> HostOrder::next() {
  if (untried_.empty()) return std::nullopt;
  const std::size_t index = untried_.front();
  untried_.erase(untried_.begin());
  return index;
}

bool HostOrder::hasRemainingHost() const { return !untried_.empty(); }

void HostOrder::noteTimeout(std::size_t index) {
  if (isGlobal(index)) std::erase_if(untried_, isGlobal);
}

HostOrder tryOrder(std::size_t start) {
  HostOrder order;
  for (std::size_t step = 0; step < settings::kApiHosts.size(); ++step) {
    order.untried_.push_back((start + step) % settings::kApiHosts.size());
  }
  return order;
}

std::vector<std::string> rotatedHosts(std::vector<std::string> hosts,
                                      const std::optional<std::string>& preferred) {
  if (preferred) std::rotate(hosts.begin(), std::ranges::find(hosts, *preferred), hosts.end());
  return hosts;
}

PreferredApiHost& PreferredApiHost::shared() {
  static auto& preferred = *new PreferredApiHost;
  return preferred;
}

std::optional<std::string> PreferredApiHost::get() const {
  const std::lock_guard lock(mutex_);
  return host_;
}

void PreferredApiHost::set(std::string host) {
  const std::lock_guard lock(mutex_);
  host_ = std::move(host);
}

PreconnectsUnderWay& PreconnectsUnderWay::shared() {
  static auto& underWay = *new PreconnectsUnderWay;
  return underWay;
}

bool PreconnectsUnderWay::start(const std::string& host, Instant now, Duration lasting) {
  const std::lock_guard lock(mutex_);
  Instant& end = ends_[host];
  if (now < end) return false;
  end = now + lasting;
  return true;
}

}  // namespace quorrin
