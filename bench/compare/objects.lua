-- Creates @N@ named objects, each with its own field v = 1 ... , writes them to the text file
-- db.txt ("name v" lines), reads the file again and adds up the fields; the sum is wrapped
-- to 32 bits at the end.
local Item = {}
Item.__index = Item

function Item.new(v) return setmetatable({v = v or 0}, Item) end

local objects = {}
local i = 0
while i < @N@ do
  i = i + 1
  objects["Obj" .. i] = Item.new(i)
end
local f = assert(io.open("db.txt", "w"))
for name, obj in pairs(objects) do f:write(name, " ", obj.v, "\n") end
f:close()
local loaded = {}
for line in io.lines("db.txt") do
  local name, v = line:match("^(%S+) (%-?%d+)$")
  loaded[name] = Item.new(tonumber(v))
end
local total = 0
for _, obj in pairs(loaded) do total = total + obj.v end
print(math.tointeger((total + 2^31) % 2^32 - 2^31))
