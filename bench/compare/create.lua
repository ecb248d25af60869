-- Creates 5,000 named objects of a class, each with its own field v = 1 ... 5000, and saves
-- them all to the text file db.txt in the working directory, one "name v" line each.
local Item = {}
Item.__index = Item

function Item.new(v)
  return setmetatable({v = v or 0}, Item)
end

local objects, count = {}, 0
local i = 0
while i < 5000 do
  i = i + 1
  objects["Obj" .. i] = Item.new(i)
  count = count + 1
end
local f = assert(io.open("db.txt", "w"))
for name, obj in pairs(objects) do
  f:write(name, " ", obj.v, "\n")
end
f:close()
print(count)
