// What the service signs, with the keys that this build trusts. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "testing/service/json.h"

namespace quorrin::standin {

/// The {"manifest", "sig", "kid"} that a ticket carries as "collect". `key` is 0 or 1.
Json signCollectManifest(const std::string& manifest, std::size_t key = 0);

/// The {"manifest", "sig", "kid"} that a ticket carries as "bundle". `key` is 0 or 1.
Json signBundleManifest(const std::string& manifest, std::size_t key = 0);

struct Bundle {
  Json signedManifest;
  std::map<std::string, std::string> files;  ///< By their path on the static hosts.
};

/// A sound bundle of the files /native/<id>.js and /native/<id>.css, neither of which may be empty.
Bundle makeBundle(const std::string& id, const std::string& script, const std::string& style,
                  std::int64_t issuedAt = 1);

}  // namespace quorrin::standin
