-- A list of @N@ elements built by putting each new element in front (cons cells), then
-- reversed the same way; prints its last element plus its length.
local lst = nil
local i = 0
while i < @N@ do
  lst = {i, lst}
  i = i + 1
end
local rev, n = nil, 0
while lst do
  rev = {lst[1], rev}
  lst = lst[2]
  n = n + 1
end
local last, cell = nil, rev
while cell do
  last = cell[1]
  cell = cell[2]
end
print(last + n)
