-- Timer script of the example machine: runs in its own script state, called
-- by the library's timer thread at the ScriptTimerPeriod while a board is
-- connected. Every second it reads the status word and the X and Y positions
-- and leaves them as the status text of the monitors.

local BUF_EMPTY = 0x20   -- status-word bit 5
local calls = 0
local every = 5          -- calls between two reports (the period is 200 ms by default)

function CRVNScriptTimer()
  calls = calls + 1
  if calls % every ~= 0 then return end
  local status, x, y = CRVN_GetBoardStatus(1, 4, 8)
  if not status then return end
  local idle = bit.band(status, BUF_EMPTY) ~= 0
  SetStatus(string.format("Timer: X=%d Y=%d %s", x or 0, y or 0, idle and "idle" or "moving"))
end
