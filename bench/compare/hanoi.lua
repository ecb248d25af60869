-- Towers of Hanoi with @N@ discs; every move is a method call that counts it in a field.
local H = {}
H.__index = H

function H:step() self.moves = self.moves + 1 end

function H:move(n, a, b, c)
  if n > 0 then
    self:move(n - 1, a, c, b)
    self:step()
    self:move(n - 1, c, b, a)
  end
end

local h = setmetatable({moves = 0}, H)
h:move(@N@, "a", "b", "c")
print(h.moves)
