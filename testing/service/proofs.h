// The checks of what a client claims.
#pragma once

#include <ostream>

#include "testing/service/crypto.h"
#include "testing/service/json.h"
#include "testing/service/recent.h"

namespace quorrin::standin {

enum class Proof { absent, valid, invalid };

std::ostream& operator<<(std::ostream& stream, Proof proof);

/// `puzzle` is {"prefix", "bits"}; `body` holds the "nonce".
Proof checkWork(const Json& puzzle, const Json& body);

/// `body` holds "ticket", "dsig" and "dts". How old the signature is does not matter.
Proof checkDeviceSignature(const Key& key, const std::string& nonce, const Json& body);

/// Checks the answer in `body` to the first item of `issued`. One that ran out of time counts as absent.
Proof checkNativeChallenge(const Json& issued, const std::string& deviceId, const Json& body);

/// Knows devices by their keys, and follows them from one key to the next.
class DeviceRegistry {
 public:
  struct Admission {
    Proof registration = Proof::absent;
    Proof rotation = Proof::absent;  ///< Also absent when the old key was never seen here.
    std::string id;
    Key key;
  };

  /// `registration` is the "device" of a ticket request. A key that continues no known device is a new
  /// device, whose id is derived from that key and so is the same for every instance of the service.
  Admission admit(const Json& registration);

 private:
  /// A device that never learned of its rotation's success comes back with the key before.
  struct Device {
    std::string text, previousText;
    Key key, previousKey;
  };

  Recent<Device> devices_;
};

}  // namespace quorrin::standin
