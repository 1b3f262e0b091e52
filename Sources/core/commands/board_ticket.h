// Which board a command that spans several transfers began against: a
// status wait (homing, probing, the EEPROM and parameter completions), the
// probe that reads its result back, a move appended to the local packet.
// The ticket is taken when the command starts; each later step checks it
// under the board mutex, so a step never reaches a board the command did
// not begin on, and never takes a simulated answer for the real board's.
#pragma once
#include <atomic>
#include <cstdint>

namespace crvn {

// Changes each time a connect or a disconnect opens or closes the board's
// pipes. The caller of next_connection() owns the board mutex, so a step
// that checks a ticket under the mutex sees either the old connection whole
// or the new one.
uint32_t connection_number();
void next_connection();

class BoardTicket {
 public:
  // The connection as it is now: valid only while a board is connected and
  // simulation is off.
  BoardTicket();
  // True while the library is still connected to the board of the ticket
  // and simulation has not been switched on since (even if it was switched
  // off again). Exact under the board mutex; without it, the answer of that
  // moment.
  bool valid() const;

 private:
  uint32_t connection_;
  uint32_t simulation_;
  bool on_board_;
};

}  // namespace crvn
