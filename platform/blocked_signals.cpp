/*
 * The constructor saves the calling thread's mask and the destructor restores it, so both must run
 * on one thread, and nested objects must end in reverse order.
 */
#include "platform/blocked_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace pathwrangle {

BlockedSignals::BlockedSignals(Which which) {
  sigset_t set;
  if (which == Which::kAll) {
    sigfillset(&set);
  } else {
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGPIPE, SIGTERM}) sigaddset(&set, signal);
  }
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

BlockedSignals::~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace pathwrangle
