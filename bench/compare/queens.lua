-- All 92 solutions of 8 queens, @N@ times; the queens placed so far are a list.
local Q = {}
Q.__index = Q

function Q:ok(qs, c)
  local d = #qs
  for k, q in ipairs(qs) do
    local dist = d - k + 1
    if q == c or q - c == dist or c - q == dist then return false end
  end
  return true
end

function Q:place(qs)
  if #qs == 8 then return 1 end
  local s = 0
  for c = 0, 7 do
    if self:ok(qs, c) then
      local grown = table.move(qs, 1, #qs, 1, {})
      grown[#grown + 1] = c
      s = s + self:place(grown)
    end
  end
  return s
end

local q, t = setmetatable({}, Q), 0
for _ = 1, @N@ do t = t + q:place({}) end
print(t)
