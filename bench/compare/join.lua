-- Joining texts: @N@ times "item<i>_<i>", adding up the lengths.
local s, i = 0, 0
while i < @N@ do
  s = s + #("item" .. i .. "_" .. i)
  i = i + 1
end
print(s)
