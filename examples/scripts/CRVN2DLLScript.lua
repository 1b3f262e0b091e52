-- Main script of the example machine: a plasma cutting sequence whose steps
-- move the board, host hooks that keep the torch output under control, and
-- the break that stops everything. The library loads it from the host
-- program's folder and calls each Event function when the host announces
-- that step; a step returns 0 for success, any other number to interrupt.

local TORCH = 1          -- output of the torch relay
local HEIGHT_SENSE = 2   -- output of the height-sensing relay
local RAPID = 8000       -- rapid speed, steps/s
local SAFE_Z = 0         -- Z above the sheet
local PIERCE_Z = -400    -- Z at the sheet, before the pierce height

local start_x, start_y = 2000, 1500
local torch_lit = false

-- Hooks ----------------------------------------------------------------------

function Connect()
  SetStatus("Board connected: sequence script ready")
end

function DisConnect()
  torch_lit = false
end

-- Every direct write of all outputs keeps the torch as the sequence left it.
function SetOutputAll(bits, buffered)
  if torch_lit then return bit.bor(bits, TORCH) end
  return bit.band(bits, bit.bnot(TORCH))
end

-- Steps ----------------------------------------------------------------------

function EventManualControl()
  SetStatus("Manual control")
  return 0
end

function EventStartProcess()
  SetStatus("Start of the process, tool " .. (CRVN_GetZParams(0) or 0))
  ShowTHCStatus()            -- the THC window shows the arc voltage while cutting
  CRVN_SetOutput(HEIGHT_SENSE, false)
  return 0
end

function EventRapidToXY()
  CRVN_MoveProfileAbsBuf(3, RAPID, start_x, start_y)
  return 0
end

function EventToolDown()
  CRVN_MoveProfileAbsBuf(4, RAPID / 2, 0, 0, PIERCE_Z)
  CRVN_SetOutput(HEIGHT_SENSE, true, true)
  return 0
end

function EventDrilling()
  torch_lit = true
  CRVN_SetOutput(TORCH, true, true)
  CRVN_WaitBuf(5)            -- pierce time: 0.5 s
  return 0
end

function EventFeeding()
  CRVN_SetCuttingSpeed(1800)
  CRVN_MoveProfileAbsBuf(3, 1800, start_x + 3000, start_y)
  CRVN_MoveProfileAbsBuf(3, 1800, start_x + 3000, start_y + 2000)
  return 0
end

function EventLiftUp()
  torch_lit = false
  CRVN_SetOutput(TORCH, false, true)
  CRVN_MoveProfileAbsBuf(4, RAPID / 2, 0, 0, SAFE_Z)
  return 0
end

function EventParkTool()
  CRVN_MoveProfileAbsBuf(3, RAPID, 0, 0)
  return 0
end

function EventEndProcess()
  CRVN_SetOutput(HEIGHT_SENSE, false)
  SetStatus("End of the process")
  return 0
end

function EventBreakProcess()
  torch_lit = false
  CRVN_SlowStopAllAndClear()
  CRVN_SetOutputAll(0)
  SetStatus("Process interrupted")
  return 0
end
