-- A counting loop of @N@ passes that sums its counter; wrapped to 32 bits at the end.
local i, s = 0, 0
while i < @N@ do
  i = i + 1
  s = s + i
end
s = (s + 2^31) % 2^32 - 2^31
print(math.tointeger(s))
