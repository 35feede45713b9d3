/*
 * Overwrites one buffer with each record, reads it straight back and simulates it, keeping only
 * the machine's state.
 */
#include "report/block_tally.h"

namespace pathwrangle {

char* SimulatedRecords::claim(std::size_t) { return room_; }

void SimulatedRecords::advance(const char*) {
  reader_.read(room_);
  moves_.clear();
  simulator_.run(reader_.role(), reader_.facts(), reader_.values(), &moves_);
}

}  // namespace pathwrangle
