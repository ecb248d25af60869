-- Reloads the 5,000 objects that create.lua saved and adds up their field v.
local Item = {}
Item.__index = Item

function Item.new(v)
  return setmetatable({v = v or 0}, Item)
end

local objects = {}
for line in io.lines("db.txt") do
  local name, v = line:match("^(%S+) (%-?%d+)$")
  objects[name] = Item.new(tonumber(v))
end
local total = 0
for _, obj in pairs(objects) do
  total = total + obj.v
end
print(total)
