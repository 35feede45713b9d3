#pragma once

#include <signal.h>

namespace pathwrangle {

/// Holds back signals on the calling thread for the object's lifetime: a signal sent
/// meanwhile waits, and its handler runs once the object is gone and the old mask is back.
class BlockedSignals {
 public:
  enum class Which {
    kAll,     ///< every signal that can be blocked: for starting threads that take none
    kEnding,  ///< SIGHUP, SIGINT, SIGPIPE and SIGTERM: those that remove a temporary file
  };
  explicit BlockedSignals(Which which);
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace pathwrangle
