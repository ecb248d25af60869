-- @N@ sends of inc to an object whose method adds its argument to a field.
local Counter = {}
Counter.__index = Counter

function Counter:inc(n) self.count = self.count + n end
function Counter:value() return self.count end

local counter = setmetatable({count = 0}, Counter)
local i = 0
while i < @N@ do
  i = i + 1
  counter:inc(1)
end
print(counter:value())
