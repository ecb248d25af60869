-- Primes below @N@, 20 times, the flags in fields f2 ... of one object.
local S = {}
S.__index = S

function S:sieve(n)
  for i = 2, n - 1 do self["f" .. i] = 1 end
  local c = 0
  for i = 2, n - 1 do
    if self["f" .. i] == 1 then
      c = c + 1
      for j = i * i, n - 1, i do self["f" .. j] = 0 end
    end
  end
  return c
end

local s, t = setmetatable({}, S), 0
for _ = 1, 20 do t = t + s:sieve(@N@) end
print(t)
