-- fib(@N@) as a recursive method of an object.
local M = {}
M.__index = M

function M:fib(n)
  if n < 2 then return n end
  return self:fib(n - 1) + self:fib(n - 2)
end

print(setmetatable({}, M):fib(@N@))
