#pragma once

#include <deque>
#include <map>
#include <string>

namespace quorrin::standin {

/// A map that forgets its oldest entries, so that the service can run for ever in the same memory.
template <class Value>
class Recent {
 public:
  Value* find(const std::string& key) {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
  }

  void put(const std::string& key, Value value) {
    if (values_.insert_or_assign(key, std::move(value)).second) order_.push_back(key);
    if (order_.size() <= kCapacity) return;
    values_.erase(order_.front());
    order_.pop_front();
  }

 private:
  static constexpr std::size_t kCapacity = 128;

  std::map<std::string, Value> values_;
  std::deque<std::string> order_;
};

}  // namespace quorrin::standin
