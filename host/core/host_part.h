// A piece of host state that lives as long as its host (an image store, the envelopes...).
// Apart from the host so that a part's header needs nothing else.
#pragma once

namespace horizel::host {

class HostPart {
 public:
  virtual ~HostPart() = default;
};

}  // namespace horizel::host
